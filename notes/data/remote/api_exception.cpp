/*
 * Turns a failed HTTP exchange into the one exception the app's callers handle. from() starts with
 * a generic message and replaces it, or adds field errors, where the answer's body has the
 * expected shape; other shapes are ignored. firstError() then picks the text to show.
 */
#include "notes/data/remote/api_exception.h"

namespace notes {

using platform::http::Json;

ApiException::ApiException(std::optional<int> statusCode, std::string message, FieldErrors errors)
    : _statusCode(statusCode), _message(std::move(message)), _errors(std::move(errors)) {}

namespace {

// Error bodies do not always say they are JSON.
std::optional<Json> bodyJson(const platform::http::Response& response) {
    if (response.json) return response.json;
    // The false turns off parse exceptions: an HTML error page comes back as discarded, and the
    // caller keeps its generic message.
    auto parsed = Json::parse(response.body, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

std::string textForm(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

}  // namespace

ApiException ApiException::from(const platform::http::HttpError& failure) {
    // No response means no answer came, so the exception has no status.
    if (!failure.response()) return ApiException(std::nullopt, kOfflineMessage);
    const auto& response = *failure.response();
    const int status = response.status;
    // Stands unless the body has a non-empty text message: a 500 without one gives "Request failed
    // (500)."
    std::string message = "Request failed (" + std::to_string(status) + ").";
    FieldErrors errors;

    const auto body = bodyJson(response);
    if (body && body->is_object()) {
        const auto text = body->find("message");
        if (text != body->end() && text->is_string() && !text->get_ref<const std::string&>().empty())
            message = text->get<std::string>();
        const auto fields = body->find("errors");
        if (fields != body->end() && fields->is_object()) {
            for (const auto& [key, value] : fields->items()) {
                // A field may hold a list or a single text: {"title": ["Too long"], "tags":
                // "Unknown"} gives two entries with one text each. A value of another type is
                // skipped.
                if (value.is_array()) {
                    std::vector<std::string> texts;
                    for (const auto& element : value) texts.push_back(textForm(element));
                    errors.emplace_back(key, std::move(texts));
                } else if (value.is_string()) {
                    errors.emplace_back(key, std::vector<std::string>{value.get<std::string>()});
                }
            }
        }
    }
    return ApiException(status, std::move(message), std::move(errors));
}

const std::string& ApiException::firstError() const {
    // Falls back to the message when there are no field errors or the first field's list is empty.
    if (!_errors.empty() && !_errors.front().second.empty()) return _errors.front().second.front();
    return _message;
}

}  // namespace notes
