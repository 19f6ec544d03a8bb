/*
 * Supplies default steps that change nothing, and the run methods the client calls, which await
 * the matching step directly; a subclass can override those to decide when a step runs without
 * touching the step itself.
 */
#include "platform/http/interceptor.h"

namespace platform::http {

QCoro::Task<RequestOutcome> Interceptor::onRequest(Request request) { co_return request; }

QCoro::Task<Response> Interceptor::onResponse(Response response) { co_return response; }

QCoro::Task<std::optional<Response>> Interceptor::onError(HttpError) { co_return std::nullopt; }

QCoro::Task<RequestOutcome> Interceptor::runRequest(Request request) {
    co_return co_await onRequest(std::move(request));
}

QCoro::Task<Response> Interceptor::runResponse(Response response) {
    co_return co_await onResponse(std::move(response));
}

QCoro::Task<std::optional<Response>> Interceptor::runError(HttpError error) {
    co_return co_await onError(std::move(error));
}

}  // namespace platform::http
