// The budget settings page offscreen: in the workspace pane (appearance and account
// hidden) through its sync states, and on its own over a standalone scope with the
// theme choice, the sign-out dialog and a refused deletion. Any QML warning fails a test.
#include <memory>
#include <string>

#include <QtCore/QFile>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "budget/app/env.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/snack_host.h"
#include "budget/tests/budget_pane_support.h"
#include "testkit/run_task.h"

namespace {

using testkit::Reply;
using testkit::runTask;
using testkit::waitUntil;

// The standalone page's scope and app; a base before the pane's so the QML goes first.
struct StandaloneSettings {
    // Declared before the app so that it is destroyed after it: the app gets a plain pointer to
    // this scope and does not own it.
    std::unique_ptr<budget::Scope> alone;
    budget::BudgetAppModel aloneApp;
};

// Loads the settings page in one of two ways, after which the tests share the same helpers through
// current and snackHost. A test calls signIn() first if it wants a session, then loadEmbedded() or
// loadAlone().
class SettingsPage : public ::testing::Test, public StandaloneSettings, public budgettest::PaneFixture {
protected:
    void TearDown() override {
        // Null in tests that load the embedded pane. Disposal happens here, before any destructor
        // runs, so the scope object still exists while the QML that reads it is taken down.
        if (alone) alone->dispose();
    }

    // The workspace's pane, at `width`, with the settings route pushed.
    void loadEmbedded(int width, bool dark = false) {
        loadSignedIn(width, dark);
        // A fatal assertion in a helper only returns from that helper. Without this check the
        // lines below would go on with a pane that failed to load.
        if (HasFatalFailure()) return;
        current = app();
        snackHost = snacks();
        current->push("/settings");
        ASSERT_TRUE(waitUntil([&] { return shown("settings-sync"); }));
    }

    // The page alone over a standalone scope, with the pane's sheet layer and snack bar.
    void loadAlone(bool dark = false) {
        alone = makeScope(false);
        // The restore is finished before the app sees the scope, so the page starts with a settled
        // session, or with none if the test did not sign in.
        runTask(alone->auth().restore());
        aloneApp.setScope(alone.get());
        current = &aloneApp;
        // Later siblings are drawn over earlier ones, so the sheet layer covers the screen and the
        // snack bar lies above both. The theme mode is written as a number: 2 for dark, 1 for
        // light.
        write("import QtQuick\nimport Zavrik.Budget\nItem {\n"
              "  BudgetTheme { id: look; themeMode: " + std::string(dark ? "2" : "1") + " }\n"
              "  SnackHost { id: snackHost; objectName: 'snacks' }\n"
              "  Rectangle { anchors.fill: parent; color: look.background }\n"
              "  SettingsScreen { anchors.fill: parent; app: budgetApp; theme: look; snackHost: snackHost }\n"
              "  AdaptiveSheetLayer { anchors.fill: parent; host: budgetApp.sheets; theme: look }\n"
              "  SnackBar { anchors.horizontalCenter: parent.horizontalCenter; anchors.bottom: parent.bottom;"
              " anchors.bottomMargin: 16; host: snackHost; theme: look }\n}\n");
        // Set before the load, because the bindings look up budgetApp as soon as the items are
        // created.
        qml.setContextObject(QStringLiteral("budgetApp"), &aloneApp);
        ASSERT_TRUE(qml.load(QUrl::fromLocalFile(path()), {}, {420, 860}));
        snackHost = qobject_cast<budget::SnackHost*>(qml.object(QStringLiteral("snacks")));
        snackHost->setTimer(std::make_unique<budgettest::HeldSnackTimer>());
        ASSERT_TRUE(waitUntil([&] { return shown("settings-sync"); }));
    }

