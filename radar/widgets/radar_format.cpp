/*
 * Turns timestamps, severity levels and advisory items into the short texts and colours of a card.
 * relativeTime measures from the `now` it is given, and cardMetaLine hands its own `now` on to it
 * for the last part. Dates go through one fixed en-US locale, in local time. A SeverityColors set
 * is a plain value: light and dark build one, lerp mixes two into a third, and the `of` overloads
 * pick a colour from it.
 */
#include "radar/widgets/radar_format.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include "platform/time/clock.h"
#include "platform/time/local_zone.h"

namespace radar {

namespace {

QDateTime localOf(Timestamp time) { return platform::time::qtLocalTime(time); }

const QLocale& enUs() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QColor rgb(unsigned value) { return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF); }

// Rounds to the nearest step: 0 to 255 at 0.5 is 127.5 and becomes 128. `t` is not clamped;
// outside 0 to 1 a channel can leave 0 to 255, and QColor then gives an invalid colour.
QColor blend(const QColor& a, const QColor& b, double t) {
    auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor::fromRgb(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                           channel(a.alpha(), b.alpha()));
}

}  // namespace

std::string relativeTime(Timestamp time, Timestamp now) {
    using namespace std::chrono;
    const auto d = now - time;
    const auto secs = duration_cast<seconds>(d).count();
    // A time ahead of `now` gives a negative count and lands here too.
    if (secs < 60) return "just now";
    const auto mins = duration_cast<minutes>(d).count();
    if (mins < 60) return std::to_string(mins) + " min ago";
    const auto hrs = duration_cast<hours>(d).count();
    if (hrs < 24) return std::to_string(hrs) + " h ago";
    // Counts whole 24-hour spans, not calendar days: 47 h is 47 / 24 = 1, "yesterday", even when
    // the date is two days back.
    const auto days = hrs / 24;
    if (days < 7) return days == 1 ? std::string("yesterday") : std::to_string(days) + " days ago";
    return enUs().toString(localOf(time), QStringLiteral("d MMM")).toStdString();
}

std::string shortDateTime(Timestamp time) {
    return enUs().toString(localOf(time), QStringLiteral("ddd d MMM, ") + platform::time::clockPattern()).toStdString();
}

SeverityColors SeverityColors::light() {
    return {rgb(0xD93A33), rgb(0xB86E00), rgb(0x2F6FDB), rgb(0x6B6577), rgb(0x6B6577), rgb(0x2F8A55)};
}

SeverityColors SeverityColors::dark() {
    return {rgb(0xF0726A), rgb(0xF2B54A), rgb(0x7FA8FF), rgb(0x9C96B0), rgb(0x8B84A0), rgb(0x5EC488)};
}

SeverityColors SeverityColors::lerp(const std::optional<SeverityColors>& other, double t) const {
    if (!other) return *this;
    return {blend(critical, other->critical, t), blend(headsUp, other->headsUp, t),
            blend(important, other->important, t), blend(fyi, other->fyi, t),
            blend(muted, other->muted, t), blend(ok, other->ok, t)};
}

QColor SeverityColors::of(Level level) const {
    switch (level) {
    case Level::critical: return critical;
    case Level::headsUp: return headsUp;
    case Level::important: return important;
    case Level::fyi: return fyi;
    }
    return fyi;
}

QColor SeverityColors::of(ItemChange change) const {
    switch (change) {
    case ItemChange::level:
    case ItemChange::regressed: return important;
    case ItemChange::kev:
    case ItemChange::exploited: return critical;
    case ItemChange::fix: return ok;
    }
    return muted;
}

std::string cardMetaLine(const Item& item, Timestamp now) {
    std::string out;
    auto add = [&out](const std::string& part) {
        if (!out.empty()) out += "  \u00B7  ";
        out += part;
    };
    if (!item.cveIds.empty()) {
        std::string ids = item.cveIds[0];
        if (item.cveIds.size() > 1) ids += " \u00B7 " + item.cveIds[1];
        add(ids);
        // Three ids A, B, C first seen 5 minutes ago read "A · B  ·  +1  ·  5 min ago".
        if (item.cveIds.size() > 2) add("+" + std::to_string(item.cveIds.size() - 2));
    }
    if (item.firstSeenAt) add(relativeTime(*item.firstSeenAt, now));
    return out;
}

}  // namespace radar
