#pragma once
// What every request of one client starts from.

#include <chrono>
#include <string>

#include "platform/http/headers.h"

namespace platform::http {

struct BaseOptions {
    std::string baseUrl;
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(10);
    // Longest wait for the next bytes of a transfer.
    std::chrono::milliseconds receiveTimeout = std::chrono::seconds(20);
    // Sent with every request unless the request sets the same name itself.
    Headers headers;
    // true: every status is an answer; false: a status outside 200–299 fails the call
    // with an HttpError that carries the answer.
    bool acceptEveryStatus = false;
};

}  // namespace platform::http
