// Test entry shared by every test binary: one QApplication (Charts needs the widgets
// flavour), offscreen unless the caller chose a platform, in the workspace's controls style.
// The picture programs share it and take their folder from --out; a crash loop's writer
// runs in it instead of the tests when asked (testkit/writers.h).
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include "kit/qml/kit_style.h"
#include "kit/style/key_rules.h"
#include "platform/time/clock.h"
#include "testkit/pictures.h"
#include "testkit/writers.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE")) qputenv("QT_QUICK_CONTROLS_STYLE", kit::kControlsStyle);
    QApplication app(argc, argv);
    // A crash loop's writer, started from this binary by one of its tests.
    if (const auto code = testkit::runWriterIfAsked(argc, argv)) return *code;
    kit::installKeyRules(&app);
    // Times read the same on every machine; a test that needs the other clock chooses it.
    platform::time::setClockForTests(false);
    {
        // The controls module first: a page that imports QtQuick.Controls.Material before it
        // would make Material the style of the whole run.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport QtQuick.Controls\nQtObject {}", QUrl());
        delete component.create();
    }
    ::testing::InitGoogleTest(&argc, argv);
    testkit::takePictureFolder(argc, argv);
    return RUN_ALL_TESTS();
}
