#pragma once
// The notes pane offscreen against the fake notes server: an embed controller over an
// in-memory database, the pane loaded at a given size, and finding, clicking and typing
// into items by their keys. Any QML warning fails a test.

#include <memory>
#include <string>
#include <vector>

#include <QtCore/QFile>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "notes/data/note_repository.h"
#include "notes/data/reminders/reminder_scheduler.h"
#include "notes/embed/notes_embed_controller.h"
#include "notes/scope.h"
#include "notes_sync_support.h"
#include "platform/connectivity/connectivity.h"
#include "platform/prefs/prefs.h"
#include "testkit/qml_harness.h"
#include "testkit/temp_dir.h"

namespace notestest {

using testkit::waitUntil;

class QuietScheduler : public notes::ReminderScheduler {
public:
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<> schedule(notes::PlannedReminder) override { co_return; }
    QCoro::Task<> cancel(std::int32_t) override { co_return; }
    QCoro::Task<> cancelAll() override { co_return; }
};

class NotesPages : public NotesServerFixture {
protected:
    testkit::TempDir dir;
    platform::prefs::Prefs prefs{dir.file("prefs.json")};
    std::unique_ptr<notes::NotesEmbedController> controller;
    testkit::QmlHarness qml;
    int needsSignIn = 0;

    notes::Scope& scope() { return controller->container(); }

    void makeController() {
        notes::NotesEmbedController::Options options;
        options.connectivity = std::make_shared<platform::connectivity::FakeConnectivity>(true);
        options.reminderScheduler = std::make_shared<QuietScheduler>();
        options.followApplicationState = false;
        controller = std::make_unique<notes::NotesEmbedController>([this] { return api; }, db, [this] { ++needsSignIn; },
                                                                   prefs, tokens, options);
    }

    // Loads the pane `width` × `height` inside a window of 1280 × 800.
    void load(int width = 1000, int height = 800) {
        if (!controller) makeController();
        const QString path = QString::fromStdString(dir.file("pane.qml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport Zavrik.Notes\n"
                   "Item {\n  property alias paneWidth: pane.width\n  property alias paneHeight: pane.height\n"
                   "  property alias look: pane.look\n"
                   "  NotesEmbedded { id: pane; objectName: 'pane'; focus: true; controller: notesController }\n}\n");
        file.close();
        qml.engine().addImportPath(QStringLiteral("qrc:/"));
        qml.setContextObject(QStringLiteral("notesController"), controller.get());
        ASSERT_TRUE(qml.load(QUrl::fromLocalFile(path), {}, {1280, 800}));
        qml.root()->setProperty("paneWidth", width);
        qml.root()->setProperty("paneHeight", height);
        paneModel()->setProperty("autosaveDelay", 20);
        qml.window()->requestActivate();
    }

    QObject* paneModel() { return item("pane")->property("model").value<QObject*>(); }

    QQuickItem* item(const QString& name) const { return qml.item(name); }
    // The first item named `name` that is shown.
    QQuickItem* shownItem(const QString& name) const {
        std::vector<QQuickItem*> pending{qml.window()->contentItem()};
        while (!pending.empty()) {
            QQuickItem* current = pending.back();
            pending.pop_back();
            if (!current->isVisible()) continue;
            if (current->objectName() == name) return current;
            for (auto* child : current->childItems()) pending.push_back(child);
        }
        return nullptr;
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
        QQuickItem* target = shownItem(name);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centre.toPoint());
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
