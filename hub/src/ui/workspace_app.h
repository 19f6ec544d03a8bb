#pragma once
// The apps as the workspace window shows them: Home's tiles, the frame's badges and
// switch icons and the Ctrl digits, always in this order.

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "hub/src/auth/hub_app.h"
#include "hub/src/theme/color.h"
#include "hub/src/theme/hub_palette.h"

namespace hub {

class SessionManager;

enum class WorkspaceApp { notes, budget, focus, radar };

inline constexpr std::array<WorkspaceApp, 4> kWorkspaceApps{WorkspaceApp::notes, WorkspaceApp::budget,
                                                            WorkspaceApp::focus, WorkspaceApp::radar};

// "notes", "budget", "focus", "radar": the name in keys such as "home.open.notes".
std::string_view name(WorkspaceApp app);
std::optional<WorkspaceApp> workspaceAppNamed(std::string_view name);
// "Notes", "Budget", "Focus", "Radar".
std::string_view label(WorkspaceApp app);
// What the glance line shows while it has no live figure.
std::string_view tagline(WorkspaceApp app);
// The icon of the kit's set.
std::string_view iconName(WorkspaceApp app);
HubApp hubApp(WorkspaceApp app);
// 1 to 4 in the order above: the digit of its Ctrl shortcut.
int place(WorkspaceApp app);
// The palette's chart colour of the app (numbered from 1), else "primary" when the palette
// has fewer chart colours.
Color tint(WorkspaceApp app, const HubPalette& palette);
// The chart colour number the tint is taken from.
int chartNumber(WorkspaceApp app);

// Every app in order, leaving out a gated app that is not signed in.
std::vector<WorkspaceApp> visibleApps(const std::function<AppAuthState(HubApp)>& state);
std::vector<WorkspaceApp> visibleApps(const SessionManager& session);

}  // namespace hub
