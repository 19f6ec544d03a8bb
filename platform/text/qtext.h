#pragma once
// Our texts are UTF-8 std::strings; view-models hand them to QML as QStrings.

#include <QtCore/QString>

#include <string_view>

namespace platform {

inline QString qtext(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace platform
