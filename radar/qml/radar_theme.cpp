/*
 * Blends the severity colours to the current darkness and looks one up by an integer level or
 * change, answering the muted colour for a number outside the enum.
 */
#include "radar_theme.h"

#include <algorithm>

namespace radar {

RadarTheme::RadarTheme(QObject* parent) : QObject(parent) {}

void RadarTheme::setDarkness(qreal darkness) {
    darkness = std::clamp<qreal>(darkness, 0, 1);
    // Compared after clamping, so asking for 1.5 when already at 1 emits nothing.
    if (darkness == _darkness) return;
    _darkness = darkness;
    _colors = SeverityColors::light().lerp(SeverityColors::dark(), darkness);
    emit changed();
}

QColor RadarTheme::levelColor(int level) const {
    if (level < 0 || level > static_cast<int>(Level::fyi)) return _colors.muted;
    return _colors.of(static_cast<Level>(level));
}

QColor RadarTheme::changeColor(int change) const {
    if (change < 0 || change > static_cast<int>(ItemChange::regressed)) return _colors.muted;
    return _colors.of(static_cast<ItemChange>(change));
}

}  // namespace radar
