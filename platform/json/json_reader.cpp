#include "platform/json/json_reader.h"

namespace platform::json {

bool nestingWithin(std::string_view text, std::size_t maxDepth) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > maxDepth) return false;
            break;
        case ']':
        case '}':
            // Unbalanced closers make the text invalid; the parser refuses it.
            if (depth > 0) --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

namespace {

template <typename Json>
Json readAs(std::string_view text) {
    if (!nestingWithin(text)) return Json(Json::value_t::discarded);
    return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

}  // namespace

nlohmann::json read(std::string_view text) { return readAs<nlohmann::json>(text); }

nlohmann::ordered_json readOrdered(std::string_view text) { return readAs<nlohmann::ordered_json>(text); }

}  // namespace platform::json
