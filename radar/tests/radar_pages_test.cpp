// The radar pane offscreen against the fake radar server: sign-in state, wide and narrow
// by the pane's own width, the feed page with its filter, status and empty texts, paging,
// swipes with undo, both sheets and the badge. Any QML warning fails a test.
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
#include "radar/tests/radar_pages_support.h"
#include "radar_test_support.h"
#include "testkit/qml_harness.h"
#include "testkit/temp_dir.h"
#include "testkit/focus_walk.h"

Q_IMPORT_QML_PLUGIN(Zavrik_KitPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_RadarPlugin)

namespace {

TEST_F(RadarPages, NotSignedInShowsTheEmptyPageAndAsksTheWorkspaceOnce) {
    load();
    ASSERT_TRUE(waitUntil([&] { return needsSignIn == 1; }));
    EXPECT_TRUE(shown("radar-unavailable"));
    EXPECT_FALSE(item("home-rail"));
    EXPECT_FALSE(item("home-bottom-bar"));
    EXPECT_TRUE(controller->attached());
}

TEST_F(RadarPages, ThePaneWidthChoosesRailOrBottomBar) {
    signIn();
    load(840);
    ASSERT_TRUE(waitUntil([&] { return shown("home-rail"); }));
    EXPECT_FALSE(shown("home-bottom-bar"));
    EXPECT_FALSE(shown("radar-unavailable"));
    qml.root()->setProperty("paneWidth", 839);
    ASSERT_TRUE(waitUntil([&] { return shown("home-bottom-bar"); }));
    EXPECT_FALSE(shown("home-rail"));
}

TEST_F(RadarPages, FilterNewCountAndEveryEmptyText) {
    signIn();
    load();
    ASSERT_TRUE(waitUntil([&] { return text("feed-empty-title") == "All clear"; }));
    EXPECT_EQ(text("feed-empty-text"), "Nothing needs your attention right now.");
    EXPECT_EQ(text("filter-new"), "New");
    EXPECT_TRUE(text("feed-status").startsWith("Last updated ")) << text("feed-status").toStdString();
    EXPECT_EQ(icon("feed-empty-icon"), "shield");
    EXPECT_FALSE(shown("feed-status-icon"));
    // Every tab draws its icon; the current one its selected form.
    EXPECT_EQ(icon("tab-icon-needs-action"), "inbox-filled");
    EXPECT_EQ(icon("tab-icon-watching"), "eye");
    EXPECT_EQ(icon("tab-icon-resolved"), "check-circle");
    EXPECT_EQ(icon("tab-icon-digest"), "summary");
    EXPECT_EQ(icon("tab-icon-settings"), "settings");

    click("filter-new");
    ASSERT_TRUE(waitUntil([&] { return text("feed-empty-title") == "Nothing new"; }));
    EXPECT_EQ(text("feed-empty-text"), "New advisories and real updates show up here.");
    EXPECT_EQ(icon("feed-empty-icon"), "done-all");

    click("tab-watching");
    ASSERT_TRUE(waitUntil([&] { return text("feed-empty-title") == "Nothing to watch"; }));
    EXPECT_EQ(icon("feed-empty-icon"), "eye");
    EXPECT_EQ(icon("tab-icon-needs-action"), "inbox");
    click("tab-resolved");
    ASSERT_TRUE(waitUntil([&] { return text("feed-empty-title") == "Nothing resolved yet"; }));
    EXPECT_EQ(text("feed-empty-text"), "Fixed advisories collect here.");
    EXPECT_EQ(icon("feed-empty-icon"), "check-circle");
}

TEST_F(RadarPages, NewSegmentCountsUnreadItems) {
    signIn();
    addItem(1, {{"unread", true}});
    addItem(2, {{"unread", true}});
    addItem(3, {{"unread", true}});
    addItem(4, {{"unread", false}});
    load();
    ASSERT_TRUE(waitUntil([&] { return text("filter-new") == "New 3"; }));
    EXPECT_EQ(rows(), 4);
}

TEST_F(RadarPages, LoadFailuresShowInTheStatusLineAndTheEmptyPage) {
    signIn();
    server.http().on("GET", "/api/v1/feed", Reply::json(500, {{"message", "The feed is down."}}));
    load();
    ASSERT_TRUE(waitUntil([&] { return text("feed-empty-title") == "Could not load"; }));
    EXPECT_EQ(text("feed-empty-text"), "Pull down or press F5 to try again, or come back in a while.");
    EXPECT_EQ(text("feed-status"), "The feed is down.");
    EXPECT_EQ(icon("feed-status-icon"), "error-circle");

    server.http().on("GET", "/api/v1/feed", Reply::drop());
    // Each tab's page keeps its own status line; Needs action's is the one shown.
    auto* needsAction = paneModelPage(0);
    QMetaObject::invokeMethod(needsAction, "refresh");
    ASSERT_TRUE(waitUntil([&] { return needsAction->statusText().startsWith("Offline"); }))
        << needsAction->statusText().toStdString();
    EXPECT_EQ(text("feed-empty-title"), "Could not load");
    ASSERT_TRUE(waitUntil([&] { return icon("feed-status-icon") == "cloud-off"; })) << icon("feed-status-icon").toStdString();
}

TEST_F(RadarPages, ScrollingNearTheEndLoadsTheNextPageOnceWithoutDuplicates) {
    signIn();
    server.setPageSize(20);
    for (int n = 1; n <= 45; ++n) addItem(n);
    load();
    ASSERT_TRUE(waitUntil([&] { return rows() == 20; }));
    auto* list = item("feed-list");
    ASSERT_TRUE(list);
    const std::size_t before = requests("GET", "/feed");
    // The page reaches the view as one insert of its rows after the ones shown.
    QSignalSpy inserted(paneModelPage(0)->items(), &QAbstractItemModel::rowsInserted);
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    ASSERT_TRUE(waitUntil([&] { return rows() == 40; }));
    testkit::drainEvents();
    EXPECT_EQ(requests("GET", "/feed"), before + 1);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 20);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 39);
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    ASSERT_TRUE(waitUntil([&] { return rows() == 45; }));
    const auto& items = controller->container()->feeds().feed(FeedList::needsAction).state().items;
    std::set<std::string> distinct;
    for (const auto& it : items) distinct.insert(it.ulid);
    EXPECT_EQ(distinct.size(), 45u);
}

