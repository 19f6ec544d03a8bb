#pragma once
// The controls style every window starts with: Material, with buttons showing their text as
// written. Set before the first QML engine starts (QQuickStyle::setStyle or the
// QT_QUICK_CONTROLS_STYLE variable).

namespace kit {

inline constexpr char kControlsStyle[] = "Zavrik.KitStyle";

}  // namespace kit
