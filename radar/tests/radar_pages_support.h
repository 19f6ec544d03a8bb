#pragma once
// The Radar pane's feed against the fake radar server; shared by its tests and its pictures.

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtGui/QFont>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "radar/app/radar_router.h"
#include "radar/embed/radar_embed_controller.h"
#include "radar/features/feed/feeds.h"
#include "radar/qml/feed_page_model.h"
#include "radar_test_support.h"
#include "testkit/qml_harness.h"
#include "testkit/temp_dir.h"

using namespace radar;
using nlohmann::json;
using testkit::Reply;
using testkit::waitUntil;

namespace {

std::string ulidOf(int n) {
    std::string digits = std::to_string(n);
    return "01HITEM" + std::string(19 - digits.size(), '0') + digits;
}

class RadarPages : public ::testing::Test {
protected:
    RadarPages() : prefs(dir.file("prefs.json")), tokens(std::make_shared<radar_test::MemoryTokenStore>()) {}

    void signIn() { tokens->session = radar_test::sessionFrom(server.issueSession()); }

    void addItem(int n, json fields = json::object()) {
        fields["ulid"] = ulidOf(n);
        if (!fields.contains("title")) fields["title"] = "Advisory " + std::to_string(n);
        server.addItem(fields);
    }

    // Loads the pane at `width` inside a window of 1280 × 800.
    void load(int width = 1000) {
        controller = std::make_unique<RadarEmbedController>(
            [this] { return std::make_unique<radar_test::NoRefreshClient>(tokens, nullptr, server.baseUrl()); },
            [this] { ++needsSignIn; }, [this] { ++noAccess; }, prefs, tokens);
        const QString path = dir.file("pane.qml").c_str();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The pane sits in a loader, as in the workspace, which ends it on leaving the section.
        file.write("import QtQuick\nimport Zavrik.Radar\n"
                   "Item {\n  id: root\n  property real paneWidth: 0\n  property real paneX: 0\n"
                   "  property bool paneShown: true\n"
                   "  Loader { x: root.paneX; width: root.paneWidth; height: root.height; focus: true;\n"
                   "    active: root.paneShown; sourceComponent: RadarEmbedded {\n"
                   "      objectName: 'pane'; anchors.fill: parent; focus: true; controller: radarController } }\n}\n");
        file.close();
        qml.engine().addImportPath(QStringLiteral("qrc:/"));
        qml.setContextObject(QStringLiteral("radarController"), controller.get());
        ASSERT_TRUE(qml.load(QUrl::fromLocalFile(path), {}, {1280, 800}));
        qml.root()->setProperty("paneWidth", width);
    }

    QQuickItem* item(const QString& name) const { return qml.item(name); }
    bool shown(const QString& name) const {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // The first item named `name` that is shown: pages kept behind other tabs hold their own.
    QQuickItem* shownItem(const QString& name) const {
        return qml.shownItem(name);
    }
    // The icon drawn by the shown item `name`: its name, when it has a picture to draw.
    QString icon(const QString& name) const {
        QQuickItem* found = shownItem(name);
        if (!found) return QStringLiteral("<absent>");
        return found->property("valid").toBool() ? found->property("name").toString() : QStringLiteral("<no picture>");
    }
    QString text(const QString& name) const {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<absent>");
    }
    void click(const QString& name) {
        // Delegates are made at the next layout after their rows arrive.
        waitUntil([&] { return shown(name); });
        QQuickItem* target = testkit::waitAtRest(qml.window(), [&] { return item(name); });
        ASSERT_TRUE(target) << name.toStdString();
        ASSERT_TRUE(target->isVisible()) << name.toStdString();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centre.toPoint());
    }
    // Drags the card `ulid` by `dx` pixels.
    void swipe(const std::string& ulid, int dx) {
        const QString name = QString::fromStdString("swipe-" + ulid);
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem* found = item(name);
            return found && found->isVisible() &&
                   found->property("swipe").value<QObject*>()->property("position").toDouble() == 0;
        })) << ulid;
        QQuickItem* card = item(name);
        const QPoint start = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
        QTest::mousePress(qml.window(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 20; ++step) {
            QTest::mouseMove(qml.window(), start + QPoint(dx * step / 20, 0), 5);
        }
        QTest::mouseRelease(qml.window(), Qt::LeftButton, {}, start + QPoint(dx, 0), 5);
    }
    int rows(int list = 0) const {
        auto* page = paneModelPage(list);
        return page ? page->items()->rowCount() : -1;
    }
    radar::FeedPageModel* paneModelPage(int list) const {
        QObject* model = item("pane")->property("model").value<QObject*>();
        radar::FeedPageModel* page = nullptr;
        QMetaObject::invokeMethod(model, "feedPage", Q_RETURN_ARG(radar::FeedPageModel*, page), Q_ARG(int, list));
        return page;
    }
    bool noticeReads(const QString& wanted) {
        return waitUntil([&] { return shown("radar-notice") && text("radar-notice-text") == wanted; });
    }
    std::size_t requests(const std::string& method, const std::string& path) {
        return server.http().requests(method, "/api/v1" + path).size();
    }

    testkit::FakeRadarServer server;
    testkit::TempDir dir;
    platform::prefs::Prefs prefs;
    std::shared_ptr<radar_test::MemoryTokenStore> tokens;
    // Gone after the pane and the controller, before the prefs and the server: the
    // controller lets its container go on the next turn of the loop, and the container's
    // late answers still write to the prefs, so that turn must come while they live.
    struct LetTheContainerGo {
        ~LetTheContainerGo() { testkit::drainEvents(); }
    } letTheContainerGo;
    int needsSignIn = 0;
    int noAccess = 0;
    std::unique_ptr<RadarEmbedController> controller;
    testkit::QmlHarness qml;
};

}  // namespace
