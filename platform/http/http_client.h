#pragma once
// The one HTTP client: base options, an ordered list of interceptors and a replaceable
// transport. Interceptors that replay a request call fetch() again on the same client.

#include <memory>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "platform/http/base_options.h"
#include "platform/http/http_error.h"
#include "platform/http/interceptor.h"
#include "platform/http/queued_interceptor.h"
#include "platform/http/request.h"
#include "platform/http/response.h"
#include "platform/http/transport.h"

namespace platform::http {

class HttpClient {
public:
    // Without a transport the client makes its own NetworkTransport.
    explicit HttpClient(BaseOptions options = {}, std::shared_ptr<Transport> transport = nullptr);

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    BaseOptions& options() { return _options; }
    const BaseOptions& options() const { return _options; }

    // In run order; append to the end so interceptors given earlier stay in front.
    std::vector<std::shared_ptr<Interceptor>>& interceptors() { return _interceptors; }
    void addInterceptor(std::shared_ptr<Interceptor> interceptor);

    const std::shared_ptr<Transport>& transport() const { return _transport; }
    void setTransport(std::shared_ptr<Transport> transport);

    // Runs the request steps in list order, sends, runs the answer steps; on a failure
    // runs the error steps in list order and throws the HttpError left at the end.
    // Errors that are not HttpError (thrown by a step) pass to the caller unchanged.
    // The options, interceptors and transport are taken when the call starts, so a
    // call in flight does not need the client to stay alive.
    QCoro::Task<Response> fetch(Request request);

    QCoro::Task<Response> get(std::string path, QueryParams query = {});
    QCoro::Task<Response> post(std::string path, Body body = {});
    QCoro::Task<Response> put(std::string path, Body body = {});
    QCoro::Task<Response> patch(std::string path, Body body = {});
    QCoro::Task<Response> del(std::string path, Body body = {});
    // GET `path` and stream a successful answer's body into `filePath`.
    QCoro::Task<Response> download(std::string path, std::string filePath);

private:
    static QCoro::Task<Response> run(Request request, BaseOptions options,
                                     std::vector<std::shared_ptr<Interceptor>> chain,
                                     std::shared_ptr<Transport> transport);

    BaseOptions _options;
    std::vector<std::shared_ptr<Interceptor>> _interceptors;
    std::shared_ptr<Transport> _transport;
};

}  // namespace platform::http
