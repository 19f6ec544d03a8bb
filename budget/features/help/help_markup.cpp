/*
 * Finds help pages, turns their lines into typed blocks and works out which features are new to a
 * user. The functions keep no changing state: pages and features come from helpPages() and
 * features(), and the number parseSeen reads is the threshold unseenFeatures compares versions
 * with.
 */
#include <algorithm>
#include <regex>

#include <QtCore/QString>

#include "budget/features/help/help_content.h"

namespace budget {

const HelpPage* helpPage(const std::string& slug) {
    for (const HelpPage& page : helpPages()) {
        if (page.slug == slug) return &page;
    }
    return nullptr;
}

std::vector<HelpBlock> helpBlocks(const std::vector<std::string>& lines) {
    static const std::regex step(R"(^\d+\.\s+(.*)$)");
    std::vector<HelpBlock> out;
    int run = 0;
    for (const std::string& line : lines) {
        std::smatch m;
        if (std::regex_match(line, m, step)) {
            out.push_back({HelpBlockKind::step, m[1].str(), ++run});
            continue;
        }
        // A line that is not a step ends the run: steps after a paragraph start again at 1, while
        // "1. a" directly followed by "1. b" gives 1 and 2.
        run = 0;
        if (line.rfind("- ", 0) == 0) {
            out.push_back({HelpBlockKind::bullet, line.substr(2)});
        } else if (line.rfind("### ", 0) == 0) {
            out.push_back({HelpBlockKind::smallHeading, QString::fromStdString(line.substr(4)).toUpper().toStdString()});
        } else if (line.rfind("## ", 0) == 0) {
            out.push_back({HelpBlockKind::heading, line.substr(3)});
        } else {
            out.push_back({HelpBlockKind::paragraph, line});
        }
    }
    return out;
}

std::vector<Feature> unseenFeatures(std::optional<int> seen) {
    std::vector<Feature> out;
    for (const Feature& f : features()) {
        if (!seen || f.version > *seen) out.push_back(f);
    }
    std::stable_sort(out.begin(), out.end(), [](const Feature& a, const Feature& b) { return a.version > b.version; });
    return out;
}

std::optional<int> parseSeen(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    bool ok = false;
    const int value = QString::fromStdString(*text).trimmed().toInt(&ok);
    // None makes unseenFeatures return the whole list, so unreadable text acts like a first start.
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace budget
