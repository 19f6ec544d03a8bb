#pragma once
// The one failure type the notes app's online code throws and shows.

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/http/error_body.h"
#include "platform/http/http_error.h"

namespace notes {

// Field name → messages, in the order the server sent them.
using FieldErrors = platform::http::FieldErrors;

inline constexpr const char* kOfflineMessage = "No connection. Your changes are saved on this device.";

class ApiException : public std::exception {
public:
    ApiException(std::optional<int> statusCode, std::string message, FieldErrors errors = {});

    // From a failed HTTP exchange; no answer gives the offline exception.
    static ApiException from(const platform::http::HttpError& failure);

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

}  // namespace notes
