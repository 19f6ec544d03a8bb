// The Radar section of the workspace window: the real root view over a real hub whose
// radar origin serves both the radar sign-in and the feed. Any QML warning fails a test.
#include <string>

#include <QtCore/QPointer>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/src/ui/qml/shell_model.h"
#include "hub/tests/workspace_fixture.h"
#include "radar/embed/radar_embed_controller.h"
#include "testkit/fake_radar_server.h"

namespace {

using hub::HubApp;
using workspace_test::WorkspaceFixture;

class RadarSection : public WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        radarAccounts.addAccount(ana);
        radar.setTokenCheck([this](const std::string& token) { return radarAccounts.acceptsAccessToken(token); });
        useOrigin(HubApp::radar, radarAccounts.origin());
    }

    hub::ShellModel* shell() const { return object<hub::ShellModel>(QStringLiteral("shell.model")); }
    QString section() const { return shell() ? shell()->sectionName() : QStringLiteral("(no shell)"); }

    void addItem(const std::string& ulid, const std::string& title) {
        radar.addItem({{"ulid", ulid}, {"title", title}});
    }

    testkit::FakeRadarServer radar;
    // The radar sign-in on the feed's origin, as the radar server serves both.
    testkit::FakeAccountServer radarAccounts{"radar", radar.http()};
};

TEST_F(RadarSection, ShowsTheRadarFeedInsideTheFrameAndKeepsItsControllerAcrossVisits) {
    addItem("01HITEM0000000000000000001", "OpenSSL fixes a heap overflow");
    addItem("01HITEM0000000000000000002", "Kernel patch for a privilege escalation");
    showWindow();
    signInThroughPage();
    auto* controller = hub->radarEmbed();
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(controller->attached());

    ctrl(Qt::Key_4);
    ASSERT_EQ(section(), "radar");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("swipe-01HITEM0000000000000000002"); }));
    EXPECT_TRUE(shown("radar-pane"));
    EXPECT_FALSE(shown("radar-unavailable"));
    EXPECT_TRUE(controller->attached());
    EXPECT_TRUE(shown("swipe-01HITEM0000000000000000001"));
    EXPECT_EQ(textOf("feed-title"), "Needs action");
    // Radar's surface is the workspace's opaque one: its sheets lie over a dimmed window.
    const auto* card = item("swipe-01HITEM0000000000000000001")->property("contentItem").value<QObject*>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->property("color").value<QColor>().alpha(), 255);
    // The pane fills the frame below its header, which is wide enough for the rail.
    EXPECT_TRUE(shown("home-rail"));
    EXPECT_FALSE(shown("home-bottom-bar"));
    const QRectF pane = rectIn("radar-pane", "frame");
    EXPECT_EQ(pane.width(), item("frame")->width());
    EXPECT_EQ(pane.bottom(), item("frame")->height());
    EXPECT_GT(pane.top(), 0);

    // Leaving removes the pane; coming back shows the same controller's feed again.
    ctrl(Qt::Key_0);
    ASSERT_EQ(section(), "home");
    EXPECT_EQ(find("radar-pane"), nullptr);
    EXPECT_FALSE(controller->attached());
    ctrl(Qt::Key_4);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("swipe-01HITEM0000000000000000001"); }));
    EXPECT_EQ(hub->radarEmbed(), controller);
    EXPECT_TRUE(controller->attached());
}

TEST_F(RadarSection, RadarLosingAccessWhileShownFallsBackToHomeAndReleasesThePane) {
    showWindow();
    signInThroughPage();
    QPointer<radar::RadarEmbedController> controller(hub->radarEmbed());
    ASSERT_TRUE(controller);
    ctrl(Qt::Key_4);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("feed-empty-title"); }));
    EXPECT_EQ(textOf("feed-empty-title"), "All clear");

    // The next call finds the account without access: Radar leaves the workspace.
    radar.setAccess(false);
    QTest::keyClick(window(), Qt::Key_F5);
    ASSERT_TRUE(testkit::waitUntil([&] { return section() == "home"; }));
    EXPECT_EQ(find("radar-pane"), nullptr);
    EXPECT_EQ(hub->radarEmbed(), nullptr);
    EXPECT_FALSE(shown("home.open.radar"));
    // The pane's removal finished the controller's deferred disposal.
    ASSERT_TRUE(testkit::waitUntil([&] { return controller.isNull(); }));
}

}  // namespace
