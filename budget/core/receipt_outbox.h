#pragma once
// The folder picked receipt images are copied into before they are uploaded.

#include <filesystem>
#include <optional>

namespace budget {

// `receiptOutboxDir` when given (the workspace passes one), else "receipt_outbox" in
// `documentsDir`; created with its missing parents, and closed to other users (0700, the
// photos in it 0600). Throws std::filesystem::filesystem_error when it cannot be created.
std::filesystem::path receiptOutboxDirectory(const std::optional<std::filesystem::path>& receiptOutboxDir,
                                             const std::filesystem::path& documentsDir);

}  // namespace budget
