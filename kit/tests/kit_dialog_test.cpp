/*
 * Runs kit::openDialog on small QML dialogs written to disk, and checks both the answer and what
 * becomes of the request. A test puts a page item in a window, hands over a request without a
 * parent and runs the task to its end. An opening that fails has to give no value, destroy the
 * request and leave the window's items as they were. The last test needs no QML: it checks that
 * kit::untilSignalOrGone ends by the signal or by the sender's destruction.
 */
#include "kit/qml/kit_dialog.h"

#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <gtest/gtest.h>

#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

namespace {

// A page item of a window, made by the engine so the launcher finds both.
struct Page {
    QQmlEngine engine;
    QQuickWindow window;
    // Declared after the engine and the window, so it is destroyed before both.
    std::unique_ptr<QQuickItem> item;
    testkit::TempDir dir;

    Page() {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nItem {}", QUrl());
        item.reset(qobject_cast<QQuickItem*>(component.create()));
        // This sets only the visual parent, which puts the item in the window; the unique_ptr
        // still owns it.
        item->setParentItem(window.contentItem());
    }

    // Returns the file's URL as text. The QFile closes, and so flushes, as the function returns,
    // before a caller can open the dialog.
    QString dialog(const char* name, const QByteArray& qml) {
        QFile file(dir.qpath() + QLatin1Char('/') + QLatin1String(name));
        file.open(QIODevice::WriteOnly);
        file.write(qml);
        return QUrl::fromLocalFile(file.fileName()).toString();
    }
};

TEST(KitDialog, AnswersWhatTheDialogAnswers) {
    Page page;
    const QString url = page.dialog("Answering.qml",
                                    "import QtQuick\nItem {\n  property QtObject request\n"
                                    "  function open() { request.finish(42) }\n}\n");
    // Created without a parent, so the parent found at the end must have been given to it during
    // the opening.
    auto* request = new kit::KitRequest(QStringLiteral("Title"), nullptr);
    QPointer<kit::KitRequest> alive(request);
    const auto answer = testkit::runTask(kit::openDialog(page.item.get(), url, request));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->toInt(), 42);
    // It lives on with the dialog, which fades before it goes.
    ASSERT_TRUE(alive);
    EXPECT_NE(alive->parent(), nullptr);
}

// Whatever stops the dialog from opening, the request goes at once, none is answered and
// no half-made dialog stays in the window.
TEST(KitDialog, ARequestThatCannotBeShownIsDestroyed) {
    Page page;
    const QString broken = page.dialog("Broken.qml", "import QtQuick\nItem { this is not qml }\n");
    const QString missing = page.dialog("Missing.qml", "import QtQuick\nNoSuchType {}\n");
    // This one compiles, but creation fails because the required property `other` is never set.
    const QString notAnItem = page.dialog("Required.qml",
                                          "import QtQuick\nItem {\n  required property int other\n"
                                          "  property QtObject request\n}\n");
    // Never given a parent item, so its window() is null.
    QQuickItem windowless;
    struct Case {
        const char* name;
        QQuickItem* context;
        QString url;
    };
    const Case cases[] = {
        {"component with a syntax error", page.item.get(), broken},
        {"component with an unknown type", page.item.get(), missing},
        {"creation that fails", page.item.get(), notAnItem},
        {"context in no window", &windowless, broken},
        {"no context", nullptr, broken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a request of its own, as the one before has been destroyed.
        auto* request = new kit::KitRequest(QStringLiteral("Title"), nullptr);
        QPointer<kit::KitRequest> alive(request);
        const auto answer = testkit::runTask(kit::openDialog(c.context, c.url, request));
        EXPECT_FALSE(answer.has_value());
        EXPECT_TRUE(alive.isNull());
        // Comparing the whole list means that any leftover dialog item fails the case.
        EXPECT_EQ(page.window.contentItem()->childItems(), QList<QQuickItem*>{page.item.get()});
    }
}

// A pane that goes with its sheet open must not leave the sheet's opener waiting for ever.
TEST(KitRequest, AWaitOnASignalEndsWhenItComesAndWhenItsSenderGoes) {
    // objectNameChanged serves as the signal because every QObject has it, so a plain QObject can
    // be the sender.
    const auto wait = [](QObject* sender) {
        return kit::untilSignalOrGone(sender, &QObject::objectNameChanged);
    };
    {
        SCOPED_TRACE("the signal comes");
        QObject sender;
        auto task = wait(&sender);
        sender.setObjectName(QStringLiteral("closed"));
        EXPECT_FALSE(task.isReady());  // queued: the sender's own handlers run first
        QCoreApplication::processEvents();
        EXPECT_TRUE(task.isReady());
    }
    {
        SCOPED_TRACE("the sender goes before its signal");
        auto sender = std::make_unique<QObject>();
        auto task = wait(sender.get());
        sender.reset();
        // Ready without processEvents: the destruction itself ends the wait, unlike the queued
        // signal above.
        EXPECT_TRUE(task.isReady());
    }
    {
        SCOPED_TRACE("the sender goes with its signal still queued");
        auto sender = std::make_unique<QObject>();
        auto task = wait(sender.get());
        sender->setObjectName(QStringLiteral("closed"));
        sender.reset();
        EXPECT_TRUE(task.isReady());
        // Runs whatever is still queued while the finished task exists, so a late delivery that
        // resumed it a second time would show up here.
        QCoreApplication::processEvents();
    }
}

}  // namespace
