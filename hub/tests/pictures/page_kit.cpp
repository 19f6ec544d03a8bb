// Pictures of the page kit's gallery, light and dark.
#include <QtCore/QDir>

#include "hub/tests/page_kit_fixture.h"
#include "testkit/pictures.h"

namespace {

// The gallery with the side sheet, a notice and the text dialog open. Under xvfb-run with
// QT_QPA_PLATFORM=xcb they show what the OpenGL renderer draws; offscreen uses the software
// renderer, which leaves out shaders and misplaces Material's hover highlight.
TEST_F(KitGallery, SavesPictures) {
    const QDir dir = testkit::pictureDir();
    host->setProperty("sheetDuration", 250);
    for (const auto mode : {ThemeMode::light, ThemeMode::dark}) {
        theme->setMode(mode);
        const QString name = mode == ThemeMode::light ? "light" : "dark";
        testkit::drainEvents();
        ASSERT_TRUE(qml.savePng(dir.filePath("kit-" + name + ".png")));

        hub::toast(gallery, "Budget is connected again.");
        auto sheet = hub::showSheet(gallery, "New expense", sheetBody());
        QElapsedTimer clock;
        clock.start();
        testkit::waitUntil([&] { return clock.elapsed() > 400; }, 2s);
        ASSERT_TRUE(qml.savePng(dir.filePath("kit-sheet-" + name + ".png")));
        auto ask = hub::askText(gallery, "Add", "New list", "Name", "Groceries");
        clock.restart();
        testkit::waitUntil([&] { return clock.elapsed() > 300; }, 2s);
        ASSERT_TRUE(qml.savePng(dir.filePath("kit-ask-" + name + ".png")));
        // Clicks, not Escape: a window under xvfb without a window manager is not active.
        click("ask.cancel");
        EXPECT_EQ(testkit::runTask(std::move(ask), 2s), std::nullopt);
        // The dialog's barrier takes clicks until it has faded out.
        ASSERT_TRUE(testkit::waitUntil([&] { return !item("ask.field")->isVisible(); }, 2s));
        click("sheet.close");
        EXPECT_EQ(testkit::runTask(std::move(sheet), 2s), std::nullopt);
        host->hideToast();
        clock.restart();
        testkit::waitUntil([&] { return clock.elapsed() > 400; }, 2s);
    }
}

}  // namespace