TEST_F(RadarPages, SwipeRightAcknowledgesWithUndoAndFailuresPutTheCardBack) {
    signIn();
    addItem(1);
    addItem(2);
    load();
    ASSERT_TRUE(waitUntil([&] { return rows() == 2 && item("swipe-" + QString::fromStdString(ulidOf(1))); }));

    swipe(ulidOf(1), 600);
    ASSERT_TRUE(noticeReads("Acknowledged"));
    EXPECT_EQ(text("radar-notice-action"), "Undo");
    // Shown as written: Material would draw it in capitals.
    EXPECT_EQ(item("radar-notice-action")->property("font").value<QFont>().capitalization(), QFont::MixedCase);
    // Readable on the dark bar: the app's dark ink once made it invisible there.
    EXPECT_GE(testkit::contrastRatio(testkit::inkOf(item("radar-notice-action")),
                                     item("radar-notice")->property("color").value<QColor>()),
              4.5);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(server.item(ulidOf(1))->value("status", ""), "acknowledged");

    click("radar-notice-action");
    ASSERT_TRUE(waitUntil([&] { return rows() == 2 && server.item(ulidOf(1))->value("status", "") == "open"; }));

    server.refuseActions(409, "Already handled elsewhere.");
    swipe(ulidOf(2), 600);
    ASSERT_TRUE(noticeReads("Already handled elsewhere."));
    EXPECT_EQ(rows(), 2);

    server.refuseActions(std::nullopt);
    server.http().on("POST", "/api/v1/items/.*", Reply::drop());
    swipe(ulidOf(2), 600);
    ASSERT_TRUE(noticeReads("You are offline. Nothing was changed."));
    EXPECT_EQ(rows(), 2);
}

TEST_F(RadarPages, TheUndoNoticeStaysOnItsPageAndGoesByEscapeOrItsCloseControl) {
    signIn();
    addItem(1);
    addItem(2);
    addItem(3);
    load();
    ASSERT_TRUE(waitUntil([&] { return rows() == 3 && shown("swipe-" + QString::fromStdString(ulidOf(3))); }));

    swipe(ulidOf(1), 600);
    ASSERT_TRUE(noticeReads("Acknowledged"));
    // Beside the list, the chosen advisory's actions stay clear of the notice.
    click("swipe-" + QString::fromStdString(ulidOf(3)));
    ASSERT_TRUE(waitUntil([&] { return shown("detail-acknowledge"); }));
    const auto sceneRect = [&](const QString& name) {
        QQuickItem* found = shownItem(name);
        return found ? QRectF(found->mapToScene(QPointF(0, 0)), found->size()) : QRectF();
    };
    ASSERT_TRUE(waitUntil([&] { return !sceneRect("detail-acknowledge").isEmpty(); }));
    EXPECT_FALSE(sceneRect("radar-notice").intersects(sceneRect("detail-acknowledge")));

    // Another tab hides it; coming back shows it again, still with its undo.
    click("tab-watching");
    ASSERT_TRUE(waitUntil([&] { return !shown("radar-notice"); }));
    click("tab-needs-action");
    ASSERT_TRUE(noticeReads("Acknowledged"));
    EXPECT_EQ(text("radar-notice-action"), "Undo");

    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("radar-notice"); }));
    testkit::drainEvents();
    EXPECT_EQ(server.item(ulidOf(1))->value("status", ""), "acknowledged");

    swipe(ulidOf(2), 600);
    ASSERT_TRUE(noticeReads("Acknowledged"));
    click("radar-notice-close");
    ASSERT_TRUE(waitUntil([&] { return !shown("radar-notice"); }));
    testkit::drainEvents();
    EXPECT_EQ(server.item(ulidOf(2))->value("status", ""), "acknowledged");
}

