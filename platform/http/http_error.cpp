/*
 * Builds HttpError objects and their message. The factories and withRequest all go through the
 * private constructor, which composes the text once, so what() only hands out a stored string.
 */
#include "platform/http/http_error.h"

namespace platform::http {

std::string describe(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::ConnectionRefused: return "connection refused";
    case ErrorKind::ConnectTimeout: return "connect time-out";
    case ErrorKind::ReceiveTimeout: return "receive time-out";
    case ErrorKind::Tls: return "secure channel failed";
    case ErrorKind::Cancelled: return "cancelled";
    case ErrorKind::Deadline: return "took too long";
    case ErrorKind::Other: return "no answer";
    case ErrorKind::BadStatus: return "bad status";
    case ErrorKind::Unreadable: return "answer too large";
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // about a kind not listed above.
    return "failed";
}

HttpError::HttpError(ErrorKind kind, Request request, std::optional<Response> response, std::string detail)
    : _kind(kind), _request(std::move(request)), _response(std::move(response)), _detail(std::move(detail)) {
    // Uses the member, because the parameter has already been moved from.
    const QString where =
        _request.url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    _message = _request.method + " " + where.toStdString() + ": ";
    // With an answer the status replaces the kind's text, so an Unreadable 200 ends in "answered
    // 200 (answer too large)", the reason coming from the detail.
    _message += _response ? "answered " + std::to_string(_response->status) : describe(_kind);
    if (!_detail.empty()) _message += " (" + _detail + ")";
}

HttpError HttpError::transport(ErrorKind kind, Request request, std::string detail) {
    return HttpError(kind, std::move(request), std::nullopt, std::move(detail));
}

HttpError HttpError::badStatus(Response response) {
    // Copied out first, as the same call below moves the response away.
    Request request = response.request;
    return HttpError(ErrorKind::BadStatus, std::move(request), std::move(response), {});
}

HttpError HttpError::unreadable(Response response) {
    Request request = response.request;
    return HttpError(ErrorKind::Unreadable, std::move(request), std::move(response), "answer too large");
}

std::optional<int> HttpError::status() const {
    if (_response) return _response->status;
    return std::nullopt;
}

HttpError HttpError::withRequest(Request request) const {
    auto response = _response;
    // Must come before the move below, so that the answer and the error name the same request.
    if (response) response->request = request;
    return HttpError(_kind, std::move(request), std::move(response), _detail);
}

}  // namespace platform::http
