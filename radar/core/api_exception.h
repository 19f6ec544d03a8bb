#pragma once
// The one failure type Radar's services and views see for server calls.

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/http/error_body.h"
#include "platform/http/http_error.h"

namespace radar {

// Field name → messages, in the order the server sent them.
using FieldErrors = platform::http::FieldErrors;

class ApiException : public std::exception {
public:
    ApiException(std::optional<int> statusCode, std::string message, std::optional<std::string> error = {},
                 FieldErrors errors = {});

    // Built from a failed HTTP exchange: no answer gives the offline exception.
    static ApiException from(const platform::http::HttpError& failure);
    // The answer arrived but its body is not what the call reads.
    static ApiException unreadable(int statusCode);

    // None: no answer arrived (offline, time-out, refused connection).
    const std::optional<int>& statusCode() const { return _statusCode; }
    const std::string& message() const { return _message; }
    const std::optional<std::string>& error() const { return _error; }
    const FieldErrors& errors() const { return _errors; }

    // The first message of the first field, else `message`.
    const std::string& firstError() const;
    bool isNoAccess() const { return _statusCode == 403 && _error == "no_access"; }

    const char* what() const noexcept override { return _message.c_str(); }

private:
    std::optional<int> _statusCode;
    std::string _message;
    std::optional<std::string> _error;
    FieldErrors _errors;
};

inline constexpr const char* kOfflineMessage = "No connection. Showing what was saved on this device.";
inline constexpr const char* kNoAccessMessage = "This app is for the Zavrik admin only.";
inline constexpr const char* kIdentityUnavailableMessage =
    "Zavrik ID is not answering right now. Try again in a minute.";

// True when the failure is an answer 403 whose JSON object body has "error" "no_access".
bool isNoAccessAnswer(const platform::http::HttpError& failure);

// The answer's body as JSON: the parsed document, else the body text when it parses.
std::optional<platform::http::Json> answerJson(const platform::http::Response& response);

}  // namespace radar
