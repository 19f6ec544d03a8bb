#pragma once
// The notes pane offscreen against the fake notes server: an embed controller over an
// in-memory database, the pane loaded at a given size, and finding, clicking and typing
// into items by their keys. Any QML warning fails a test.

#include <memory>
#include <string>
#include <vector>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "kit/qml/theme_look.h"
#include "notes/data/note_repository.h"
#include "notes/data/reminders/reminder_scheduler.h"
#include "notes/embed/notes_embed_controller.h"
#include "notes/qml/notes_pane_model.h"
#include "notes/scope.h"
#include "notes_sync_support.h"
#include "platform/connectivity/connectivity.h"
#include "platform/prefs/prefs.h"
#include "testkit/qml_harness.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

namespace notestest {

using testkit::waitUntil;

// Saves what the window shows as <folder>/<name>.png once its animations have ended.
inline void saveShot(const testkit::QmlHarness& qml, const QDir& folder, const QString& name) {
    QElapsedTimer clock;
    clock.start();
    testkit::waitUntil([&] { return clock.elapsed() > 400; }, std::chrono::seconds(2));
    ASSERT_TRUE(qml.savePng(folder.filePath(name + ".png"))) << name.toStdString();
}

class QuietScheduler : public notes::ReminderScheduler {
public:
    // `setsUp` false: the notification service refuses its set-up.
    explicit QuietScheduler(bool setsUp = true) : _setsUp(setsUp) {}
    QCoro::Task<bool> requestPermission() override { co_return _setsUp; }
    QCoro::Task<> schedule(notes::PlannedReminder) override { co_return; }
    QCoro::Task<> cancel(std::int32_t) override { co_return; }
    QCoro::Task<> cancelAll() override { co_return; }

private:
    bool _setsUp;
};

// A workspace look of one brightness, with the colours the pane reads.
inline kit::ThemeData lookData(bool dark) {
    kit::ThemeData d;
    d.brightness = dark ? kit::Brightness::dark : kit::Brightness::light;
    d.pageBackground = kit::Color::rgb(dark ? 0x14131A : 0xF4F3F8);
    d.surface = kit::Color::rgb(dark ? 0x1E1D26 : 0xFFFFFF);
    d.onSurface = kit::Color::rgb(dark ? 0xECEBF2 : 0x1B1B1F);
    d.primary = kit::Color::rgb(dark ? 0xA99CFF : 0x6C4BD8);
    d.onPrimary = kit::Color::rgb(dark ? 0x1C1B22 : 0xFFFFFF);
    d.error = kit::Color::rgb(dark ? 0xF0726A : 0xE5544B);
    d.palette.line = kit::Color::rgb(dark ? 0x343240 : 0xE0E0E6);
    return d;
}

class NotesPages : public NotesServerFixture {
protected:
    testkit::TempDir dir;
    platform::prefs::Prefs prefs{dir.file("prefs.json")};
    std::unique_ptr<notes::NotesEmbedController> controller;
    std::shared_ptr<platform::connectivity::FakeConnectivity> net =
        std::make_shared<platform::connectivity::FakeConnectivity>(true);
    // Before the harness: the pane holds them until it goes.
    kit::ThemeLook light;
    kit::ThemeLook dark;
    testkit::QmlHarness qml;
    int needsSignIn = 0;
    // What the pane runs instead of the embed controller (the app alone), when set.
    QObject* paneApp = nullptr;

