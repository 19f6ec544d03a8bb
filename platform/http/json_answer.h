#pragma once

#include "platform/http/response.h"

namespace platform::http {

// Whether the answer's Content-Type says its body is JSON: the only bodies read as JSON.
bool labelledJson(const Response& answer);

}  // namespace platform::http
