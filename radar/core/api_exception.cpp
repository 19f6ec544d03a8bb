/*
 * Translates failed HTTP exchanges into the exception that services and views show. from() picks
 * the message by how far the exchange got: no answer, an unreadable answer, or an error body whose
 * code may replace the server's text. isNoAccessAnswer makes the same no-access distinction on the
 * raw failure, before any exception is built.
 */
#include "radar/core/api_exception.h"

#include "radar/core/json_read.h"
#include "platform/json/json_reader.h"

namespace radar {

ApiException::ApiException(std::optional<int> statusCode, std::string message, std::optional<std::string> error,
                           FieldErrors errors)
    : _statusCode(statusCode), _message(std::move(message)), _error(std::move(error)), _errors(std::move(errors)) {}

std::optional<Json> answerJson(const platform::http::Response& response) {
    // A document parsed earlier is reused; otherwise the text is tried, and a discarded parse
    // gives none instead of throwing.
    if (response.json) return response.json;
    // Error bodies do not always say they are JSON.
    auto parsed = platform::json::readOrdered(response.body);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

ApiException ApiException::from(const platform::http::HttpError& failure) {
    if (!failure.response()) return ApiException(std::nullopt, kOfflineMessage);
    const int status = failure.response()->status;
    if (failure.kind() == platform::http::ErrorKind::Unreadable) return unreadable(status);
    auto body = platform::http::readErrorBody(*failure.response());
    // Without a message in the body, a 500 reads "Request failed (500)."
    std::string message = body.message.value_or("Request failed (" + std::to_string(status) + ").");
    if (status == 403 && body.error == "no_access") message = kNoAccessMessage;
    // Goes by the code alone, whatever the status, while no_access also needs a 403.
    if (body.error == "identity_unavailable") message = kIdentityUnavailableMessage;
    return ApiException(status, std::move(message), std::move(body.error), std::move(body.errors));
}

ApiException ApiException::unreadable(int statusCode) {
    return ApiException(statusCode, "The server's answer could not be read.");
}

const std::string& ApiException::firstError() const { return platform::http::firstError(_errors, _message); }

bool isNoAccessAnswer(const platform::http::HttpError& failure) {
    if (!failure.response() || failure.response()->status != 403) return false;
    const auto body = answerJson(*failure.response());
    // A 403 with a plain text or list body is an ordinary failure.
    if (!body || !body->is_object()) return false;
    const Json& code = json_read::member(*body, "error");
    return code.is_string() && code.get_ref<const std::string&>() == "no_access";
}

}  // namespace radar
