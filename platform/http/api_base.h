#pragma once

#include <string>

namespace platform::http {

// A server's REST base: its origin, whatever trailing slashes it has, with "/api/v1".
std::string apiBaseOf(std::string origin);

}  // namespace platform::http
