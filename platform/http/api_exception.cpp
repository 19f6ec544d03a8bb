/*
 * Reduces a failed exchange to a status and texts fit to show. The cases are tried in order: no
 * answer, an answer too large, then the server's error body.
 */
#include "platform/http/api_exception.h"

#include <utility>

namespace platform::http {

ApiException::ApiException(std::optional<int> statusCode, std::string message, FieldErrors errors)
    : _statusCode(statusCode), _message(std::move(message)), _errors(std::move(errors)) {}

ApiException ApiException::from(const HttpError& failure) {
    if (!failure.response()) return ApiException(std::nullopt, kOfflineMessage);
    const int status = failure.response()->status;
    // Refused for its size, not by the server: said as such, whatever the status.
    if (failure.kind() == ErrorKind::Unreadable) return ApiException(status, kTooLargeMessage);
    auto body = readErrorBody(*failure.response());
    // Without a message in the body the status stands in: "Request failed (502)."
    std::string message = body.message.value_or("Request failed (" + std::to_string(status) + ").");
    return ApiException(status, std::move(message), std::move(body.errors));
}

// The http:: is needed, as the member's name hides the free function.
const std::string& ApiException::firstError() const { return http::firstError(_errors, _message); }

}  // namespace platform::http
