#pragma once
// The notes settings, help and sign-in pages, in the workspace and alone; shared by their
// tests and their pictures.

#include <algorithm>

#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include "notes/core/env.h"
#include "notes/data/app_database.h"
#include "notes/data/auth/auth_notifier.h"
#include "notes/data/note_repository.h"
#include "notes/data/settings.h"
#include "notes/embed/notes_standalone.h"
#include "notes/features/help_content.h"
#include "notes/features/router.h"
#include "pages_support.h"

namespace notestest {
namespace {

// Counts the cancellations of every reminder.
class CountingScheduler : public QuietScheduler {
public:
    int cancelAlls = 0;
    QCoro::Task<> cancelAll() override {
        ++cancelAlls;
        co_return;
    }
};

class SettingsPages : public NotesPages {
protected:
    std::shared_ptr<CountingScheduler> scheduler = std::make_shared<CountingScheduler>();
    std::unique_ptr<notes::NotesStandalone> alone;
    std::vector<std::string> opened;  // links handed to the browser

    void makeEmbedded() {
        notes::NotesEmbedController::Options options;
        options.connectivity = net;
        options.reminderScheduler = scheduler;
        options.followApplicationState = false;
        controller = std::make_unique<notes::NotesEmbedController>([this] { return api; }, db, [this] { ++needsSignIn; },
                                                                   prefs, tokens, options);
    }
    // The app on its own over the same server, database and token store.
    void makeAlone() {
        notes::Scope::Inputs inputs;
        inputs.preferences = &prefs;
        inputs.database = db;
        inputs.tokenStore = tokens;
        inputs.apiClientFactory = [this] { return api; };
        inputs.connectivity = net;
        inputs.reminderScheduler = scheduler;
        inputs.linkOpener = [this](std::string uri) -> QCoro::Task<bool> {
            opened.push_back(uri);
            co_return false;  // the page does not look at it
        };
        alone = std::make_unique<notes::NotesStandalone>(std::move(inputs));
        paneApp = alone.get();
    }
    notes::Router* router() { return paneModel()->property("router").value<notes::Router*>(); }
    void openPage(const std::string& location) {
        ASSERT_TRUE(router());
        router()->pushTo(location);
    }
    bool checked(const QString& name) const {
        QQuickItem* found = shownItem(name);
        return found && found->property("checked").toBool();
    }
    bool enabled(const QString& name) const {
        QQuickItem* found = shownItem(name);
        return found && found->isEnabled();
    }
    // Replaces the text of a field, as typed.
    void retype(const QString& name, const char* text) {
        click(name);
        ASSERT_TRUE(waitUntil([&] { return shownItem(name)->hasActiveFocus(); })) << name.toStdString();
        QTest::keyClick(qml.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(qml.window(), Qt::Key_Backspace);
        typeText(text);
    }
    // Scrolls the settings page so that the item is in view, then clicks it.
    void clickSetting(const QString& name) {
        ASSERT_TRUE(waitUntil([&] { return shown(name) && shown("settings-list"); })) << name.toStdString();
        QQuickItem* list = shownItem("settings-list");
        auto* content = list->property("contentItem").value<QQuickItem*>();
        const QPointF at = shownItem(name)->mapToItem(content, QPointF(0, 0));
        // Well below the page's bar and title, or the page's top.
        const double top = list->property("originY").toDouble() - list->property("topMargin").toDouble();
        list->setProperty("contentY", std::max(top, at.y() - 200));
        testkit::drainEvents();
        click(name);
    }
    // Scrolls the nearest list holding the item so that the item is in view, then clicks it.
    void clickInView(const QString& name) {
        ASSERT_TRUE(waitUntil([&] { return shown(name); })) << name.toStdString();
        QQuickItem* target = shownItem(name);
        QQuickItem* list = target->parentItem();
        while (list && !list->inherits("QQuickFlickable")) list = list->parentItem();
        if (list) {
            auto* content = list->property("contentItem").value<QQuickItem*>();
            const double at = target->mapToItem(content, QPointF(0, 0)).y();
            const double most = std::max(0.0, list->property("contentHeight").toDouble() - list->height());
            list->setProperty("contentY", std::clamp(at - 20, 0.0, most));
            testkit::drainEvents();
        }
        click(name);
    }
    // Whether the item lies wholly inside the sheet's card, where it can be seen.
    bool inCard(const QString& name) {
        QQuickItem* card = shownItem("sheet-card");
        QQuickItem* target = shownItem(name);
        if (!card || !target || target->height() <= 0) return false;
        const QRectF box = target->mapRectToItem(card, QRectF(0, 0, target->width(), target->height()));
        return box.top() >= 0 && box.bottom() <= card->height();
    }
    ~SettingsPages() override {
        // The pane goes before the app it shows.
        if (qml.root()) qml.root()->setProperty("paneShown", false);
        testkit::drainEvents();
    }
    std::optional<std::vector<std::string>> seenRecord(const std::string& key) { return prefs.getStringList(key); }
};

}  // namespace
}  // namespace notestest
