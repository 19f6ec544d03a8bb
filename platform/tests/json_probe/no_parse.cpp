// Builds and writes JSON, reads none.
#include <string>

#include <nlohmann/json.hpp>

std::string probeNoParse(const std::string& name) {
    nlohmann::ordered_json value = {{"name", name}, {"items", nlohmann::json::array({1, 2})}};
    return value.dump();
}
