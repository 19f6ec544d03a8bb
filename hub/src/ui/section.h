#pragma once
// The shell's sections, which app each one shows in the frame, and its keyboard shortcuts.

#include <optional>
#include <string>
#include <string_view>

#include "hub/src/ui/workspace_app.h"

namespace hub {

enum class Section { home, notes, tasks, budget, focus, radar, help, settings };

// "home", "notes", …: the enum names.
std::string_view name(Section section);
std::optional<Section> sectionNamed(std::string_view name);

// The app shown in the frame of a section; none for home, help and settings.
std::optional<WorkspaceApp> appOf(Section section);
// The section that opens an app.
Section sectionOf(WorkspaceApp app);
// The frame's title: "Help", "Settings" or the app's label; empty for home.
std::string title(Section section);
// Sections that share one fade: Tasks plays as Notes.
Section fadeKey(Section section);

// The section that Ctrl plus a main-row digit goes to; none for other digits and for 4
// while Radar is not bound.
std::optional<Section> shortcutTarget(int digit, bool radarBound);

}  // namespace hub
