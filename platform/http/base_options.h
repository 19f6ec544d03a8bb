#pragma once
// What every request of one client starts from.

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/http/headers.h"

namespace platform::http {

inline constexpr std::uint64_t kDefaultMaxAnswerBytes = 16ull << 20;

struct BaseOptions {
    std::string baseUrl;
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(10);
    // Longest wait for the next bytes of a transfer.
    std::chrono::milliseconds receiveTimeout = std::chrono::seconds(20);
    // Longest a whole exchange may take, however steadily the bytes drip in; downloads
    // and multipart uploads get the larger transfer deadline.
    std::chrono::milliseconds deadline = std::chrono::seconds(60);
    std::chrono::milliseconds transferDeadline = std::chrono::hours(1);
    // An answer body past this size is refused as unreadable and the connection dropped.
    std::uint64_t maxAnswerBytes = kDefaultMaxAnswerBytes;
    // Sent with every request unless the request sets the same name itself.
    Headers headers;
    // true: every status is an answer; false: a status outside 200–299 fails the call
    // with an HttpError that carries the answer.
    bool acceptEveryStatus = false;
};

}  // namespace platform::http
