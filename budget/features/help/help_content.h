#pragma once
// The budget app's own help: eleven pages of short lines in a tiny markup, the features
// that "What's new" introduces, and which of them a user has not seen yet.

#include <optional>
#include <string>
#include <vector>

namespace budget {

struct HelpPage {
    std::string slug;
    std::string title;
    std::string icon;  // a name of the budget icon set
    std::vector<std::string> lines;
};

// The pages in the order of the help screen.
const std::vector<HelpPage>& helpPages();
// The page whose slug is exactly `slug`; null when none.
const HelpPage* helpPage(const std::string& slug);

enum class HelpBlockKind { step, bullet, smallHeading, heading, paragraph };

struct HelpBlock {
    HelpBlockKind kind;
    std::string text;
    int number = 0;  // a step's place in its run of consecutive steps, from 1
    bool operator==(const HelpBlock&) const = default;
};

// One block per line: "1. text" a numbered step (numbered by its run, not by the digits
// typed), "- " a bullet, "### " a small heading (upper-cased), "## " a heading, else a
// paragraph.
std::vector<HelpBlock> helpBlocks(const std::vector<std::string>& lines);

struct Feature {
    std::string id;
    int version;
    std::string icon;
    std::string title;
    std::string body;
    std::string helpSlug;
};

inline constexpr int kWhatsNewVersion = 12;
inline constexpr char kWhatsNewSeenKey[] = "whats_new_seen";

// Newest first.
const std::vector<Feature>& features();
// The features newer than `seen` (all when none), highest version first; equal versions
// keep their list order.
std::vector<Feature> unseenFeatures(std::optional<int> seen);
// The stored "whats_new_seen" text as a number; none when absent or not a number.
std::optional<int> parseSeen(const std::optional<std::string>& text);

}  // namespace budget