TEST_F(RadarPages, AfterMarkAllTheBadgeShowsWhatTheSheetPromised) {
    signIn();
    addItem(1, {{"unread", true}});
    addItem(2, {{"unread", true}});
    addItem(3, {{"unread", false}});
    load();
    ASSERT_TRUE(waitUntil([&] { return text("needs-action-badge-text") == "3"; }));

    QMetaObject::invokeMethod(paneModelPage(0), "markEverythingSeen");
    ASSERT_TRUE(waitUntil([&] { return shown("mark-all-confirm"); }));
    EXPECT_TRUE(text("mark-all-text").startsWith("2 leave Needs action.")) << text("mark-all-text").toStdString();
    click("mark-all-confirm");
    ASSERT_TRUE(noticeReads("Marked 2 items as seen"));
    ASSERT_TRUE(waitUntil([&] { return text("needs-action-badge-text") == "1"; }))
        << text("needs-action-badge-text").toStdString();

    ASSERT_TRUE(waitUntil([&] { return !shown("mark-all-sheet"); }));
    click("radar-notice-action");
    ASSERT_TRUE(noticeReads("Put back as it was"));
    ASSERT_TRUE(waitUntil([&] { return text("needs-action-badge-text") == "3"; }));
}

TEST_F(RadarPages, SwipeLeftAsksTheSnoozeSheet) {
    signIn();
    addItem(1);
    addItem(2);
    load();
    ASSERT_TRUE(waitUntil([&] { return rows() == 2; }));

    swipe(ulidOf(1), -600);
    ASSERT_TRUE(waitUntil([&] { return shown("snooze-72"); }));
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("snooze-72"); }));
    testkit::drainEvents();
    EXPECT_EQ(requests("POST", "/items/" + ulidOf(1) + "/snooze"), 0u);
    EXPECT_EQ(rows(), 2);
    ASSERT_TRUE(waitUntil([&] {
        auto* card = item("swipe-" + QString::fromStdString(ulidOf(1)));
        return card && card->property("swipe").value<QObject*>()->property("position").toDouble() == 0;
    }));

    swipe(ulidOf(2), -600);
    ASSERT_TRUE(waitUntil([&] { return shown("snooze-72"); }));
    click("snooze-72");
    ASSERT_TRUE(noticeReads("Snoozed for 3 days"));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(server.item(ulidOf(2))->value("status", ""), "snoozed");
}

// The same card swiped left again after its sheet was dismissed with Escape asks again,
// and the second answer snoozes it.
TEST_F(RadarPages, TheSameCardSwipedLeftAgainAfterEscapeAsksAgain) {
    signIn();
    addItem(1);
    addItem(2);
    load();
    ASSERT_TRUE(waitUntil([&] { return rows() == 2; }));

    for (int round = 0; round < 2; ++round) {
        swipe(ulidOf(1), -600);
        ASSERT_TRUE(waitUntil([&] { return shown("snooze-72"); })) << round;
        QTest::keyClick(qml.window(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !shown("snooze-72"); })) << round;
    }
    swipe(ulidOf(1), -600);
    ASSERT_TRUE(waitUntil([&] { return shown("snooze-24"); }));
    click("snooze-24");
    ASSERT_TRUE(noticeReads("Snoozed for 24 hours"));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(server.item(ulidOf(1))->value("status", ""), "snoozed");
    EXPECT_EQ(requests("POST", "/items/" + ulidOf(1) + "/snooze"), 1u);
}

TEST_F(RadarPages, WatchingSwipesAcknowledgedOnlyLeftAndResolvedDoesNotSwipe) {
    signIn();
    addItem(1, {{"status", "acknowledged"}});
    addItem(2, {{"status", "snoozed"}, {"snoozed_until", "2030-01-01T00:00:00Z"}});
    addItem(3, {{"status", "resolved"}});
    load();
    ASSERT_TRUE(waitUntil([&] { return text("feed-empty-title") == "All clear"; }));
    click("tab-watching");
    const bool ready = waitUntil([&] { return rows(1) == 2 && item("swipe-" + QString::fromStdString(ulidOf(2))); });
    ASSERT_TRUE(ready) << rows(1) << " " << text("feed-title").toStdString() << (item("swipe-" + QString::fromStdString(ulidOf(1))) != nullptr);
    auto* acknowledged = item("swipe-" + QString::fromStdString(ulidOf(1)));
    ASSERT_TRUE(acknowledged);
    auto* swipeOf = acknowledged->property("swipe").value<QObject*>();
    EXPECT_FALSE(swipeOf->property("left").value<QObject*>());
    EXPECT_TRUE(swipeOf->property("right").value<QObject*>());

    // A right swipe on Watching acknowledges the snoozed advisory and keeps the card.
    swipe(ulidOf(2), 600);
    ASSERT_TRUE(noticeReads("Acknowledged"));
    EXPECT_EQ(rows(1), 2);
    // The card that stayed swipes again, now only to the left.
    swipe(ulidOf(2), -600);
    ASSERT_TRUE(waitUntil([&] { return shown("snooze-72"); }));
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("snooze-72"); }));

    click("tab-resolved");
    ASSERT_TRUE(waitUntil([&] { return item("card-" + QString::fromStdString(ulidOf(3))); }));
    EXPECT_FALSE(item("swipe-" + QString::fromStdString(ulidOf(3))));
}

