/*
 * Maps sections to names, apps, titles and shortcut digits through fixed switches, with no state
 * and no order of calls. sectionNamed reverses name, and title takes its text from the app that
 * appOf gives. appOf and sectionOf are not exact opposites: tasks leads to the notes app, which
 * leads back to notes.
 */
#include "hub/src/ui/section.h"

#include <array>

namespace hub {

namespace {
// sectionNamed searches this table, so a new section must be added here, with the size raised, as
// well as in name(); otherwise its name is never found.
constexpr std::array<Section, 8> kSections{Section::home,  Section::notes, Section::tasks, Section::budget,
                                           Section::focus, Section::radar, Section::help,  Section::settings};
}  // namespace

std::string_view name(Section section) {
    switch (section) {
        case Section::home:
            return "home";
        case Section::notes:
            return "notes";
        case Section::tasks:
            return "tasks";
        case Section::budget:
            return "budget";
        case Section::focus:
            return "focus";
        case Section::radar:
            return "radar";
        case Section::help:
            return "help";
        case Section::settings:
            return "settings";
    }
    // Reached only by a value outside the enumerators. Without a default case the compiler can
    // warn when a new section is left out of the switch.
    return "home";
}

std::optional<Section> sectionNamed(std::string_view text) {
    for (Section section : kSections) {
        // The match is exact, including case: "notes" is found, "Notes" and an empty text give
        // nullopt.
        if (name(section) == text) return section;
    }
    return std::nullopt;
}

std::optional<WorkspaceApp> appOf(Section section) {
    switch (section) {
        case Section::notes:
        case Section::tasks:
            return WorkspaceApp::notes;
        case Section::budget:
            return WorkspaceApp::budget;
        case Section::focus:
            return WorkspaceApp::focus;
        case Section::radar:
            return WorkspaceApp::radar;
        case Section::home:
        case Section::help:
        case Section::settings:
            break;
    }
    return std::nullopt;
}

Section sectionOf(WorkspaceApp app) {
    switch (app) {
        case WorkspaceApp::notes:
            return Section::notes;
        case WorkspaceApp::budget:
            return Section::budget;
        case WorkspaceApp::focus:
            return Section::focus;
        case WorkspaceApp::radar:
            return Section::radar;
    }
    return Section::home;
}

std::string title(Section section) {
    if (section == Section::help) return "Help";
    if (section == Section::settings) return "Settings";
    // Tasks gets the label of the notes app here, as appOf gives both sections the same app. Home
    // has no app and falls through to the empty title.
    if (const auto app = appOf(section)) return std::string(label(*app));
    return {};
}

Section fadeKey(Section section) { return section == Section::tasks ? Section::notes : section; }

std::optional<Section> shortcutTarget(int digit, bool radarBound) {
    switch (digit) {
        case 0:
            return Section::home;
        case 1:
            return Section::notes;
        case 2:
            return Section::budget;
        case 3:
            return Section::focus;
        case 4:
            // While Radar is unbound, 4 ends in the same nullopt as 5 to 9 or a negative digit.
            if (radarBound) return Section::radar;
            break;
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace hub
