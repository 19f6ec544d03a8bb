/*
 * Takes a request through the interceptors' request steps, the transport and the answer steps, and
 * leads an HttpError from any of these into the error steps. fetch fills in the client's defaults
 * and hands copies of the options, interceptors and transport to the static run, which touches no
 * member of the client. The verb helpers build a Request and go through fetch as well.
 */
#include "platform/http/http_client.h"

#include <algorithm>
#include <cctype>

#include "platform/http/json_answer.h"
#include "platform/http/network_transport.h"
#include "platform/json/json_reader.h"

namespace platform::http {

namespace {

bool isJsonContentType(const std::optional<std::string>& header) {
    if (!header) return false;
    // Parameters, spaces and case are dropped before comparing: "Application/Problem+JSON;
    // charset=utf-8" becomes "application/problem+json" and matches by its suffix. A bare "+json"
    // does not count.
    std::string type = header->substr(0, header->find(';'));
    type.erase(std::remove_if(type.begin(), type.end(), [](unsigned char c) { return std::isspace(c); }),
               type.end());
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type == "application/json" || (type.size() > 5 && type.ends_with("+json"));
}

}  // namespace

bool labelledJson(const Response& answer) { return isJsonContentType(answer.headers.get("Content-Type")); }

HttpClient::HttpClient(BaseOptions options, std::shared_ptr<Transport> transport)
    : _options(std::move(options)),
      _transport(transport ? std::move(transport) : std::make_shared<NetworkTransport>()) {}

void HttpClient::addInterceptor(std::shared_ptr<Interceptor> interceptor) {
    _interceptors.push_back(std::move(interceptor));
}

// Must not be given null: unlike the constructor, this puts no default in its place, and run calls
// through the pointer unchecked.
void HttpClient::setTransport(std::shared_ptr<Transport> transport) { _transport = std::move(transport); }

QCoro::Task<Response> HttpClient::fetch(Request request) {
    if (!request.baseUrl) request.baseUrl = _options.baseUrl;
    // The request's own header wins over a default. If the defaults hold a name twice, only the
    // first is taken, because the name is present by the time the second comes up.
    for (const auto& [name, value] : _options.headers) {
        if (!request.headers.contains(name)) request.headers.set(name, value);
    }
    return run(std::move(request), _options, _interceptors, _transport);
}

QCoro::Task<Response> HttpClient::run(Request request, BaseOptions options,
                                      std::vector<std::shared_ptr<Interceptor>> chain,
                                      std::shared_ptr<Transport> transport) {
    // Kept outside the try block because C++ does not allow co_await inside a catch handler, and
    // the error steps have to be awaited.
    std::optional<HttpError> failure;
    try {
        std::optional<Response> answer;
        // The first step to give a Response ends this loop: later request steps and the transport
        // are skipped, yet the answer steps of the whole chain still run.
        for (const auto& interceptor : chain) {
            RequestOutcome outcome = co_await interceptor->runRequest(std::move(request));
            if (auto* early = std::get_if<Response>(&outcome)) {
                answer = std::move(*early);
                break;
            }
            request = std::move(std::get<Request>(outcome));
        }
        if (!answer) {
            // Checked after the request steps, since the token may be cancelled while they are
            // awaited.
            if (request.cancelToken && request.cancelToken->isCancelled()) {
                throw HttpError::transport(ErrorKind::Cancelled, request);
            }
            // Downloads and multipart uploads get the transfer deadline; a deadline set on the
            // request goes before either.
            const bool transfer = request.downloadTo || std::holds_alternative<Multipart>(request.body);
            const SendOptions send{request.connectTimeout.value_or(options.connectTimeout),
                                   request.receiveTimeout.value_or(options.receiveTimeout),
                                   request.deadline.value_or(transfer ? options.transferDeadline : options.deadline),
                                   request.maxAnswerBytes.value_or(options.maxAnswerBytes)};
            answer = co_await transport->send(request, send);
            // A body past the bound is unreadable: a success (or a download) without it
            // would pass for an empty answer.
            if (answer->oversized && !options.acceptEveryStatus &&
                (request.downloadTo || (answer->status >= 200 && answer->status < 300))) {
                // An oversized 404 to a plain request does not come here but ends as BadStatus
                // below; for a download it is Unreadable.
                throw HttpError::unreadable(std::move(*answer));
            }
            // Done before the status check, so a BadStatus error carries the parsed body too. A
            // body that fails to parse leaves json empty and the answer stands.
            if (!answer->json && request.responseType == ResponseType::Json && !request.downloadTo &&
                isJsonContentType(answer->headers.get("Content-Type"))) {
                auto parsed = platform::json::readOrdered(answer->body);
                if (!parsed.is_discarded()) answer->json = std::move(parsed);
            }
            const bool accepted = options.acceptEveryStatus || (answer->status >= 200 && answer->status < 300);
            if (!accepted) throw HttpError::badStatus(std::move(*answer));
        }
        // An early answer gets here without the size, JSON and status checks above, so even a 500
        // from an interceptor counts as accepted.
        Response response = std::move(*answer);
        for (const auto& interceptor : chain) {
            response = co_await interceptor->runResponse(std::move(response));
        }
        co_return response;
    } catch (HttpError& error) {
        failure = std::move(error);
    }

    // Each step gets its own copy of the failure, so it is still here for the next one. A
    // replacement thrown by one step is what the following steps see. A resolved answer returns at
    // once, past the remaining error steps and all answer steps.
    for (const auto& interceptor : chain) {
        std::optional<Response> resolved;
        try {
            resolved = co_await interceptor->runError(*failure);
        } catch (HttpError& replaced) {
            failure = std::move(replaced);
            continue;
        }
        if (resolved) co_return std::move(*resolved);
    }
    throw std::move(*failure);
}

QCoro::Task<Response> HttpClient::get(std::string path, QueryParams query) {
    Request request("GET", std::move(path));
    request.query = std::move(query);
    return fetch(std::move(request));
}

QCoro::Task<Response> HttpClient::post(std::string path, Body body) {
    Request request("POST", std::move(path));
    request.body = std::move(body);
    return fetch(std::move(request));
}

QCoro::Task<Response> HttpClient::put(std::string path, Body body) {
    Request request("PUT", std::move(path));
    request.body = std::move(body);
    return fetch(std::move(request));
}

QCoro::Task<Response> HttpClient::patch(std::string path, Body body) {
    Request request("PATCH", std::move(path));
    request.body = std::move(body);
    return fetch(std::move(request));
}

QCoro::Task<Response> HttpClient::del(std::string path, Body body) {
    Request request("DELETE", std::move(path));
    request.body = std::move(body);
    return fetch(std::move(request));
}

QCoro::Task<Response> HttpClient::download(std::string path, std::string filePath) {
    Request request("GET", std::move(path));
    // run does not parse a download's answer, not even a refusal; readErrorBody then reads the raw
    // body itself.
    request.responseType = ResponseType::Bytes;
    request.downloadTo = std::move(filePath);
    return fetch(std::move(request));
}

}  // namespace platform::http