TEST_F(RadarPages, MarkAllAsksExplainsAndOffersUndo) {
    signIn();
    load();
    ASSERT_TRUE(waitUntil([&] { return shown("feed-menu"); }));
    auto* page = paneModelPage(0);

    QMetaObject::invokeMethod(page, "markEverythingSeen");
    ASSERT_TRUE(waitUntil([&] { return shown("mark-all-ok"); }));
    EXPECT_EQ(text("mark-all-title"), "Nothing to mark");
    click("mark-all-ok");
    ASSERT_TRUE(waitUntil([&] { return !shown("mark-all-sheet"); }));
    EXPECT_EQ(requests("POST", "/feed/mark-all-seen"), 0u);

    server.http().on("GET", "/api/v1/feed/mark-all-seen", Reply::json(200, {{"count", 1234}, {"needs_action", 12}}));
    server.http().on("POST", "/api/v1/feed/mark-all-seen", Reply::json(200, {{"batch", "b-1"}, {"count", 1234}}));
    server.http().on("POST", "/api/v1/feed/mark-all-seen/undo",
                     Reply::json(409, {{"message", "Gone."}, {"error", "undo_expired"}}));
    click("feed-menu");
    ASSERT_TRUE(waitUntil([&] { return shown("mark-all"); }));
    click("mark-all");
    ASSERT_TRUE(waitUntil([&] { return shown("mark-all-confirm"); }));
    EXPECT_EQ(text("mark-all-title"), "Mark 1,234 items as seen?");
    EXPECT_TRUE(text("mark-all-text").startsWith("12 leave Needs action. You'll still get alerts"));
    click("mark-all-confirm");
    ASSERT_TRUE(noticeReads("Marked 1,234 items as seen"));
    // The sheet's closing transition must end before the notice takes clicks.
    ASSERT_TRUE(waitUntil([&] { return !shown("mark-all-sheet"); }));
    EXPECT_EQ(text("radar-notice-action"), "Undo");
    click("radar-notice-action");
    ASSERT_TRUE(noticeReads("Too late to undo")) << text("radar-notice-text").toStdString() << " "
                                                 << requests("POST", "/feed/mark-all-seen/undo");

    server.http().on("POST", "/api/v1/feed/mark-all-seen", Reply::json(200, {{"batch", ""}, {"count", 1}}));
    QMetaObject::invokeMethod(page, "markEverythingSeen");
    ASSERT_TRUE(waitUntil([&] { return shown("mark-all-confirm"); }));
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("mark-all-sheet"); }));
    testkit::drainEvents();
    EXPECT_EQ(requests("POST", "/feed/mark-all-seen"), 1u);
    QMetaObject::invokeMethod(page, "markEverythingSeen");
    ASSERT_TRUE(waitUntil([&] { return shown("mark-all-confirm"); }));
    click("mark-all-confirm");
    ASSERT_TRUE(noticeReads("Marked 1 item as seen"));
    EXPECT_FALSE(shown("radar-notice-action"));
}

TEST_F(RadarPages, CardShowsItsLabelsAndLines) {
    signIn();
    addItem(1, {{"level", "critical"},
                {"kev", true},
                {"unconfirmed", true},
                {"last_change", "fix"},
                {"fix", "Update to 2.4.1"},
                {"affected", json::array({{{"asset_name", "web-1"}}, {{"asset_name", "web-2"}}, {{"asset_name", "web-1"}}})},
                {"cve_ids", json::array({"CVE-2026-1", "CVE-2026-2", "CVE-2026-3"})}});
    load();
    ASSERT_TRUE(waitUntil([&] { return rows() == 1 && shown("change-label"); }));
    EXPECT_EQ(text("change-label"), "Fix released");
    EXPECT_EQ(text("card-fix"), "Update to 2.4.1");
    EXPECT_EQ(text("card-affected"), "web-1, web-2");
    EXPECT_EQ(icon("card-fix-icon"), "wrench");
    EXPECT_EQ(icon("card-affected-icon"), "server");
    EXPECT_TRUE(text("card-meta").startsWith(QString::fromUtf8("CVE-2026-1 \u00B7 CVE-2026-2  \u00B7  +1")))
        << text("card-meta").toStdString();
    // The whole card shows: its last line ends 14 above the bottom of the swipe wrapper.
    QQuickItem* wrapper = item("swipe-" + QString::fromStdString(ulidOf(1)));
    QQuickItem* meta = item("card-meta");
    ASSERT_TRUE(wrapper && meta);
    const QRectF metaRect = meta->mapRectToItem(wrapper, QRectF(0, 0, meta->width(), meta->height()));
    EXPECT_NEAR(wrapper->height() - metaRect.bottom(), 14, 1);
}

