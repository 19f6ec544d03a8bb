/*
 * Turns a request's fields into the address and the body bytes to send. url() joins base and path,
 * then appends the query through percentEncode; encodeBody picks the bytes and Content-Type by the
 * body's variant. Neither changes the request.
 */
#include "platform/http/request.h"

#include "platform/http/segment.h"

namespace platform::http {

// A missing key or a non-boolean value counts as false; the type check keeps get from throwing.
bool Request::extraIsTrue(const std::string& key) const {
    auto it = extra.find(key);
    return it != extra.end() && it->second.is_boolean() && it->second.get<bool>();
}

namespace {

bool isAbsolute(const std::string& path) {
    return path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0;
}

}  // namespace

QUrl Request::url() const {
    std::string text = path;
    if (!isAbsolute(path)) {
        const std::string base = baseUrl.value_or(std::string());
        const bool baseSlash = !base.empty() && base.back() == '/';
        const bool pathSlash = !path.empty() && path.front() == '/';
        // Exactly one slash ends up at the joint: a base ending in "/v1/" and the path "/me" give
        // "/v1/me".
        if (baseSlash && pathSlash) {
            text = base + path.substr(1);
        } else if (!baseSlash && !pathSlash && !base.empty() && !path.empty()) {
            text = base + "/" + path;
        } else {
            text = base + path;
        }
    }
    if (!query.empty()) {
        // Encoded by hand: QUrlQuery leaves "+" and "&" ambiguities to the server.
        std::string encoded;
        for (const auto& [key, value] : query) {
            if (!encoded.empty()) encoded += '&';
            encoded += percentEncode(key) + "=" + percentEncode(value);
        }
        // The path may already carry a query: "/a?x=1" with y=2 becomes "/a?x=1&y=2".
        text += (text.find('?') == std::string::npos ? "?" : "&") + encoded;
    }
    // Strict mode yields an invalid QUrl for malformed text instead of repairing it, so the path
    // must arrive encoded.
    return QUrl(QString::fromStdString(text), QUrl::StrictMode);
}

EncodedBody encodeBody(const Request& request) {
    auto own = request.headers.get("Content-Type");
    struct Visitor {
        const std::optional<std::string>& own;
        EncodedBody operator()(const std::monostate&) const { return {{}, own}; }
        EncodedBody operator()(const Json& json) const {
            return {json.dump(), own.value_or("application/json")};
        }
        EncodedBody operator()(const RawBody& raw) const {
            return {raw.bytes, raw.contentType.empty() ? own : std::optional(raw.contentType)};
        }
        EncodedBody operator()(const Multipart& form) const {
            auto encoded = form.encode();
            return {std::move(encoded.bytes), std::move(encoded.contentType)};
        }
    };
    return std::visit(Visitor{own}, request.body);
}

}  // namespace platform::http
