/*
 * Reads an answer's body into an ErrorBody one member at a time: a member that is absent or of the
 * wrong type leaves its part empty instead of failing the whole read. firstError picks one message
 * from the errors gathered that way.
 */
#include "platform/http/error_body.h"
#include "platform/json/json_reader.h"

namespace platform::http {

namespace {
std::string textForm(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }
}  // namespace

ErrorBody readErrorBody(const Response& response) {
    ErrorBody read;
    // Error bodies do not always say they are JSON.
    const Json body = response.json ? *response.json : platform::json::readOrdered(response.body);
    // Text that does not parse comes back as a discarded value, which is no object either, so it
    // ends here too.
    if (!body.is_object()) return read;
    if (const auto text = body.find("message"); text != body.end() && text->is_string() &&
                                                !text->get_ref<const std::string&>().empty()) {
        read.message = text->get<std::string>();
    }
    if (const auto code = body.find("error"); code != body.end() && code->is_string()) {
        read.error = code->get<std::string>();
    }
    const auto fields = body.find("errors");
    if (fields == body.end() || !fields->is_object()) return read;
    // {"a": ["x", 5], "b": "y", "c": null} gives a: "x", "5" and b: "y"; c is skipped.
    for (const auto& [key, value] : fields->items()) {
        if (value.is_array()) {
            std::vector<std::string> texts;
            for (const auto& element : value) texts.push_back(textForm(element));
            read.errors.emplace_back(key, std::move(texts));
        } else if (value.is_string()) {
            read.errors.emplace_back(key, std::vector<std::string>{value.get<std::string>()});
        }
    }
    return read;
}

// Returns a reference into one of the arguments, so both must outlive its use.
const std::string& firstError(const FieldErrors& errors, const std::string& fallback) {
    if (!errors.empty() && !errors.front().second.empty()) return errors.front().second.front();
    return fallback;
}

}  // namespace platform::http