TEST_F(RadarPages, WideSelectsBesideTheListAndNarrowOpensAboveTheTabs) {
    signIn();
    addItem(1);
    load(1000);
    ASSERT_TRUE(waitUntil([&] { return rows() == 1 && shown("detail-pane-empty"); }));
    const QString ulid = QString::fromStdString(ulidOf(1));
    click("swipe-" + ulid);
    ASSERT_TRUE(waitUntil([&] { return item("pane-" + ulid); }));
    EXPECT_FALSE(shown("detail-pane-empty"));
    EXPECT_FALSE(shown("item-page"));

    click("filter-new");
    ASSERT_TRUE(waitUntil([&] { return shown("detail-pane-empty"); }));
    click("filter-all");
    ASSERT_TRUE(waitUntil([&] { return rows() == 1; }));

    qml.root()->setProperty("paneWidth", 700);
    ASSERT_TRUE(waitUntil([&] { return shown("home-bottom-bar"); }));
    // The list leaves its 420 px column at the next layout; a click before it lands beside the card.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* card = item("swipe-" + ulid);
        return card && card->isVisible() && card->width() > 450;
    }));
    click("swipe-" + ulid);
    ASSERT_TRUE(waitUntil([&] { return shown("item-page"); }));
    EXPECT_EQ(controller->container()->router().location(), "/item/" + ulidOf(1));
}

// Both sheets sit on the Radar pane, wherever the workspace places it in the window, and
// the snooze choices carry a drawn icon.
TEST_F(RadarPages, SheetsSitOnThePaneAndTheSnoozeRowsDrawTheirIcon) {
    signIn();
    addItem(1);
    load(700);
    qml.root()->setProperty("paneX", 480);
    qml.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(qml.window()));
    ASSERT_TRUE(waitUntil([&] { return rows() == 1; }));
    QQuickItem* pane = item("pane");
    const QRectF paneRect = pane->mapRectToScene(QRectF(0, 0, pane->width(), pane->height()));
    ASSERT_EQ(paneRect.left(), 480);
    // A sheet's own item: the one above `inside` that sits right on the window's overlay.
    const auto sheetRect = [&](const char* inside) {
        QQuickItem* at = item(inside);
        while (at && at->parentItem() && !at->parentItem()->inherits("QQuickOverlay")) at = at->parentItem();
        return at && at->parentItem() ? at->mapRectToScene(QRectF(0, 0, at->width(), at->height())) : QRectF();
    };

    swipe(ulidOf(1), -500);
    ASSERT_TRUE(waitUntil([&] { return shown("snooze-72"); }));
    // Once the sheet has opened fully.
    ASSERT_TRUE(waitUntil([&] { return sheetRect("snooze-72").bottom() == paneRect.bottom(); }));
    const QRectF snooze = sheetRect("snooze-72");
    EXPECT_TRUE(paneRect.contains(snooze)) << snooze.x() << "," << snooze.y() << " " << snooze.width();
    EXPECT_NEAR(snooze.center().x(), paneRect.center().x(), 1);

    // The icon of the set is there and drawn in the text colour, not a missing glyph's box.
    QQuickItem* icon = item("snooze-icon-72");
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->property("valid").toBool());
    const QColor ink = icon->property("color").value<QColor>();
    const QImage picture = qml.window()->grabWindow();
    const QRect iconRect = icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height())).toRect();
    int inked = 0;
    for (int y = iconRect.top(); y <= iconRect.bottom(); ++y) {
        for (int x = iconRect.left(); x <= iconRect.right(); ++x) {
            const QColor at = picture.pixelColor(x, y);
            if (std::abs(at.red() - ink.red()) + std::abs(at.green() - ink.green()) + std::abs(at.blue() - ink.blue()) < 40)
                ++inked;
        }
    }
    EXPECT_GT(inked, 20);
    EXPECT_LT(inked, iconRect.width() * iconRect.height() / 2);
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("snooze-72"); }));

    server.http().on("GET", "/api/v1/feed/mark-all-seen", Reply::json(200, {{"count", 3}, {"needs_action", 1}}));
    QMetaObject::invokeMethod(paneModelPage(0), "markEverythingSeen");
    ASSERT_TRUE(waitUntil([&] { return shown("mark-all-confirm"); }));
    ASSERT_TRUE(waitUntil([&] { return sheetRect("mark-all-sheet").bottom() == paneRect.bottom(); }));
    const QRectF markAll = sheetRect("mark-all-sheet");
    EXPECT_TRUE(paneRect.contains(markAll)) << markAll.x() << "," << markAll.y() << " " << markAll.width();
    EXPECT_NEAR(markAll.center().x(), paneRect.center().x(), 1);
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("mark-all-sheet"); }));
}

