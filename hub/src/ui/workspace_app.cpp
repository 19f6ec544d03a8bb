/*
 * Maps each workspace app to its texts, icon, position and colour, and to its account app through
 * hubApp, which label and visibleApps build on. A new app needs a case in the switches and an
 * entry in kWorkspaceApps, which both the name lookup and the visible list walk.
 */
#include "hub/src/ui/workspace_app.h"

#include "hub/src/auth/session_manager.h"

namespace hub {

std::string_view name(WorkspaceApp app) {
    switch (app) {
        case WorkspaceApp::notes:
            return "notes";
        case WorkspaceApp::budget:
            return "budget";
        case WorkspaceApp::focus:
            return "focus";
        case WorkspaceApp::radar:
            return "radar";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "notes";
}

std::optional<WorkspaceApp> workspaceAppNamed(std::string_view text) {
    // Searching through name keeps both directions in step. The match is exact, so "Notes" finds
    // nothing.
    for (WorkspaceApp app : kWorkspaceApps) {
        if (name(app) == text) return app;
    }
    return std::nullopt;
}

// The inner call picks the overload for HubApp, so this does not call itself.
std::string_view label(WorkspaceApp app) { return label(hubApp(app)); }

std::string_view tagline(WorkspaceApp app) {
    switch (app) {
        case WorkspaceApp::notes:
            return "Notes and tasks";
        case WorkspaceApp::budget:
            return "Spending and folios";
        case WorkspaceApp::focus:
            return "Block distractions";
        case WorkspaceApp::radar:
            return "Security advisories";
    }
    return {};
}

std::string_view iconName(WorkspaceApp app) {
    switch (app) {
        case WorkspaceApp::notes:
            return "app-notes";
        case WorkspaceApp::budget:
            return "app-budget";
        case WorkspaceApp::focus:
            return "app-focus";
        case WorkspaceApp::radar:
            return "app-radar";
    }
    return {};
}

HubApp hubApp(WorkspaceApp app) {
    switch (app) {
        case WorkspaceApp::notes:
            return HubApp::notes;
        case WorkspaceApp::budget:
            return HubApp::budget;
        case WorkspaceApp::focus:
            return HubApp::focus;
        case WorkspaceApp::radar:
            return HubApp::radar;
    }
    return HubApp::notes;
}

// Follows the declaration order of the enum: notes is 0 and gives 1, radar is 3 and gives 4.
// Reordering the enum moves the Ctrl digits.
int place(WorkspaceApp app) { return static_cast<int>(app) + 1; }

// Independent of place: focus stands third but takes chart colour 5.
int chartNumber(WorkspaceApp app) {
    switch (app) {
        case WorkspaceApp::notes:
            return 1;
        case WorkspaceApp::budget:
            return 2;
        case WorkspaceApp::focus:
            return 5;
        case WorkspaceApp::radar:
            return 4;
    }
    return 1;
}

Color tint(WorkspaceApp app, const HubPalette& palette) {
    const auto number = static_cast<std::size_t>(chartNumber(app));
    // Chart numbers start at 1 and the array at 0, so focus reads charts[4]; with only four
    // colours it gets primary.
    return number <= palette.charts.size() ? palette.charts[number - 1] : palette.primary;
}

std::vector<WorkspaceApp> visibleApps(const std::function<AppAuthState(HubApp)>& state) {
    std::vector<WorkspaceApp> apps;
    for (WorkspaceApp app : kWorkspaceApps) {
        const HubApp account = hubApp(app);
        // The state is asked only for gated apps, and any state other than signedIn hides the app.
        if (gated(account) && state(account) != AppAuthState::signedIn) continue;
        apps.push_back(app);
    }
    return apps;
}

std::vector<WorkspaceApp> visibleApps(const SessionManager& session) {
    return visibleApps([&session](HubApp app) { return session.state(app); });
}

}  // namespace hub
