#pragma once
// Note attachments on the notes server: upload, list, delete. Online only; failures
// arrive as ApiException (without a status when no answer came).

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "platform/http/request.h"

namespace notes {

class ApiClient;

// An answer that does not hold what the call needs.
struct AttachmentFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct NoteAttachment {
    std::string ulid;
    std::string originalName = "Attachment";
    std::string mime;
    std::int64_t sizeBytes = 0;
    std::string url;

    // "ulid" and "url" are required (any value, taken as text); "original_name" and
    // "mime" must be text or null, "size_bytes" a number or null. Throws
    // AttachmentFormatError otherwise.
    static NoteAttachment fromJson(const platform::http::Json& object);
    bool operator==(const NoteAttachment&) const = default;
};

class AttachmentsApi {
public:
    explicit AttachmentsApi(std::shared_ptr<ApiClient> client);

    QCoro::Task<NoteAttachment> upload(std::string noteUlid, std::string bytes, std::string fileName);
    QCoro::Task<std::vector<NoteAttachment>> list(std::string noteUlid);
    QCoro::Task<> remove(std::string noteUlid, std::string attachmentUlid);

private:
    std::shared_ptr<ApiClient> _client;
};

}  // namespace notes