// Going narrow and back to wide lays the page out as it was first: the list in its
// column with its cards drawn, the empty detail centred in the space beside it.
TEST_F(RadarPages, NarrowThenWideShowsTheCardsAndCentresTheEmptyDetail) {
    signIn();
    for (int n = 1; n <= 3; ++n) addItem(n);
    load(1000);
    ASSERT_TRUE(waitUntil([&] { return rows() == 3 && shown("detail-pane-empty"); }));
    // The fault showed only now and then, depending on when the layout pass came: a few
    // rounds, with a tab change while narrow as in the pictures.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        qml.root()->setProperty("paneWidth", 600);
        ASSERT_TRUE(waitUntil([&] { return shown("home-bottom-bar"); }));
        if (round % 2 == 1) {
            (void)qml.window()->grabWindow();  // the bar's tabs take their places in a layout pass
            click("tab-resolved");
            ASSERT_TRUE(waitUntil([&] { return text("feed-empty-title") == "Nothing resolved yet"; }));
            click("tab-needs-action");
        }
        qml.root()->setProperty("paneWidth", 1000);
        ASSERT_TRUE(waitUntil([&] { return shown("home-rail") && shownItem("feed-list"); }));
        // What a picture of the window shows, after its layout pass.
        const QImage picture = qml.window()->grabWindow();

        QQuickItem* list = shownItem("feed-list");
        ASSERT_TRUE(list);
        EXPECT_EQ(list->width(), 420);
        const QRectF listRect = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        for (int n = 1; n <= 3; ++n) {
            QQuickItem* card = shownItem("swipe-" + QString::fromStdString(ulidOf(n)));
            ASSERT_TRUE(card) << n;
            const QRectF cardRect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            EXPECT_TRUE(listRect.contains(cardRect)) << n << ": " << cardRect.x() << "," << cardRect.y();
        }
        // Drawn, not only placed: the first card's middle differs from the list's empty end.
        QQuickItem* first = shownItem("swipe-" + QString::fromStdString(ulidOf(1)));
        const QPoint middle = first->mapToScene(QPointF(first->width() / 2, first->height() / 2)).toPoint();
        const QPoint emptyEnd(int(listRect.center().x()), int(listRect.bottom()) - 4);
        EXPECT_NE(picture.pixelColor(middle), picture.pixelColor(emptyEnd));

        // The empty detail sits in the middle of the space right of the list and its divider.
        QQuickItem* empty = shownItem("detail-pane-empty");
        ASSERT_TRUE(empty);
        const QRectF pane = item("pane")->mapRectToScene(QRectF(0, 0, 1000, item("pane")->height()));
        const QPointF centre = empty->mapToScene(QPointF(empty->width() / 2, empty->height() / 2));
        EXPECT_NEAR(centre.x(), (listRect.right() + 1 + pane.right()) / 2, 2);
        EXPECT_GT(empty->mapToScene(QPointF(0, 0)).x(), listRect.right());
    }
}

// The keyboard alone: the arrows move between cards, Enter opens one, Tab reaches the
// tabs and the arrows move along them, Escape cancels a sheet, F5 refreshes.
class RadarKeys : public RadarPages {
protected:
    void loadFocused(int width) {
        load(width);
        qml.window()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(qml.window()));
        // The view takes the rows at its next layout; the first card then becomes current.
        ASSERT_TRUE(waitUntil([&] { return rows() == 3 && onList() && currentCard() == 0; }))
            << focusedName().toStdString() << " " << currentCard();
    }
    QQuickItem* focused() const { return qml.window()->activeFocusItem(); }
    // The list of cards, or its current card, has the keyboard.
    bool onList() const {
        QQuickItem* list = item("feed-list");
        return list && focused() && (focused() == list || list->isAncestorOf(focused()));
    }
    // The focused item's name, or its type and the first named item above it.
    QString focusedName() const {
        QQuickItem* at = focused();
        if (!at) return QStringLiteral("(nothing)");
        if (!at->objectName().isEmpty()) return at->objectName();
        QString path = QString::fromLatin1(at->metaObject()->className());
        for (QQuickItem* up = at->parentItem(); up; up = up->parentItem()) {
            if (!up->objectName().isEmpty()) return path + QStringLiteral(" in ") + up->objectName();
        }
        return path;
    }
    void key(Qt::Key key) { QTest::keyClick(qml.window(), key); }
    int currentCard() const { return item("feed-list")->property("currentIndex").toInt(); }
    // Whether the kit's focus mark shows on the card.
    bool markOn(const QString& card) const {
        QQuickItem* at = item(card);
        if (!at || !at->parentItem()) return false;
        for (QQuickItem* holder : {at, at->parentItem()})
            for (QQuickItem* child : holder->childItems())
                if (child->objectName() == "kit.focusMark" && child->isVisible()) return true;
        return false;
    }
    void expectRuleKept(const std::string& where) {
        const testkit::FocusWalk walk = testkit::walkTopLayer(qml.window());
        std::string faults;
        for (const auto& fault : walk.faults) faults += fault + "\n";
        EXPECT_TRUE(walk.faults.empty()) << where << ":\n" << faults;
    }
    // Presses Tab until `name` has the focus, at most `limit` times.
    bool tabTo(const QString& name, int limit = 12) {
        for (int i = 0; i < limit && focusedName() != name; ++i) key(Qt::Key_Tab);
        return focusedName() == name;
    }
};