    // The write and the load both go through this path, so they cannot drift apart.
    QString path() const { return QString::fromStdString(dir.file("settings.qml")); }
    // The file is closed before it is loaded so that its text has been flushed to disk. The import
    // path lets the QML find its module among the compiled resources.
    void write(const std::string& text) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.c_str());
        file.close();
        qml.engine().addImportPath(QStringLiteral("qrc:/"));
    }

    // Gives an empty string both for an item that is not shown and for a property it does not
    // have. When a test expects an empty value, check something else on the same item as well.
    QString propertyOf(const QString& name, const char* property) const {
        QQuickItem* item = shownItem(name);
        return item ? item->property(property).toString() : QString();
    }
    // The row's own title and subtitle.
    QString titleOf(const QString& row) const { return propertyOf(row, "title"); }
    QString subtitleOf(const QString& row) const { return propertyOf(row, "subtitle"); }

    void click(const QString& name) {
        // Waits first because rows of a sheet or dialog appear some time after the click that
        // opens them; the item is looked up only once it is shown.
        ASSERT_TRUE(waitUntil([&] { return shown(name); })) << name.toStdString();
        QQuickItem* target = shownItem(name);
        // Rows low on the page are scrolled to first.
        if (QQuickItem* flick = shownItem("large-title-flick")) {
            // The row's bottom edge, measured from the top of the visible area, so it already
            // takes the present scroll position into account.
            const QPointF inFlick = target->mapToItem(flick, QPointF(0, target->height()));
            if (inFlick.y() > flick->height()) {
                // Scrolls just far enough to leave 24 pixels under the row. With a view 860 high,
                // contentY 0 and a bottom edge at 1000, contentY becomes 0 + 1000 - 860 + 24 = 164
                // and the edge ends at 836. Rows above the visible area are not scrolled to.
                flick->setProperty("contentY", flick->property("contentY").toReal() + inFlick.y() - flick->height() + 24);
                QCoreApplication::processEvents();
            }
        }
        // A sheet that has just opened settles its height first.
        const auto centre = [&] { return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)); };
        // The centre is worked out anew at each poll and once more for the click, so a sheet that
        // is still moving is hit where it stands at that moment.
        ASSERT_TRUE(waitUntil([&] {
            return QRectF(QPointF(0, 0), QSizeF(qml.window()->size())).contains(centre());
        })) << name.toStdString();
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centre().toPoint());
    }

    // Neither pointer is owned here. Both are null until one of the load helpers has run.
    budget::BudgetAppModel* current = nullptr;
    budget::SnackHost* snackHost = nullptr;
};

TEST_F(SettingsPage, EmbeddedItHidesAppearanceAndAccountAndFollowsTheSyncState) {
    signIn();
    loadEmbedded(1000);
    EXPECT_EQ(propertyOf("settings-initials", "text"), "A");
    EXPECT_EQ(titleOf("settings-account"), "Anna");
    EXPECT_EQ(subtitleOf("settings-account"), "anna@example.com  \u00b7  Zavrik ID");
    EXPECT_FALSE(shown("settings-appearance-group"));
    EXPECT_FALSE(shown("settings-account-group"));
    EXPECT_FALSE(shown("settings-sign-out"));
    EXPECT_TRUE(shown("settings-categories"));
    EXPECT_TRUE(shown("settings-privacy"));
    // The sign-in may have started a run of its own; the settled state is checked only after it
    // ends.
    ASSERT_TRUE(waitUntil([&] { return !pane->scope()->sync().running(); }));
    ASSERT_TRUE(waitUntil([&] { return propertyOf("settings-sync-icon", "iconName") == "cloud-done"; }));
    EXPECT_EQ(subtitleOf("settings-sync"), QString::fromStdString("Backed up to " + budget::Env::serverHost()));

    // A run in progress: the title says so and "Sync now" waits for it.
    server.script("GET", "/accounts", Reply::hang());
    // The scripted reply never comes, which holds this run open long enough for the page to be
    // seen syncing.
    click("settings-sync-now");
    ASSERT_TRUE(waitUntil([&] { return titleOf("settings-sync") == "Syncing\u2026"; }));
    EXPECT_FALSE(shownItem("settings-sync-now")->isEnabled());
    EXPECT_EQ(propertyOf("settings-sync-icon", "iconName"), "sync");

    // Offline.
    runTask(pane->scope()->sync().stop());
    // The hanging run had to be stopped first, as it would not end by itself and the row would go
    // on showing it. Sync is resumed before the connection drops, so the row can move on to the
    // offline state.
    pane->scope()->sync().resume();
    connection->set(false);
    ASSERT_TRUE(waitUntil([&] { return titleOf("settings-sync") == "Offline"; }));
    EXPECT_EQ(propertyOf("settings-sync-icon", "iconName"), "cloud-off");
    // Being offline does not disable the button; a run in progress does.
    EXPECT_TRUE(shownItem("settings-sync-now")->isEnabled());

    click("settings-ai");
    EXPECT_EQ(current->location(), "/settings/ai");
}

TEST_F(SettingsPage, TheCurrencyRowOpensTheSheetAndShowsThePick) {
    signIn();
    loadEmbedded(420, true);
    const QString before = propertyOf("settings-currency", "value");
    ASSERT_FALSE(before.isEmpty());
    // Picks a currency that differs from the present one whatever that is: JPY becomes CHF, and
    // anything else becomes JPY.
    const QString other = before == "JPY" ? "CHF" : "JPY";
    click("settings-currency");
    ASSERT_TRUE(waitUntil([&] { return shown("currency-" + other); }));
    click("currency-" + other);
    ASSERT_TRUE(waitUntil([&] { return propertyOf("settings-currency", "value") == other; }));
    EXPECT_FALSE(shown("currency-sheet"));
}

