#pragma once
// The notes app's own help: four short pages, the features that "What's new" presents,
// and which of them a user has not been offered yet.

#include <string>
#include <vector>

namespace notes {

struct HelpPage {
    std::string slug;
    std::string title;
    std::string icon;  // a name of the kit's icon set
    std::vector<std::string> paragraphs;
};

// In the order of the help index.
const std::vector<HelpPage>& helpPages();
// The page whose slug is exactly `slug` (case matters); null when none.
const HelpPage* helpPage(const std::string& slug);

struct Feature {
    std::string id;
    std::string icon;  // a name of the kit's icon set
    std::string title;
    std::string body;
    std::string helpSlug;
};

// In the order the sheet lists them.
const std::vector<Feature>& features();
// The features, in list order, whose id is not in `seen`.
std::vector<Feature> unseenFeatures(const std::vector<std::string>& seen);
// Every feature's id, in list order.
std::vector<std::string> featureIds();

// The seen record's key under the app's preference prefix.
std::string whatsNewSeenKey(const std::string& prefsPrefix);

}  // namespace notes
