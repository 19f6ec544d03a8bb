#pragma once
// The workspace's own help: sixteen short pages, one per topic, built into the application.

#include <string>
#include <vector>

namespace hub {

class HubConfig;

struct HelpPage {
    std::string slug;
    std::string title;
    // A name of the icon set.
    std::string icon;
    std::vector<std::string> paragraphs;
    bool radarOnly = false;
};

// The web pages some help pages name.
struct HelpAddresses {
    // The focus web site's download page.
    std::string focusDownload;
    // The focus web site's dashboard, where plans are managed.
    std::string focusDashboard;
    // The budget web site's page for deleting the account.
    std::string budgetAccountDelete;

    static HelpAddresses of(const HubConfig& config);
};

inline constexpr const char* kDefaultHelpSlug = "home";

// Every page, in the order the topic list shows them; the Radar page only while Radar is
// visible. A new list on every call.
std::vector<HelpPage> helpPagesFor(bool radarVisible, const HelpAddresses& addresses);

}  // namespace hub
