/*
 * Gives each app its vault key and its message label and finds an app by comparing a text with
 * these keys, so an app added to the enum needs a line in both switches.
 */
#include "hub/src/auth/hub_app.h"

namespace hub {

std::string_view name(HubApp app) {
    switch (app) {
    case HubApp::notes: return "notes";
    case HubApp::budget: return "budget";
    case HubApp::focus: return "focus";
    case HubApp::radar: return "radar";
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

std::optional<HubApp> hubAppNamed(std::string_view text) {
    for (HubApp app : kHubApps) {
        if (name(app) == text) return app;
    }
    return std::nullopt;
}

std::string_view label(HubApp app) {
    switch (app) {
    case HubApp::notes: return "Notes";
    case HubApp::budget: return "Budget";
    case HubApp::focus: return "Focus";
    case HubApp::radar: return "Radar";
    }
    return {};
}

bool gated(HubApp app) { return app == HubApp::radar; }

}  // namespace hub
