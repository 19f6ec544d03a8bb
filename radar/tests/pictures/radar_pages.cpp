// Pictures of the Radar feed, its swipes, sheets and empty and offline states, light and dark.
#include <QtQml/QQmlExtensionPlugin>

#include "radar/tests/pictures/radar_pictures.h"
#include "radar/tests/radar_pages_support.h"

// Loads the Radar pane against a fake server and saves a picture of each state in the light and
// the dark look; the two plugin imports link in the QML modules for a static build. One test goes
// through all states in sequence, so each step has to put the pane back before the next: sheets
// are closed with Escape, the held swipe returns to its start, and the list must show four rows
// again. The offline pictures come after the loop because the feed reply is replaced for good.
Q_IMPORT_QML_PLUGIN(Zavrik_KitPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_RadarPlugin)

namespace {

TEST_F(RadarPages, SavesPictures) {
    // A failed write ends only radar_pictures::save, so the test reports it and goes on to the
    // remaining pictures.
    const auto save = [&](const QString& name) { radar_pictures::save(qml, name); };
    signIn();
    addItem(1, {{"level", "critical"}, {"kev", true}, {"last_change", "fix"}, {"fix", "Update to 2.4.1"},
                {"summary", "A crafted request can run code on the server."},
                {"affected", json::array({{{"asset_name", "web-1"}}, {{"asset_name", "web-2"}}})},
                {"cve_ids", json::array({"CVE-2026-1", "CVE-2026-2", "CVE-2026-3"})}});
    addItem(2, {{"level", "heads_up"}, {"unconfirmed", true}, {"unread", false}});
    addItem(3, {{"level", "important"}, {"summary", "Disable the legacy endpoint until patched."}});
    addItem(4, {{"level", "fyi"}, {"unread", false}});
    load(1200);
    // Keys reach the sheets only in the active window.
    qml.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(qml.window()));
    ASSERT_TRUE(waitUntil([&] { return rows() == 4; }));
    auto* pane = item("pane");
    for (const auto& [name, look] : radar_pictures::looks()) {
        pane->setProperty("look", look);
        // The pass before this one ended at 600, so every look has to widen the pane again first.
        qml.root()->setProperty("paneWidth", 1200);
        ASSERT_TRUE(waitUntil([&] { return shown("home-rail"); }));
        save("feed-wide-" + name);
        qml.root()->setProperty("paneWidth", 600);
        ASSERT_TRUE(waitUntil([&] { return shown("home-bottom-bar"); }));
        save("feed-narrow-" + name);

        // A swipe held half way, then let go back to rest.
        const QString card = "swipe-" + QString::fromStdString(ulidOf(3));
        ASSERT_TRUE(waitUntil([&] { return shown(card); }));
        QQuickItem* target = item(card);
        // Worked out once, before the drag: the moves below are offsets from this fixed point,
        // while the card itself moves.
        const QPoint start = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mousePress(qml.window(), Qt::LeftButton, {}, start);
        // Ten moves of 16 pixels leave the pointer 160 to the right of where it was pressed, with
        // the button still down for the picture.
        for (int step = 1; step <= 10; ++step) QTest::mouseMove(qml.window(), start + QPoint(16 * step, 0), 5);
        save("swipe-" + name);
        // Back to where it started before letting go, so nothing is acknowledged.
        for (int step = 9; step >= 0; --step) QTest::mouseMove(qml.window(), start + QPoint(16 * step, 0), 5);
        QTest::mouseRelease(qml.window(), Qt::LeftButton, {}, start, 200);
        // The card is looked up afresh on each poll and may be missing. Waiting for position 0
        // lets the next swipe start from rest.
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem* found = item(card);
            return found && found->property("swipe").value<QObject*>()->property("position").toDouble() == 0;
        }));

        swipe(ulidOf(4), -500);
        ASSERT_TRUE(waitUntil([&] { return shown("snooze-72"); }));
        save("snooze-sheet-" + name);
        QTest::keyClick(qml.window(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !shown("snooze-72"); }));

        // The fixed reply puts a four-digit count into the sheet, which the four items here could
        // not give.
        server.http().on("GET", "/api/v1/feed/mark-all-seen", Reply::json(200, {{"count", 1234}, {"needs_action", 12}}));
        QMetaObject::invokeMethod(paneModelPage(0), "markEverythingSeen");
        ASSERT_TRUE(waitUntil([&] { return shown("mark-all-confirm"); }));
        save("mark-all-sheet-" + name);
        QTest::keyClick(qml.window(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !shown("mark-all-sheet"); }));

        click("tab-resolved");
        ASSERT_TRUE(waitUntil([&] { return text("feed-empty-title") == "Nothing resolved yet"; }));
        save("empty-" + name);
        click("tab-needs-action");
        // All four rows must be back, which also shows that neither the swipes nor the sheets took
        // an item off the list.
        ASSERT_TRUE(waitUntil([&] { return rows() == 4; }));
    }

    // Offline last: the server stays silent from here on.
    server.http().on("GET", "/api/v1/feed", Reply::drop());
    // Each tab's page keeps its own status line; Needs action's is the one shown.
    auto* needsAction = paneModelPage(0);
    QMetaObject::invokeMethod(needsAction, "refresh");
    ASSERT_TRUE(waitUntil([&] { return needsAction->statusText().startsWith("Offline"); }))
        << needsAction->statusText().toStdString();
    for (const auto& [name, look] : radar_pictures::looks()) {
        pane->setProperty("look", look);
        save("offline-" + name);
    }
}

}  // namespace
