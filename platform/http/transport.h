#pragma once
// The layer that puts a request on the wire. Replaceable, and shareable between clients.

#include <chrono>
#include <cstdint>

#include <qcoro/qcorotask.h>

#include "platform/http/request.h"
#include "platform/http/response.h"

namespace platform::http {

struct SendOptions {
    // Zero or less: no limit.
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds receiveTimeout{0};
    std::chrono::milliseconds deadline{0};
    // Zero: no limit.
    std::uint64_t maxAnswerBytes = 0;
};

class Transport {
public:
    virtual ~Transport() = default;

    // Answers every status as a Response; throws HttpError (a transport kind) when no
    // answer arrives. An answer whose body passes `maxAnswerBytes` comes back without its
    // body and with `oversized` set. `request.baseUrl` is already resolved.
    virtual QCoro::Task<Response> send(Request request, SendOptions options) = 0;
};

}  // namespace platform::http