TEST_F(SettingsPage, EnterInTheCurrencySearchPicksTheFirstMatchAndDownEnterTheRowBelow) {
    signIn();
    loadEmbedded(420);
    const QString before = propertyOf("settings-currency", "value");
    const QString other = before == "JPY" ? "CHF" : "JPY";
    click("settings-currency");
    // Key events go to the item with focus, so typing before the search field has it would lose
    // letters.
    ASSERT_TRUE(waitUntil([&] { return shown("currency-search") && shownItem("currency-search")->hasActiveFocus(); }));
    typeText(other.toLower().toLatin1().constData());
    // The old currency's row disappearing shows that the filter has taken effect. Enter pressed
    // sooner could pick the first row of the unfiltered list.
    ASSERT_TRUE(waitUntil([&] { return shown("currency-" + other) && !shown("currency-" + before); }));
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return propertyOf("settings-currency", "value") == other; }));
    EXPECT_FALSE(shown("currency-sheet"));

    // Down walks into the list; Enter answers the row the keys are on.
    click("settings-currency");
    ASSERT_TRUE(waitUntil([&] { return shown("currency-search") && shownItem("currency-search")->hasActiveFocus(); }));
    // Typed in lower case while the codes are upper case, so the search must ignore case.
    typeText(before.toLower().toLatin1().constData());
    ASSERT_TRUE(waitUntil([&] { return shown("currency-" + before) && !shown("currency-" + other); }));
    QTest::keyClick(qml.window(), Qt::Key_Down);
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return propertyOf("settings-currency", "value") == before; }));
}

TEST_F(SettingsPage, AloneItOffersTheThemeSignOutAndDeletion) {
    // Must come before loadAlone(), which restores the session that this leaves behind.
    signIn();
    loadAlone();
    EXPECT_TRUE(shown("settings-appearance-group"));
    EXPECT_TRUE(shown("settings-account-group"));
    click("segment-Dark");
    // The choice is read from the scope's settings, which shows that the click got past the page
    // and into the stored state.
    EXPECT_EQ(alone->settings().state().themeMode, budget::ThemeMode::dark);

    click("settings-sign-out");
    ASSERT_TRUE(waitUntil([&] { return shown("sign-out-confirm"); }));
    EXPECT_EQ(propertyOf("settings-dialog-text", "text"),
              "Your ledger is removed from this device and stays safe in your Zavrik account.");
    EXPECT_EQ(propertyOf("sign-out-confirm", "text"), "Sign out");
    click("sign-out-cancel");
    ASSERT_TRUE(waitUntil([&] { return !shown("sign-out-confirm"); }));
    EXPECT_TRUE(alone->auth().signedIn());

    // Scripted before the dialogs are opened, so the request sent after the second confirmation
    // meets the refusal.
    server.script("DELETE", "/me", Reply::json(500, {{"message", "Server error."}}));
    click("settings-delete-account");
    ASSERT_TRUE(waitUntil([&] { return shown("delete-continue"); }));
    // Only the end of the text is compared: the build's address followed by a full stop.
    EXPECT_TRUE(propertyOf("settings-dialog-text", "text").endsWith(QString::fromStdString(budget::Env::privacyEmail() + ".")));
    click("delete-continue");
    // Deletion asks twice, and the second dialog has a confirm button of its own.
    ASSERT_TRUE(waitUntil([&] { return shown("delete-confirm"); }));
    EXPECT_EQ(propertyOf("settings-dialog-title", "text"), "Delete permanently?");
    click("delete-confirm");
    ASSERT_TRUE(waitUntil([&] { return snackHost->showing(); }));
    EXPECT_EQ(snackHost->text(), "Could not delete your account: Server error.");
    // A refused deletion must leave the session alone; the account still exists on the server.
    EXPECT_TRUE(alone->auth().signedIn());
    EXPECT_TRUE(shown("settings-sign-out"));
}

TEST_F(SettingsPage, AloneAndSignedOutNothingCanBeDeleted) {
    loadAlone();
    EXPECT_EQ(titleOf("settings-account"), "Not signed in");
    EXPECT_EQ(subtitleOf("settings-account"), "");
    EXPECT_EQ(propertyOf("settings-initials", "text"), "?");
    ASSERT_TRUE(shown("settings-delete-account"));
    EXPECT_FALSE(shownItem("settings-delete-account")->isEnabled());
    // The row is visible though disabled, so click() still finds it and sends a real mouse click,
    // which must open no sheet.
    click("settings-delete-account");
    EXPECT_EQ(current->sheets()->count(), 0);
}

}  // namespace
