#pragma once
// How the notes app runs inside the workspace. No config means the app runs alone.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace notes {

// Made only by the workspace's embed controller.
struct EmbedConfig {
    // Put in front of every preference key of the notes app ("notes." in the workspace).
    std::string prefsPrefix;
    // Tells the host that the notes app needs a new sign-in.
    std::function<void()> onNeedsSignIn;
    // Period of the background sync.
    std::chrono::milliseconds syncInterval{0};
};

// The preference key prefix: the config's prefix, or "" when the app runs alone.
std::string prefsPrefix(const std::optional<EmbedConfig>& config);

bool isEmbedded(const std::optional<EmbedConfig>& config);

}  // namespace notes
