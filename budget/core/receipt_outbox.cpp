#include "budget/core/receipt_outbox.h"

#include "platform/files/private_files.h"

namespace budget {

std::filesystem::path receiptOutboxDirectory(const std::optional<std::filesystem::path>& receiptOutboxDir,
                                             const std::filesystem::path& documentsDir) {
    const std::filesystem::path folder = receiptOutboxDir ? *receiptOutboxDir : documentsDir / "receipt_outbox";
    // Receipts are the person's own, like everything else in the data folder.
    platform::files::makePrivateFolder(folder);
    return folder;
}

}  // namespace budget
