/*
 * Loads the gallery page into an offscreen window and gives tests the means to find its items by
 * name, read their colours and places, and send mouse and keyboard input. Set-up provides the
 * theme to the engine first, then loads the page, then picks up its root and its notice host.
 * Lookups, clicks and typing go through the same harness, so a test acts on the window as a user
 * would and reads the outcome back from item properties. A failed lookup is recorded as a test
 * failure without ending the test.
 */
#pragma once
// A gallery of the workspace's page kit loaded offscreen with its theme and notice host;
// shared by the kit's tests and its pictures.

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include <QtCore/QElapsedTimer>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "hub/src/theme/hub_tokens.h"
#include "hub/src/theme/qml/hub_theme.h"
#include "kit/qml/kit_images.h"
#include "hub/src/ui_kit/qml/notice_host.h"
#include "hub/src/ui_kit/qml/page_kit.h"
#include "testkit/qml_harness.h"
#include "testkit/run_task.h"

using hub::Color;
using hub::HubPalette;
using hub::HubTheme;
using hub::HubTokens;
using hub::PageKit;
using hub::ThemeMode;
using namespace std::chrono_literals;

namespace {

const std::filesystem::path testsDir = std::filesystem::path(ZAVRIK_HUB_TESTS_DIR);

class KitGallery : public ::testing::Test {
protected:
    // Expected positions depend on this size: the side sheet's left edge at 748 is 1200 less a 12
    // margin less its 440 width.
    static constexpr QSize windowSize{1200, 820};

    void SetUp() override {
        HubTheme::provide(&qml.engine(), theme.get());
        // The module's QML types are found through its qmldir in the resources; Qt 6.4
        // does not search qrc:/ by itself.
        qml.engine().addImportPath(QStringLiteral("qrc:/"));
        const auto page = testsDir / "qml" / "KitGallery.qml";
        // A fatal failure in SetUp keeps gtest from running the test body, so tests may use
        // gallery and host unchecked.
        ASSERT_TRUE(qml.load(QUrl::fromLocalFile(QString::fromStdString(page.string())), {}, windowSize));
        gallery = qobject_cast<QQuickItem*>(qml.root());
        host = qobject_cast<hub::NoticeHost*>(qml.object("notices"));
        ASSERT_NE(host, nullptr);
        // The sheet's slide is not what these tests are about.
        host->setProperty("sheetDuration", 0);
    }

    // Returns null after noting the failure, so a test that dereferences the result needs the item
    // to exist. Use qml.item() where absence is a valid outcome.
    QQuickItem* item(const QString& name) const {
        QQuickItem* found = qml.item(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QColor colorOf(const QString& name, const char* property = "color") const {
        QQuickItem* found = item(name);
        return found ? QQmlProperty::read(found, QString::fromLatin1(property)).value<QColor>() : QColor();
    }
    // A missing item gives an empty rectangle at the origin, so a click on it lands at (0, 0).
    QRectF sceneRect(const QString& name) const {
        QQuickItem* found = item(name);
        return found ? found->mapRectToScene(QRectF(0, 0, found->width(), found->height())) : QRectF();
    }
    void click(const QString& name) {
        const QPointF centre = sceneRect(name).center();
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centre.toPoint());
    }
    void clickAt(QPoint point) { QTest::mouseClick(qml.window(), Qt::LeftButton, {}, point); }
    void key(Qt::Key k) { QTest::keyClick(qml.window(), k); }
    // Characters go one by one through Latin-1; one outside that set would become a zero
    // character, so keep typed test text within it.
    void type(const QString& text) {
        for (const QChar ch : text) QTest::keyClick(qml.window(), ch.toLatin1());
    }

    QQmlComponent* sheetBody() const { return qvariant_cast<QQmlComponent*>(gallery->property("sheetBody")); }

    // Opens the gallery's sheet from C++ and waits until it sits in place.
    QCoro::Task<std::optional<QVariant>> openSheet() {
        // The request starts at once, before anyone awaits the task, which is why the wait below
        // can see the sheet while the answer is still pending.
        auto task = hub::showSheet(gallery, QStringLiteral("Transaction"), sheetBody());
        EXPECT_TRUE(testkit::waitUntil([&] {
            auto* surface = qml.item(QStringLiteral("sheet.surface"));
            return surface && surface->isVisible() && std::abs(sceneRect("sheet.surface").x() - 748) < 0.5;
        }, 2s));
        return task;
    }

    // Declared before the harness and so destroyed after it: the engine holds a plain pointer to
    // the theme and must go first.
    std::unique_ptr<HubTheme> theme = std::make_unique<HubTheme>(HubTokens::builtIn(), ThemeMode::light);
    testkit::QmlHarness qml;
    // Neither pointer owns its object; both belong to the loaded page.
    QQuickItem* gallery = nullptr;
    hub::NoticeHost* host = nullptr;
};

}  // namespace
