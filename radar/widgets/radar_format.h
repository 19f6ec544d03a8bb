#pragma once
// Radar's time texts, severity colours and the texts of an advisory card.

#include <array>
#include <optional>
#include <string>

#include <QtGui/QColor>

#include "radar/data/models.h"

namespace radar {

// "just now", "5 min ago", "3 h ago", "yesterday", "4 days ago", then "d MMM" (local time).
std::string relativeTime(Timestamp time, Timestamp now);
// "EEE d MMM, " and the time on the one clock (platform/time/clock.h), local time, en-US.
std::string shortDateTime(Timestamp time);

struct SeverityColors {
    QColor critical;
    QColor headsUp;
    QColor important;
    QColor fyi;
    QColor muted;
    QColor ok;

    static SeverityColors light();
    static SeverityColors dark();

    // Every colour blended channel by channel towards `other` at `t`; none keeps this set.
    SeverityColors lerp(const std::optional<SeverityColors>& other, double t) const;

    QColor of(Level level) const;
    QColor of(ItemChange change) const;

    bool operator==(const SeverityColors&) const = default;
};

// The card's last line: the first two CVE ids, "+n" for the rest, the first-seen time,
// joined with "  ·  "; empty when there is nothing to say.
std::string cardMetaLine(const Item& item, Timestamp now);

}  // namespace radar
