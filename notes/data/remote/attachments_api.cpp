/*
 * Sends attachment requests through the shared ApiClient and turns the JSON answers into
 * NoteAttachment values. Each call goes through guard(), so a failed exchange arrives as
 * ApiException, while an answer of the wrong shape is judged here. upload() is strict and throws,
 * because its caller needs the new attachment; list() is lenient and leaves out what it cannot
 * use.
 */
#include "notes/data/remote/attachments_api.h"

#include <cmath>
#include <cstdint>

#include <QtCore/QDebug>

#include "notes/core/ulid.h"
#include "notes/data/remote/api_client.h"
#include "platform/http/multipart.h"
#include "platform/http/segment.h"

namespace notes {

using platform::http::Json;
using platform::http::segment;

namespace {

// Lets an id sent as a number through: 42 becomes "42".
std::string asText(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

std::optional<std::string> optionalText(const Json& object, const char* key) {
    const auto it = object.find(key);
    // An absent key and a null mean the same, and the caller supplies the default; a value of
    // another type is an error.
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw AttachmentFormatError(std::string("\"") + key + "\" is not a text");
    return it->get<std::string>();
}

}  // namespace

NoteAttachment NoteAttachment::fromJson(const Json& object) {
    if (!object.is_object()) throw AttachmentFormatError("an attachment is not an object");
    const auto ulid = object.find("ulid");
    const auto url = object.find("url");
    if (ulid == object.end() || ulid->is_null()) throw AttachmentFormatError("an attachment has no \"ulid\"");
    if (url == object.end() || url->is_null()) throw AttachmentFormatError("an attachment has no \"url\"");
    NoteAttachment out;
    out.ulid = asText(*ulid);
    out.url = asText(*url);
    out.originalName = optionalText(object, "original_name").value_or("Attachment");
    out.mime = optionalText(object, "mime").value_or("");
    const auto size = object.find("size_bytes");
    // A missing or null size leaves sizeBytes at 0.
    if (size != object.end() && !size->is_null()) {
        if (!size->is_number()) throw AttachmentFormatError("\"size_bytes\" is not a number");
        // Converted only within range: a size past it has no value to show.
        if (size->is_number_float()) {
            const double bytes = size->get<double>();
            // Converting a double that does not fit the integer type is undefined behaviour, so
            // the range is checked first. The limit 9.2e18 lies just below 2^63, about 9.223e18. A
            // size of 1536.7 passes and is cut to 1536.
            if (!std::isfinite(bytes) || bytes < 0 || bytes >= 9.2e18)
                throw AttachmentFormatError("\"size_bytes\" is out of range");
            out.sizeBytes = static_cast<std::int64_t>(bytes);
        } else if (size->is_number_unsigned()) {
            // The JSON parser stores non-negative whole numbers as unsigned, so an ordinary size
            // such as 2048 comes this way. INT64_MAX itself still fits; one more throws.
            if (size->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
                throw AttachmentFormatError("\"size_bytes\" is out of range");
            out.sizeBytes = static_cast<std::int64_t>(size->get<std::uint64_t>());
        } else {
            out.sizeBytes = size->get<std::int64_t>();
        }
    }
    return out;
}

AttachmentsApi::AttachmentsApi(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}

QCoro::Task<NoteAttachment> AttachmentsApi::upload(std::string noteUlid, std::string bytes, std::string fileName) {
    // The coroutine holds its own reference, so the client outlives the await even if this
    // AttachmentsApi is destroyed meanwhile.
    auto client = _client;
    platform::http::Multipart form;
    form.addFile("file", std::move(fileName), std::move(bytes));
    const auto response =
        co_await guard(client->http().post("/notes/" + segment(noteUlid) + "/attachments", std::move(form)));
    // Points into response, which lives until the coroutine ends. It stays null when the body is
    // not JSON, is not an object or has no "data" object, and all of these end in the same error.
    const Json* data = nullptr;
    if (response.json && response.json->is_object()) {
        const auto it = response.json->find("data");
        if (it != response.json->end() && it->is_object()) data = &*it;
    }
    if (!data) throw AttachmentFormatError("the upload's answer has no \"data\" object");
    NoteAttachment attachment = NoteAttachment::fromJson(*data);
    // An attachment whose id cannot be used could not be removed later, so the call fails even
    // though the server accepted the file.
    if (!isCanonicalUlid(canonicalUlid(attachment.ulid))) throw AttachmentFormatError("the upload's answer has no usable ulid");
    co_return attachment;
}

QCoro::Task<std::vector<NoteAttachment>> AttachmentsApi::list(std::string noteUlid) {
    auto client = _client;
    // The attachments are read from the note's own answer, under data.attachments.
    const auto response = co_await guard(client->http().get("/notes/" + segment(noteUlid)));
    std::vector<NoteAttachment> out;
    // An answer of another shape counts as no attachments, so an empty result does not prove that
    // the note has none. A failed exchange still throws.
    if (!response.json || !response.json->is_object()) co_return out;
    const auto data = response.json->find("data");
    if (data == response.json->end() || !data->is_object()) co_return out;
    const auto items = data->find("attachments");
    if (items == data->end() || !items->is_array()) co_return out;
    for (const auto& item : *items) {
        // Elements that are not objects are passed over without a log entry; fromJson() would
        // throw for them.
        if (!item.is_object()) continue;
        NoteAttachment attachment;
        try {
            attachment = NoteAttachment::fromJson(item);
        } catch (const AttachmentFormatError& e) {
            // One bad element does not hide the others.
            qWarning().noquote() << "notes attachments: skipped one:" << e.what();
            continue;
        }
        // Its id goes into a DELETE path later.
        if (!isCanonicalUlid(canonicalUlid(attachment.ulid))) continue;
        out.push_back(std::move(attachment));
    }
    co_return out;
}

QCoro::Task<> AttachmentsApi::remove(std::string noteUlid, std::string attachmentUlid) {
    auto client = _client;
    // The answer's body is not read: completing without an exception is the whole result.
    co_await guard(client->http().del("/notes/" + segment(noteUlid) + "/attachments/" + segment(attachmentUlid)));
}

}  // namespace notes
