/*
 * Collects form parts in memory and joins them into one multipart/form-data body. encode picks a
 * boundary found in no part's value, writes the parts in order and returns the bytes with the
 * content type naming that boundary. Each call draws a new one, so bytes and content type must
 * come from the same call.
 */
#include "platform/http/multipart.h"

#include <QtCore/QRandomGenerator>

namespace platform::http {

Multipart& Multipart::addField(std::string name, std::string value) {
    _parts.push_back({std::move(name), std::move(value), std::nullopt, {}});
    return *this;
}

Multipart& Multipart::addFile(std::string name, std::string fileName, std::string bytes,
                              std::string contentType) {
    // An empty file name is still set, so encode writes the part as a file.
    _parts.push_back({std::move(name), std::move(bytes), std::move(fileName), std::move(contentType)});
    return *this;
}

std::string quotedParameterValue(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '"': out += "%22"; break;
        case '\r': out += "%0D"; break;
        case '\n': out += "%0A"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// The content type stands unquoted on its own header line, where a line break would start another
// header.
std::string withoutLineBreaks(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != '\r' && c != '\n') out += c;
    }
    return out;
}

std::string randomBoundary() {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string boundary = "zavrik-";
    auto* random = QRandomGenerator::global();
    // sizeof counts the closing NUL, hence the minus one: 62 characters, indexes 0 to 61. The
    // boundary is 7 + 32 = 39 characters, within the 70 that MIME allows.
    for (int i = 0; i < 32; ++i) boundary += alphabet[random->bounded(static_cast<int>(sizeof alphabet - 1))];
    return boundary;
}

}  // namespace

Multipart::Encoded Multipart::encode() const {
    std::string boundary;
    bool clash = true;
    while (clash) {
        boundary = randomBoundary();
        clash = false;
        for (const auto& part : _parts) {
            if (part.value.find(boundary) != std::string::npos) clash = true;
        }
    }

    std::string body;
    for (const auto& part : _parts) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + quotedParameterValue(part.name) + "\"";
        if (part.fileName) {
            body += "; filename=\"" + quotedParameterValue(*part.fileName) + "\"\r\n";
            body += "Content-Type: " +
                    (part.contentType.empty() ? std::string("application/octet-stream")
                                              : withoutLineBreaks(part.contentType)) +
                    "\r\n";
        } else {
            body += "\r\n";
        }
        // This blank line ends the part's headers; the line break after the value belongs to the
        // next boundary, not to the value.
        body += "\r\n";
        body += part.value;
        body += "\r\n";
    }
    // Without parts, this closing line is the whole body.
    body += "--" + boundary + "--\r\n";
    return {std::move(body), "multipart/form-data; boundary=" + boundary};
}

}  // namespace platform::http
