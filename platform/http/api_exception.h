#pragma once
// The failure the apps' server clients throw and their screens show: a status (none when no
// answer came) and the server's message and field errors.

#include <exception>
#include <optional>
#include <string>

#include "platform/http/error_body.h"
#include "platform/http/http_error.h"

namespace platform::http {

inline constexpr const char* kOfflineMessage = "No connection. Your changes are saved on this device.";
// An answer past the size the call accepts.
inline constexpr const char* kTooLargeMessage = "The server's answer is too large to read.";

class ApiException : public std::exception {
public:
    ApiException(std::optional<int> statusCode, std::string message, FieldErrors errors = {});

    // From a failed HTTP exchange; no answer gives the offline exception.
    static ApiException from(const HttpError& failure);

    // None: no answer arrived (offline, time-out, refused connection).
    const std::optional<int>& statusCode() const { return _statusCode; }
    const std::string& message() const { return _message; }
    const FieldErrors& errors() const { return _errors; }

    // The first message of the first field, else `message`.
    const std::string& firstError() const;

    const char* what() const noexcept override { return _message.c_str(); }

private:
    std::optional<int> _statusCode;
    std::string _message;
    FieldErrors _errors;
};

}  // namespace platform::http
