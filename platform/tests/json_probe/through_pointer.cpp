// A parse called through a pointer taken elsewhere.
#include <string>

#include <nlohmann/json.hpp>

namespace {
using Parse = nlohmann::ordered_json (*)(const std::string&, nlohmann::ordered_json::parser_callback_t, bool, bool);
const Parse reader = &nlohmann::ordered_json::parse<const std::string&>;
}  // namespace

nlohmann::ordered_json probeThroughPointer(const std::string& text) { return reader(text, nullptr, false, false); }
