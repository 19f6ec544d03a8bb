#pragma once
// The workspace window over a real hub signed in against the four fake account servers:
// opens the hub in a temporary data folder, loads the root view offscreen and drives it
// with the mouse and keyboard. Any QML warning fails the test.

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include <QtCore/QElapsedTimer>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "budget/data/local/app_database.h"
#include "hub/src/data/hub_data.h"
#include "hub/src/hub/qml/hub.h"
#include "notes/data/app_database.h"
#include "hub/tests/session_fixture.h"
#include "testkit/qml_harness.h"
#include "testkit/run_task.h"

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace workspace_test {

using namespace std::chrono_literals;

class WorkspaceFixture : public session_test::SessionFixture {
protected:
    void TearDown() override {
        // The window goes before the hub it binds to, and both before the log check.
        qml.reset();
        if (hub) {
            // What the window's going started (an open note's closing save) ends first.
            testkit::settle(hub->data().notesDb().executor());
            testkit::settle(hub->data().budgetDb().connection());
        }
        hub.reset();
        SessionFixture::TearDown();
    }

    std::filesystem::path root() const { return dataDir().parent_path(); }

    std::unique_ptr<hub::Hub> openHub() {
        hub::HubOverrides overrides;
        overrides.prefsFile = root() / "prefs" / "shared_preferences.json";
        overrides.updateDir = root() / "update";
        overrides.protector = protector();
        overrides.launcher = [](hub::InstallerFile&) { ADD_FAILURE() << "nothing may be installed here"; };
        auto opened = testkit::runTask(hub::Hub::open(config(), std::move(overrides)));
        // The platform's light/dark setting must not decide what the tests see.
        opened->theme().setSystemDark(false);
        // What's new would cover the window after every first sign-in; tests that look at
        // it clear this flag.
        if (whatsNewSeen) opened->settings().set("whatsNew.seen", std::string(hub::kAppVersion));
        return opened;
    }

    // Opens the hub (unless open) and shows the workspace window over it.
    void showWindow() {
        if (!hub) hub = openHub();
        qml = std::make_unique<testkit::QmlHarness>();
        // As the application does: the apps' QML modules are found under qrc:/.
        qml->engine().addImportPath(QStringLiteral("qrc:/"));
        hub::Hub::provide(&qml->engine(), hub.get());
        ASSERT_TRUE(qml->load(QUrl(QStringLiteral("qrc:/Zavrik/Hub/ZavrikHubApp.qml"))));
        ASSERT_NE(window(), nullptr);
        window()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    }

    QQuickWindow* window() const { return qml ? qml->window() : nullptr; }
    // The item with this key, or null.
    QQuickItem* find(const QString& key) const { return qml->item(key); }
    QQuickItem* item(const QString& key) const {
        QQuickItem* found = find(key);
        EXPECT_NE(found, nullptr) << "no item " << key.toStdString();
        return found;
    }
    // Shown: present, visible up the tree, in the window.
    bool shown(const QString& key) const {
        QQuickItem* found = find(key);
        return found && found->isVisible() && found->window();
    }
    QString textOf(const QString& key) const {
        QQuickItem* found = item(key);
        return found ? found->property("text").toString() : QString();
    }
    template <class T>
    T* object(const QString& key) const {
        return qobject_cast<T*>(qml->object(key));
    }

    // Before a picture: lets animations and ripples end.
    static void settle() {
        QElapsedTimer clock;
        clock.start();
        testkit::waitUntil([&] { return clock.elapsed() > 500; }, 2s);
    }

    // Lets pending layouts settle: waits for the next frame.
    void nextFrame() {
        QSignalSpy swapped(window(), &QQuickWindow::frameSwapped);
        window()->update();
        EXPECT_TRUE(swapped.wait(2000));
    }

    // Where `key` sits in the coordinates of `in`, unaffected by animations of their parents.
    QRectF rectIn(const QString& key, const QString& in) const {
        QQuickItem* found = item(key);
        QQuickItem* base = item(in);
        return found && base ? found->mapRectToItem(base, QRectF(0, 0, found->width(), found->height())) : QRectF();
    }

    QPointF centre(const QString& key) const {
        QQuickItem* found = item(key);
        return found ? found->mapToScene(QPointF(found->width() / 2, found->height() / 2)) : QPointF();
    }
    void click(const QString& key) {
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(key).toPoint());
    }
    void type(const QString& text) {
        for (const QChar ch : text) QTest::keyClick(window(), ch.toLatin1());
    }
    // Clicks into the field and types after what it holds.
    void typeInto(const QString& key, const QString& text) {
        click(key);
        type(text);
    }
    void ctrl(Qt::Key key) { QTest::keyClick(window(), key, Qt::ControlModifier); }

    // Signs in through the sign-in page and waits for Home.
    void signInThroughPage(const QString& password = QString::fromStdString(session_test::kPassword)) {
        typeInto(QStringLiteral("signin.login"), QStringLiteral("ana.lima@example.com"));
        typeInto(QStringLiteral("signin.password"), password);
        click(QStringLiteral("signin.submit"));
        ASSERT_TRUE(testkit::waitUntil([&] { return shown(QStringLiteral("home.open.notes")); }));
        settleSignIn();
    }

    // The hub's sign-in goes on after Home shows: it ends with the focus reload, which
    // the fake servers answer with a failure. Nothing of it may be left running.
    void settleSignIn() {
        ASSERT_TRUE(testkit::waitUntil([&] { return hub->focus().error().has_value(); }));
    }

    std::unique_ptr<hub::Hub> hub;
    std::unique_ptr<testkit::QmlHarness> qml;
    // The hub opens with this version's notes already seen.
    bool whatsNewSeen = true;
};

}  // namespace workspace_test
