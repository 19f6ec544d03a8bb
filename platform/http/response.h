#pragma once
// An answer from a server: every status, as it arrived.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/http/headers.h"
#include "platform/http/request.h"

namespace platform::http {

struct Response {
    int status = 0;
    Headers headers;
    // Raw bytes; empty when the body went to the request's download file.
    std::string body;
    // Set when the request asked for JSON and the answer is a JSON document.
    std::optional<Json> json;
    // The body passed the size bound or could not be unpacked: it was dropped (and a
    // download file removed) unread.
    bool oversized = false;
    // The request this answers (after every request step).
    Request request;
};

}  // namespace platform::http
