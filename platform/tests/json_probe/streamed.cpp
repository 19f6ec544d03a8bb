// A parse with no parse in its text: a stream read into a value.
#include <istream>

#include <nlohmann/json.hpp>

nlohmann::json probeStreamed(std::istream& in) {
    nlohmann::json value;
    in >> value;
    return value;
}