TEST_F(RadarKeys, ArrowsMoveBetweenCardsAndEnterOpensOne) {
    signIn();
    for (int n = 1; n <= 3; ++n) addItem(n);
    loadFocused(1000);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(currentCard(), 2);
    key(Qt::Key_Up);
    EXPECT_EQ(currentCard(), 1);
    const QString second = QString::fromStdString(ulidOf(2));
    EXPECT_TRUE(markOn("swipe-" + second)) << "the current card shows the mark";
    EXPECT_FALSE(markOn("swipe-" + QString::fromStdString(ulidOf(1))));

    // Wide: Enter shows it beside the list; narrow: above the tabs.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return item("pane-" + second); }));
    qml.root()->setProperty("paneWidth", 700);
    ASSERT_TRUE(waitUntil([&] { return shown("home-bottom-bar"); }));
    key(Qt::Key_Enter);
    ASSERT_TRUE(waitUntil([&] { return shown("item-page"); }));
    EXPECT_EQ(controller->container()->router().location(), "/item/" + ulidOf(2));
}

TEST_F(RadarKeys, TabReachesTheTabsAndTheArrowsMoveAlongThem) {
    signIn();
    for (int n = 1; n <= 3; ++n) addItem(n);
    loadFocused(1000);
    ASSERT_TRUE(tabTo("tab-needs-action")) << focusedName().toStdString();
    key(Qt::Key_Down);
    EXPECT_EQ(focusedName(), "tab-watching");
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    EXPECT_EQ(focusedName(), "tab-watching");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return text("feed-title") == "Watching" && shown("feed-title"); }));
    // The keys stay on the tab chosen, with its mark, also on a page made as it shows.
    EXPECT_TRUE(waitUntil([&] { return focusedName() == "tab-watching"; })) << focusedName().toStdString();
    EXPECT_TRUE(focused() && focused()->property("visualFocus").toBool());
    for (int i = 0; i < 2; ++i) key(Qt::Key_Down);
    const QString later = focusedName();
    key(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return focusedName() == later; })) << focusedName().toStdString();
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(focusedName(), "tab-watching");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return text("feed-title") == "Watching" && shown("feed-title"); }));
    // Tab goes on from the tabs into the page and back to its list of cards.
    for (int i = 0; i < 12 && !onList(); ++i) key(Qt::Key_Tab);
    EXPECT_TRUE(onList()) << focusedName().toStdString();

    // Narrow: the bottom bar's tabs follow Left and Right.
    qml.root()->setProperty("paneWidth", 600);
    ASSERT_TRUE(waitUntil([&] { return shown("home-bottom-bar"); }));
    ASSERT_TRUE(tabTo("tab-needs-action")) << focusedName().toStdString();
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_EQ(focusedName(), "tab-resolved");
    key(Qt::Key_Left);
    EXPECT_EQ(focusedName(), "tab-watching");
}

TEST_F(RadarKeys, EscapeCancelsEitherSheetAndF5Refreshes) {
    signIn();
    for (int n = 1; n <= 3; ++n) addItem(n);
    loadFocused(1000);

    swipe(ulidOf(1), -600);
    ASSERT_TRUE(waitUntil([&] { return shown("snooze-72"); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("snooze-72"); }));

    QMetaObject::invokeMethod(paneModelPage(0), "markEverythingSeen");
    ASSERT_TRUE(waitUntil([&] { return shown("mark-all-confirm"); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("mark-all-sheet"); }));
    testkit::drainEvents();
    EXPECT_EQ(requests("POST", "/items/" + ulidOf(1) + "/snooze"), 0u);
    EXPECT_EQ(requests("POST", "/feed/mark-all-seen"), 0u);
    EXPECT_EQ(rows(), 3);

    const std::size_t before = requests("GET", "/feed");
    addItem(4);
    key(Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return rows() == 4; }));
    EXPECT_EQ(requests("GET", "/feed"), before + 1);
}

// The desktop's way to what a swipe does: the Menu key (or a right click) on a card opens
// its menu, whose Acknowledge and Snooze do what the swipes do.
TEST_F(RadarKeys, TheMenuKeyOnACardAcknowledgesOrSnoozes) {
    signIn();
    for (int n = 1; n <= 3; ++n) addItem(n);
    loadFocused(1000);
    key(Qt::Key_Menu);
    ASSERT_TRUE(waitUntil([&] { return shown("card-menu-acknowledge"); }));
    EXPECT_EQ(text("card-menu-acknowledge"), "Acknowledge");
    EXPECT_EQ(text("card-menu-snooze"), QString::fromUtf8("Snooze\u2026"));
    click("card-menu-acknowledge");
    ASSERT_TRUE(noticeReads("Acknowledged"));
    EXPECT_EQ(server.item(ulidOf(1))->value("status", ""), "acknowledged");
    ASSERT_TRUE(waitUntil([&] { return rows() == 2; }));

    // A right click on a card opens the same menu.
    const QString second = "swipe-" + QString::fromStdString(ulidOf(2));
    ASSERT_TRUE(waitUntil([&] { return shown(second); }));
    QQuickItem* card = testkit::waitAtRest(qml.window(), [&] { return item(second); });
    ASSERT_TRUE(card);
    QTest::mouseClick(qml.window(), Qt::RightButton, {},
                      card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return shown("card-menu-snooze"); }));
    click("card-menu-snooze");
    ASSERT_TRUE(waitUntil([&] { return shown("snooze-72"); }));
    click("snooze-72");
    ASSERT_TRUE(noticeReads("Snoozed for 3 days"));
    EXPECT_EQ(server.item(ulidOf(2))->value("status", ""), "snoozed");
}

