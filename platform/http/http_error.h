#pragma once
// The one failure type of the HTTP client: either no answer (a transport failure of a
// known kind) or an answer whose status the client does not accept.

#include <exception>
#include <optional>
#include <string>

#include "platform/http/request.h"
#include "platform/http/response.h"

namespace platform::http {

enum class ErrorKind {
    ConnectionRefused,
    ConnectTimeout,
    ReceiveTimeout,
    Tls,
    Cancelled,
    Deadline,   // the whole exchange took longer than its deadline
    Other,      // any other failure without an answer (host not found, connection lost, …)
    BadStatus,  // an answer arrived; see response()
    Unreadable, // an answer arrived, but its body passed the size bound; see response()
};

class HttpError : public std::exception {
public:
    // `detail` is added to the message; it must hold no header values.
    static HttpError transport(ErrorKind kind, Request request, std::string detail = {});
    static HttpError badStatus(Response response);
    static HttpError unreadable(Response response);

    ErrorKind kind() const { return _kind; }
    // True when no answer arrived.
    bool isTransportFailure() const { return !_response.has_value(); }
    const std::optional<Response>& response() const { return _response; }
    std::optional<int> status() const;
    const Request& request() const { return _request; }

    // The same failure, carried by another request (the answer keeps its data).
    HttpError withRequest(Request request) const;

    // Method, URL without query or credentials, and what went wrong; never a header.
    const char* what() const noexcept override { return _message.c_str(); }

private:
    HttpError(ErrorKind kind, Request request, std::optional<Response> response, std::string detail);

    ErrorKind _kind;
    Request _request;
    std::optional<Response> _response;
    std::string _detail;
    std::string _message;
};

// "connect time-out", "answered 404", … for logs and messages.
std::string describe(ErrorKind kind);

}  // namespace platform::http
