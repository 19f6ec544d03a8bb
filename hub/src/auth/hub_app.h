#pragma once
// The workspace's four apps and their per-app sign-in state.

#include <array>
#include <optional>
#include <string_view>

namespace hub {

enum class HubApp { notes, budget, focus, radar };

// In their fixed order: notes, budget, focus, radar.
inline constexpr std::array<HubApp, 4> kHubApps{HubApp::notes, HubApp::budget, HubApp::focus, HubApp::radar};

// "notes", "budget", "focus", "radar": the app's key under "apps" in the vault.
std::string_view name(HubApp app);
// The app of that name; none for any other text.
std::optional<HubApp> hubAppNamed(std::string_view name);
// "Notes", "Budget", "Focus", "Radar": used in messages.
std::string_view label(HubApp app);
// Radar only: its sign-in never decides the workspace sign-in, and it is shown only
// while signed in.
bool gated(HubApp app);

enum class AppAuthState { signedOut, needsSignIn, noAccess, signedIn };

}  // namespace hub