// Every Radar screen keeps the keyboard rule: Tab and Shift+Tab reach each control of the
// top layer (the list of cards as one stop), each shows the kit's mark, Enter or Space acts.
TEST_F(RadarKeys, EveryScreenKeepsTheKeyboardRule) {
    signIn();
    for (int n = 1; n <= 3; ++n) addItem(n);
    loadFocused(700);
    expectRuleKept("the feed");
    // Space opens the current card as Enter does.
    item("feed-list")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shown("item-page"); }));
    expectRuleKept("the advisory");
    controller->container()->router().pop();
    ASSERT_TRUE(waitUntil([&] { return !shown("item-page"); }));

    click("tab-digest");
    // The walk takes the controls shown when it starts: the digest's rows come with its load.
    ASSERT_TRUE(waitUntil([&] {
        for (int n = 1; n <= 3; ++n)
            if (!shown(QString::fromStdString("digest-row-" + ulidOf(n)))) return false;
        return shown("period-weekly");
    }));
    expectRuleKept("the digest");
    click("tab-settings");
    ASSERT_TRUE(waitUntil([&] { return shown("account-user"); }));
    expectRuleKept("the settings");

    // The mark-all sheet, over the feed.
    click("tab-needs-action");
    ASSERT_TRUE(waitUntil([&] { return rows() == 3; }));
    QMetaObject::invokeMethod(paneModelPage(0), "markEverythingSeen");
    // Its buttons show as it starts to open; the walk needs it opened, on top.
    ASSERT_TRUE(waitUntil([&] {
        return shown("mark-all-confirm") && testkit::isSheet(qml.window(), testkit::topLayer(qml.window()));
    }));
    expectRuleKept("the mark-all sheet");
}

// After a full round of Tab and Shift+Tab inside either sheet, Escape still closes it.
TEST_F(RadarKeys, EscapeClosesEitherSheetAfterAFullTabRound) {
    signIn();
    for (int n = 1; n <= 3; ++n) addItem(n);
    loadFocused(700);
    ASSERT_TRUE(waitUntil([&] { return rows() == 3; }));

    auto sheetOpen = [&] { return testkit::isSheet(qml.window(), testkit::topLayer(qml.window())); };
    QMetaObject::invokeMethod(paneModelPage(0), "markEverythingSeen");
    ASSERT_TRUE(waitUntil(sheetOpen));
    expectRuleKept("the mark-all sheet");
    for (const auto& fault : testkit::escapeCloses(qml.window())) ADD_FAILURE() << fault;
    ASSERT_TRUE(waitUntil([&] { return !shown("mark-all-sheet"); }));

    item("feed-list")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Menu);
    ASSERT_TRUE(waitUntil([&] { return shown("card-menu-snooze"); }));
    click("card-menu-snooze");
    ASSERT_TRUE(waitUntil([&] { return shown("snooze-72") && sheetOpen(); }));
    expectRuleKept("the snooze sheet");
    for (const auto& fault : testkit::escapeCloses(qml.window())) ADD_FAILURE() << fault;
    ASSERT_TRUE(waitUntil([&] { return !shown("snooze-72"); }));
    EXPECT_EQ(requests("POST", "/items/" + ulidOf(1) + "/snooze"), 0u);
    EXPECT_EQ(requests("POST", "/feed/mark-all-seen"), 0u);
}

// Leaving the section ends the pane; opening it again shows the advisory chosen beside the list.
TEST_F(RadarPages, TheChosenAdvisoryIsShownAgainWhenTheSectionOpensAgain) {
    signIn();
    addItem(1);
    addItem(2);
    load(1000);
    ASSERT_TRUE(waitUntil([&] { return rows() == 2; }));
    const QString ulid = QString::fromStdString(ulidOf(2));
    click("swipe-" + ulid);
    ASSERT_TRUE(waitUntil([&] { return item("pane-" + ulid); }));
    qml.root()->setProperty("paneShown", false);
    ASSERT_TRUE(waitUntil([&] { return !item("pane"); }));
    qml.root()->setProperty("paneShown", true);
    ASSERT_TRUE(waitUntil([&] { return rows() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return item("pane-" + ulid); }));
    EXPECT_FALSE(shown("detail-pane-empty"));
}

TEST_F(RadarPages, BadgeFollowsTheServerCount) {
    signIn();
    server.setPageSize(20);
    for (int n = 1; n <= 25; ++n) addItem(n);
    load();
    // The fake reports its needs-action count with every page.
    ASSERT_TRUE(waitUntil([&] { return text("needs-action-badge-text") == "25"; }));
    EXPECT_TRUE(shown("needs-action-badge"));
}

}  // namespace
