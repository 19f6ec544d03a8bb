#pragma once
// Steps that see every request, answer and failure of a client, in list order.

#include <optional>
#include <variant>

#include <qcoro/qcorotask.h>

#include "platform/http/http_error.h"
#include "platform/http/request.h"
#include "platform/http/response.h"

namespace platform::http {

// What a request step decided: go on with this (possibly changed) request, or end the
// call early with this answer.
using RequestOutcome = std::variant<Request, Response>;

class Interceptor {
public:
    virtual ~Interceptor() = default;

    // Before sending. Return the request to pass it on (changed or not), a Response to
    // resolve the call without sending, or throw HttpError to fail it (the error steps
    // then run).
    virtual QCoro::Task<RequestOutcome> onRequest(Request request);

    // After an answer the client accepts. Return it (changed or not), or throw
    // HttpError to turn it into a failure.
    virtual QCoro::Task<Response> onResponse(Response response);

    // After a failure. Return a Response to resolve the call with it (for example the
    // answer of a replay), nullopt to pass the failure on unchanged, or throw another
    // HttpError to pass that on instead.
    virtual QCoro::Task<std::optional<Response>> onError(HttpError error);

protected:
    // How the client runs the steps; plain interceptors run them at once, so
    // concurrent calls overlap.
    friend class HttpClient;
    virtual QCoro::Task<RequestOutcome> runRequest(Request request);
    virtual QCoro::Task<Response> runResponse(Response response);
    virtual QCoro::Task<std::optional<Response>> runError(HttpError error);
};

}  // namespace platform::http
