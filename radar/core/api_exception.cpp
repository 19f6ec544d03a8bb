#include "radar/core/api_exception.h"

#include "radar/core/json_read.h"

namespace radar {

ApiException::ApiException(std::optional<int> statusCode, std::string message, std::optional<std::string> error,
                           FieldErrors errors)
    : _statusCode(statusCode), _message(std::move(message)), _error(std::move(error)), _errors(std::move(errors)) {}

std::optional<Json> answerJson(const platform::http::Response& response) {
    if (response.json) return response.json;
    // Error bodies do not always say they are JSON.
    auto parsed = Json::parse(response.body, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

ApiException ApiException::from(const platform::http::HttpError& failure) {
    if (!failure.response()) return ApiException(std::nullopt, kOfflineMessage);
    const auto& response = *failure.response();
    const int status = response.status;
    std::string message = "Request failed (" + std::to_string(status) + ").";
    std::optional<std::string> error;
    FieldErrors errors;

    const auto body = answerJson(response);
    if (body && body->is_object()) {
        const Json& code = json_read::member(*body, "error");
        if (code.is_string()) error = code.get<std::string>();
        const Json& text = json_read::member(*body, "message");
        if (text.is_string() && !text.get_ref<const std::string&>().empty()) message = text.get<std::string>();
        const Json& fields = json_read::member(*body, "errors");
        if (fields.is_object()) {
            for (const auto& [key, value] : fields.items()) {
                if (value.is_array()) {
                    std::vector<std::string> texts;
                    for (const auto& element : value) texts.push_back(json_read::textForm(element));
                    errors.emplace_back(key, std::move(texts));
                } else if (value.is_string()) {
                    errors.emplace_back(key, std::vector<std::string>{value.get<std::string>()});
                }
            }
        }
    }
    if (status == 403 && error == "no_access") message = kNoAccessMessage;
    if (error == "identity_unavailable") message = kIdentityUnavailableMessage;
    return ApiException(status, std::move(message), std::move(error), std::move(errors));
}

ApiException ApiException::unreadable(int statusCode) {
    return ApiException(statusCode, "The server's answer could not be read.");
}

const std::string& ApiException::firstError() const {
    if (!_errors.empty() && !_errors.front().second.empty()) return _errors.front().second.front();
    return _message;
}

bool isNoAccessAnswer(const platform::http::HttpError& failure) {
    if (!failure.response() || failure.response()->status != 403) return false;
    const auto body = answerJson(*failure.response());
    if (!body || !body->is_object()) return false;
    const Json& code = json_read::member(*body, "error");
    return code.is_string() && code.get_ref<const std::string&>() == "no_access";
}

}  // namespace radar
