/*
 * Converts kit colours to Qt's and replaces a look's data, notifying QML.
 */
#include "kit/qml/theme_look.h"

namespace kit {

QColor qcolor(const Color& c) { return QColor(c.red, c.green, c.blue, c.alpha); }

void ThemeLook::setData(ThemeData data) {
    _data = std::move(data);
    emit changed();
}

}  // namespace kit
