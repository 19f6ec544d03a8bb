#pragma once
// The settings the budget app runs with. Alone every value keeps its default; the
// workspace's embedding fills them in.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace budget {

struct EmbedConfig {
    bool embedded = false;
    // Where picked receipt images wait for upload; none: the documents folder's outbox.
    std::optional<std::string> receiptOutboxDir;
    // Asks the host to sign the budget app in again.
    std::function<void()> onSessionExpired;
    // Period of the sync timer; none: no timer.
    std::optional<std::chrono::milliseconds> syncInterval;
    // The host decides light or dark, so the app's own appearance choice is hidden.
    bool hostOwnsTheme = false;
};

}  // namespace budget
