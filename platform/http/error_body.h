#pragma once
// The error answer every server of the workspace sends: "message", an optional "error"
// code and "errors" (a field name to its messages, in the order the server sent them).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/http/response.h"

namespace platform::http {

using FieldErrors = std::vector<std::pair<std::string, std::vector<std::string>>>;

struct ErrorBody {
    std::optional<std::string> message;  // only a non-empty text
    std::optional<std::string> error;    // only a text
    FieldErrors errors;                  // a list becomes its elements' texts, a text a one-item list
};

// Reads the body as JSON whatever its content type says; anything but an object reads empty.
ErrorBody readErrorBody(const Response& response);

// The first message of the first field, or `fallback` when that field has none.
const std::string& firstError(const FieldErrors& errors, const std::string& fallback);

}  // namespace platform::http
