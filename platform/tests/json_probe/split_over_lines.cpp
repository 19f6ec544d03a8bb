// A parse the source scan cannot see: its name and its type on lines of their own.
#include <string>

#include <nlohmann/json.hpp>

nlohmann::json probeSplitOverLines(const std::string& text) {
    return nlohmann::json
        ::
        parse(text);
}