    NotesPages() {
        light.setData(lookData(false));
        dark.setData(lookData(true));
    }
    ~NotesPages() override {
        // The pane goes first, and what its going started (an editor's closing save) ends
        // before the database does.
        if (qml.root()) qml.root()->setProperty("paneShown", false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        testkit::settle(db->executor());
    }

    notes::Scope& scope() { return controller->container(); }

    // Whether the reminder notifications can be set up on this device.
    bool remindersSetUp = true;

    void makeController() {
        notes::NotesEmbedController::Options options;
        options.connectivity = net;
        options.reminderScheduler = std::make_shared<QuietScheduler>(remindersSetUp);
        options.followApplicationState = false;
        controller = std::make_unique<notes::NotesEmbedController>([this] { return api; }, db, [this] { ++needsSignIn; },
                                                                   prefs, tokens, options);
    }

    // Loads the pane `width` × `height` inside a window of 1280 × 800.
    void load(int width = 1000, int height = 800) {
        if (!controller && !paneApp) makeController();
        const QString path = QString::fromStdString(dir.file("pane.qml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The pane sits in a loader, as in the workspace, which ends it on leaving the section.
        file.write("import QtQuick\nimport Zavrik.Notes\n"
                   "Item {\n  id: root\n  property real paneWidth: 0\n  property real paneHeight: 0\n"
                   "  property int themeMode: 1\n  property bool paneShown: true\n"
                   "  Loader { focus: true; active: root.paneShown; sourceComponent: NotesEmbedded {\n"
                   "    objectName: 'pane'; focus: true; controller: notesController;\n"
                   "    width: root.paneWidth; height: root.paneHeight;\n"
                   "    lightTheme: lightLook; darkTheme: darkLook; themeMode: root.themeMode } }\n}\n");
        file.close();
        qml.engine().addImportPath(QStringLiteral("qrc:/"));
        qml.setContextObject(QStringLiteral("notesController"), paneApp ? paneApp : controller.get());
        qml.setContextObject(QStringLiteral("lightLook"), &light);
        qml.setContextObject(QStringLiteral("darkLook"), &dark);
        ASSERT_TRUE(qml.load(QUrl::fromLocalFile(path), {}, {1280, 800}));
        qml.root()->setProperty("paneWidth", width);
        qml.root()->setProperty("paneHeight", height);
        paneModel()->setProperty("autosaveDelay", 20);
        qml.window()->requestActivate();
    }

    notes::NotesPaneModel* paneModel() {
        return qobject_cast<notes::NotesPaneModel*>(item("pane")->property("model").value<QObject*>());
    }

    QQuickItem* item(const QString& name) const { return qml.item(name); }
    // The first item named `name` that is shown.
    QQuickItem* shownItem(const QString& name) const {
        return qml.shownItem(name);
    }
    bool shown(const QString& name) const { return shownItem(name) != nullptr; }
    QString text(const QString& name) const {
        QQuickItem* found = shownItem(name);
        return found ? found->property("text").toString() : QStringLiteral("<absent>");
    }
    void click(const QString& name) {
        // Shown and laid out.
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem* found = shownItem(name);
            return found && found->width() > 0 && found->height() > 0;
        })) << name.toStdString();
        // And come to rest: a menu or sheet that is opening moves and scales its items for a
        // few frames, and on a loaded machine a click taken mid-way lands beside them.
        QQuickItem* target = testkit::waitAtRest(qml.window(), [&] { return shownItem(name); });
        ASSERT_TRUE(target) << name.toStdString();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centre.toPoint());
    }
    // Drags the middle of the item by `dy` (down when positive) and lets go.
    void dragBy(const QString& name, int dy) {
        ASSERT_TRUE(waitUntil([&] { return shown(name); })) << name.toStdString();
        QQuickItem* target = shownItem(name);
        const QPoint start = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mousePress(qml.window(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 20; ++step) QTest::mouseMove(qml.window(), start + QPoint(0, dy * step / 20), 5);
        QTest::mouseRelease(qml.window(), Qt::LeftButton, {}, start + QPoint(0, dy), 5);
    }
    void swipe(const std::string& ulid, double fraction) {
        const QString name = QString::fromStdString("swipe-" + ulid);
        ASSERT_TRUE(waitUntil([&] { return shown(name); }));
        QQuickItem* row = shownItem(name);
        const int dx = static_cast<int>(row->width() * fraction);
        const QPoint start = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
        QTest::mousePress(qml.window(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 20; ++step) QTest::mouseMove(qml.window(), start + QPoint(dx * step / 20, 0), 5);
        QTest::mouseRelease(qml.window(), Qt::LeftButton, {}, start + QPoint(dx, 0), 5);
    }
    std::string addNote(const std::string& title, const std::string& text = {}) {
        notes::NewNote n;
        n.title = title;
        n.body.text = text;
        return runTask(scope().noteRepository().create("Anna", kAnna, std::move(n)));
    }
    // Focuses the control and presses Space, as the keyboard does.
    void press(const QString& name) {
        ASSERT_TRUE(waitUntil([&] { return shown(name); })) << name.toStdString();
        shownItem(name)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(qml.window(), Qt::Key_Space);
    }
    // Syncs until the note has reached the server (a sync already running when asked may
    // have started before the note was written).
    void push(const std::string& ulid) {
        for (int round = 0; round < 5; ++round) {
            runTask(scope().sync().syncNow());
            if (storedText(*db, "SELECT dirty FROM notes WHERE ulid = ?1", ulid) == "0") return;
        }
        ADD_FAILURE() << "the note did not reach the server";
    }
    // Key by key, as typed.
    void typeText(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(qml.window(), *c);
    }
    void signedIn() {
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem* list = shownItem("notes-list");
            return list && list->width() > 0;
        }));
    }
};

}  // namespace notestest
