#include "budget/core/receipt_outbox.h"

namespace budget {

std::filesystem::path receiptOutboxDirectory(const std::optional<std::filesystem::path>& receiptOutboxDir,
                                             const std::filesystem::path& documentsDir) {
    const std::filesystem::path folder = receiptOutboxDir ? *receiptOutboxDir : documentsDir / "receipt_outbox";
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace budget
