#pragma once
// One HTTP request as it travels through the client, its interceptors and a transport.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <QtCore/QUrl>
#include <nlohmann/json.hpp>

#include "platform/http/cancel_token.h"
#include "platform/http/headers.h"
#include "platform/http/multipart.h"

namespace platform::http {

// Keeps keys in the order they were written or received (error field lists, bodies
// whose key order is fixed).
using Json = nlohmann::ordered_json;

struct RawBody {
    std::string bytes;
    std::string contentType;  // empty: whatever the request's headers say
};

// No body, a JSON document, raw bytes or a multipart form.
using Body = std::variant<std::monostate, Json, RawBody, Multipart>;

enum class ResponseType {
    Json,   // the body is parsed when the answer says it is JSON
    Bytes,  // the body is kept as bytes only
};

using QueryParams = std::vector<std::pair<std::string, std::string>>;

// Which redirects a request follows.
enum class RedirectPolicy {
    // Only within the request's own origin (scheme, host and port): API calls.
    SameOrigin,
    // Also to another origin, for a request without a body, as long as the new address is
    // not less safe (never https to http): downloads.
    NotLessSafe,
};

class Request {
public:
    Request() = default;
    Request(std::string method, std::string path) : method(std::move(method)), path(std::move(path)) {}

    std::string method = "GET";
    // Relative to the base URL, or an absolute "http(s)://" URL that ignores it.
    std::string path;
    // Filled from the client's options when the call starts and left unset.
    std::optional<std::string> baseUrl;
    QueryParams query;
    Headers headers;
    Body body;
    // Per-request time-outs; unset means the client's.
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    // Bound of the whole exchange, redirects included; unset means the client's.
    std::optional<std::chrono::milliseconds> deadline;
    // Largest answer body accepted; unset means the client's.
    std::optional<std::uint64_t> maxAnswerBytes;
    RedirectPolicy redirects = RedirectPolicy::SameOrigin;
    // Travels with the request inside the client (interceptors read and set it);
    // never sent.
    std::map<std::string, Json> extra;
    ResponseType responseType = ResponseType::Json;
    // When set, a successful answer's body is streamed into this file instead of memory.
    std::optional<std::string> downloadTo;
    std::optional<CancelToken> cancelToken;

    bool extraIsTrue(const std::string& key) const;

    // The full URL: base URL joined with the path, then the query.
    QUrl url() const;

private:
    friend class QueuedInterceptor;
    // Queued steps this request was sent from (see QueuedInterceptor).
    std::vector<std::uint64_t> _sentFromSteps;
};

// The bytes a request's body goes out as, and the Content-Type to send with them: a
// multipart form or a raw body with its own type decides; JSON goes as
// "application/json" unless the request names a type itself.
struct EncodedBody {
    std::string bytes;
    std::optional<std::string> contentType;
};
EncodedBody encodeBody(const Request& request);

}  // namespace platform::http
