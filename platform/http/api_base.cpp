/*
 * Strips trailing slashes before appending, so "host//" gives "host/api/v1".
 */
#include "platform/http/api_base.h"

namespace platform::http {

std::string apiBaseOf(std::string origin) {
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    return origin + "/api/v1";
}

}  // namespace platform::http
