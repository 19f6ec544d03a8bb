#pragma once
// What the Radar picture cases share: the pane's looks and a picture taken once it is still.

#include <chrono>
#include <utility>
#include <vector>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <gtest/gtest.h>

#include "testkit/pictures.h"
#include "testkit/qml_harness.h"
#include "testkit/run_task.h"

namespace radar_pictures {

// The colours the workspace hands the pane in its light and dark themes.
inline QVariantMap lightLook() {
    return {{"background", QColor(0xFA, 0xFA, 0xFC)}, {"surface", QColor(0xFF, 0xFF, 0xFF)},
            {"foreground", QColor(0x1C, 0x1B, 0x22)}, {"primary", QColor(0x5B, 0x4B, 0xDB)},
            {"onPrimary", QColor(0xFF, 0xFF, 0xFF)},  {"line", QColor(0xE3, 0xE1, 0xEA)},
            {"dark", false}};
}
inline QVariantMap darkLook() {
    return {{"background", QColor(0x14, 0x13, 0x1A)}, {"surface", QColor(0x1E, 0x1D, 0x26)},
            {"foreground", QColor(0xEC, 0xEB, 0xF2)}, {"primary", QColor(0xA9, 0x9C, 0xFF)},
            {"onPrimary", QColor(0x1C, 0x1B, 0x22)},  {"line", QColor(0x34, 0x32, 0x40)},
            {"dark", true}};
}
inline std::vector<std::pair<QString, QVariantMap>> looks() {
    return {{QStringLiteral("light"), lightLook()}, {QStringLiteral("dark"), darkLook()}};
}

// Saves radar-<name>.png once transitions and the theme change have finished.
inline void save(const testkit::QmlHarness& qml, const QString& name) {
    QElapsedTimer clock;
    clock.start();
    testkit::waitUntil([&] { return clock.elapsed() > 400; }, std::chrono::seconds(2));
    ASSERT_TRUE(qml.savePng(testkit::pictureDir().filePath("radar-" + name + ".png"))) << name.toStdString();
}

}  // namespace radar_pictures
