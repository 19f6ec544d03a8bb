// The advisory, digest and settings screens inside the radar pane, and the standalone
// root with its sign-in, no-access and what's-new pages, offscreen against the fake radar
// server over temporary stores. Any QML warning fails a test.
#include <algorithm>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "radar/app/auth_notifier.h"
#include "radar/app/radar_router.h"
#include "radar/embed/radar_embed_controller.h"
#include "radar/features/feed/feeds.h"
#include "radar/features/whats_new/whats_new.h"
#include "radar/qml/feed_page_model.h"
#include "radar_test_support.h"
#include "testkit/qml_harness.h"
#include "testkit/temp_dir.h"

using namespace radar;
using nlohmann::json;
using testkit::Reply;
using testkit::waitUntil;

namespace {

class QuietClient : public ApiClient {
public:
    using ApiClient::ApiClient;
    QCoro::Task<std::optional<StoredSession>> refreshSession() override { co_return std::nullopt; }
};

// Holds the server's answers until the test opens it (and opens itself when it goes).
class Gate {
public:
    ~Gate() { open(); }
    void open() {
        if (!_opened) _promise.set_value();
        _opened = true;
    }
    // A reply sent once the gate opens.
    std::function<Reply(const testkit::RecordedRequest&)> holding(Reply reply) {
        return [future = _future, reply](const testkit::RecordedRequest&) {
            future.wait_for(std::chrono::seconds(30));
            return reply;
        };
    }

private:
    std::promise<void> _promise;
    std::shared_future<void> _future = _promise.get_future().share();
    bool _opened = false;
};

const std::string kOne = "01HITEM0000000000000000001";
const std::string kTwo = "01HITEM0000000000000000002";

class RadarScreens : public ::testing::Test {
protected:
    RadarScreens() : prefs(dir.file("prefs.json")), tokens(std::make_shared<radar_test::MemoryTokenStore>()) {
        server.setAccount("sam@example.com", "pw", {{"ulid", "01HUSER0000000000000000000"}, {"name", "Sam Doe"},
                                                    {"username", "sam"}});
    }

    void signIn() { tokens->session = radar_test::sessionFrom(server.issueSession()); }

    // The pane inside the workspace, at `width` in a window of 1280 × 800.
    void loadEmbedded(int width = 1000) {
        controller = std::make_unique<RadarEmbedController>(
            [this] { return std::make_unique<QuietClient>(tokens, nullptr, server.baseUrl()); }, [] {}, [] {},
            prefs, tokens);
        load(controller.get(), nullptr, width);
    }

    // Radar as an app of its own: the same root over a container without embed config.
    void loadStandalone(int width = 1000) {
        RadarContainer::Overrides o;
        o.preferences = &prefs;
        o.tokenStore = tokens;
        o.baseUrl = server.baseUrl();
        o.linkOpener = [this](const std::string& uri) {
            opened.push_back(uri);
            return true;
        };
        standalone = std::make_unique<RadarContainer>(std::move(o));
        load(nullptr, standalone.get(), width);
    }

    RadarContainer& container() { return controller ? *controller->container() : *standalone; }

    void load(QObject* embedController, QObject* ownContainer, int width) {
        const QString path = dir.file("root.qml").c_str();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport Zavrik.Radar\n"
                   "Item {\n  property alias paneWidth: pane.width\n"
                   "  RadarEmbedded { id: pane; objectName: 'pane'; height: parent.height; focus: true;\n"
                   "    controller: radarController; container: radarContainer }\n}\n");
        file.close();
        qml.engine().addImportPath(QStringLiteral("qrc:/"));
        qml.setContextObject(QStringLiteral("radarController"), embedController);
        qml.setContextObject(QStringLiteral("radarContainer"), ownContainer);
        ASSERT_TRUE(qml.load(QUrl::fromLocalFile(path), {}, {1280, 800}));
        qml.root()->setProperty("paneWidth", width);
        qml.window()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(qml.window()));
    }

    QQuickItem* item(const QString& name) const { return qml.item(name); }
    // Shown: visible itself and every item above it.
    bool shown(const QString& name) const {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    QString text(const QString& name) const {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<absent>");
    }
    bool textIs(const QString& name, const QString& wanted) {
        return waitUntil([&] { return shown(name) && text(name) == wanted; });
    }
    void click(const QString& name) {
        ASSERT_TRUE(waitUntil([&] { return shown(name) && item(name)->isEnabled(); })) << name.toStdString();
        // Positioners place their children in the next layout pass, which a picture forces.
        (void)qml.window()->grabWindow();
        QQuickItem* target = item(name);
        // Rows further down a page are scrolled into view first.
        for (QQuickItem* up = target->parentItem(); up; up = up->parentItem()) {
            if (up->inherits("QQuickFlickable")) {
                const QPointF inList = target->mapToItem(up->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
                const double height = up->height();
                const double maxY = std::max(0.0, up->property("contentHeight").toDouble() - height);
                up->setProperty("contentY", std::clamp(inList.y() - height / 3, 0.0, maxY));
                break;
            }
        }
        (void)qml.window()->grabWindow();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centre.toPoint());
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(qml.window(), key, modifiers); }
    QString focusedName() const {
        QQuickItem* at = qml.window()->activeFocusItem();
        if (!at) return QStringLiteral("(nothing)");
        for (QQuickItem* up = at; up; up = up->parentItem()) {
            if (!up->objectName().isEmpty()) return up->objectName();
        }
        return QString::fromLatin1(at->metaObject()->className());
    }
    bool tabTo(const QString& name, int limit = 40) {
        for (int i = 0; i < limit && focusedName() != name; ++i) key(Qt::Key_Tab);
        return focusedName() == name;
    }
    bool noticeReads(const QString& wanted) {
        return waitUntil([&] { return shown("radar-notice") && text("radar-notice-text") == wanted; });
    }
    std::size_t requests(const std::string& method, const std::string& path) {
        return server.http().requests(method, "/api/v1" + path).size();
    }
    FeedPageModel* page(int list) const {
        QObject* model = item("pane")->property("model").value<QObject*>();
        FeedPageModel* found = nullptr;
        QMetaObject::invokeMethod(model, "feedPage", Q_RETURN_ARG(radar::FeedPageModel*, found), Q_ARG(int, list));
        return found;
    }
    void openItem(const std::string& ulid) {
        QObject* model = item("pane")->property("model").value<QObject*>();
        QMetaObject::invokeMethod(model, "openItem", Q_ARG(QString, QString::fromStdString(ulid)));
    }

    testkit::FakeRadarServer server;
    testkit::TempDir dir;
    platform::prefs::Prefs prefs;
    std::shared_ptr<radar_test::MemoryTokenStore> tokens;
    std::vector<std::string> opened;
    struct LetTheContainerGo {
        ~LetTheContainerGo() { testkit::drainEvents(); }
    } letTheContainerGo;
    std::unique_ptr<RadarContainer> standalone;
    std::unique_ptr<RadarEmbedController> controller;
    testkit::QmlHarness qml;
};

json fullItem(const std::string& ulid, json fields = json::object()) {
    json item = {{"ulid", ulid},
                 {"title", "OpenSSL heap overflow"},
                 {"summary", "A crafted certificate overflows a buffer."},
                 {"level", "critical"},
                 {"kev", true},
                 {"unread", false},
                 {"fix", "Upgrade openssl to 3.0.14"},
                 {"cve_ids", json::array({"CVE-2026-1111"})},
                 {"cvss", 9.8},
                 {"epss", 0.4213},
                 {"first_seen_at", "2026-03-01T08:00:00Z"},
                 {"affected", json::array({{{"asset_name", "web-1"}, {"component", "openssl"},
                                            {"installed_version", "3.0.11"}, {"fixed_version", "3.0.14"}},
                                           {{"asset_name", "db-1"}, {"component", "openssl"},
                                            {"installed_version", "1.1.1"}}})},
                 {"description", "The parser trusts a length field from the peer."},
                 {"aliases", json::array({"CVE-2026-1111", "GHSA-aaaa-bbbb"})},
                 {"references", json::array({"https://nvd.example.org/CVE-2026-1111", "search-ms:query=x"})},
                 {"sources", json::array({{{"name", "NVD"}, {"url", "https://nvd.example.org/x"},
                                           {"published_at", "2026-03-01T07:00:00Z"}}})},
                 {"news", json::array({{{"title", "Patch now"}, {"url", "https://news.example.com/1"},
                                        {"source", "The Wire"}}})},
                 {"ai", {{"what_happened", "A bug in certificate parsing."}, {"am_i_affected", "Yes, web-1."},
                         {"what_to_do", "Upgrade."}}}};
    for (auto& [key, value] : fields.items()) item[key] = value;
    return item;
}

// ---- advisory ----

TEST_F(RadarScreens, OpeningAnUnreadItemClearsItsDotEverywhereAndSendsOneSeen) {
    signIn();
    server.addItem(fullItem(kOne, {{"unread", true}}));
    server.addItem(fullItem(kTwo, {{"unread", false}, {"title", "Already read"}}));
    loadEmbedded(700);
    ASSERT_TRUE(waitUntil([&] { return page(0) && page(0)->items()->rowCount() == 2; }));
    auto unread = [&](const std::string& ulid) {
        const auto& items = page(0)->items()->items();
        for (const auto& row : items) {
            if (row.ulid == ulid) return row.unread;
        }
        return false;
    };
    ASSERT_TRUE(unread(kOne));

    openItem(kTwo);
    ASSERT_TRUE(textIs("detail-title", "Already read"));
    click("detail-back");
    ASSERT_TRUE(waitUntil([&] { return !shown("item-page"); }));

    openItem(kOne);
    ASSERT_TRUE(waitUntil([&] { return !unread(kOne); }));
    ASSERT_TRUE(waitUntil([&] { return requests("POST", "/items/" + kOne + "/seen") == 1; }));
    EXPECT_EQ(requests("POST", "/items/" + kTwo + "/seen"), 0u);
}

TEST_F(RadarScreens, TheFullAdvisoryShowsEveryBlock) {
    signIn();
    server.addItem(fullItem(kOne, {{"status", "snoozed"}, {"snoozed_until", "2026-03-09T10:00:00Z"}}));
    loadEmbedded(700);
    container().router().go("/item/" + kOne);
    ASSERT_TRUE(textIs("detail-title", "OpenSSL heap overflow"));
    EXPECT_FALSE(shown("detail-offline"));
    EXPECT_TRUE(text("detail-status").startsWith("Snoozed until ")) << text("detail-status").toStdString();
    EXPECT_TRUE(shown("detail-kev"));
    EXPECT_EQ(text("heading-in-plain-words"), "IN PLAIN WORDS");
    EXPECT_EQ(text("asset-0-subtitle"), QString::fromUtf8("openssl 3.0.11  \u2192  3.0.14"));
    EXPECT_EQ(text("asset-1-subtitle"), QString::fromUtf8("openssl 1.1.1  \u00b7  no fixed version yet"));
    // The alias equal to the CVE id is one chip.
    QStringList chips;
    for (int i = 0; item("score-" + QString::number(i)); ++i) {
        chips << item("score-" + QString::number(i))->childItems().at(0)->property("text").toString();
    }
    EXPECT_EQ(chips, (QStringList{"CVE-2026-1111", "GHSA-aaaa-bbbb", "CVSS 9.8", "EPSS 42.1%"}));
    EXPECT_EQ(text("reference-0-title"), "nvd.example.org");
    EXPECT_TRUE(text("detail-first-seen").startsWith("First seen ")) << text("detail-first-seen").toStdString();
    for (const char* key : {"detail-acknowledge", "detail-snooze", "detail-reopen"}) EXPECT_TRUE(shown(key)) << key;

    // Copy puts the fix on the clipboard.
    click("detail-copy");
    EXPECT_TRUE(noticeReads("Fix copied"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Upgrade openssl to 3.0.14");
}

TEST_F(RadarScreens, TheBarFollowsTheStatus) {
    signIn();
    struct Case {
        const char* status;
        std::vector<const char*> shownKeys;
    };
    const Case cases[] = {{"open", {"detail-acknowledge", "detail-snooze"}},
                          {"acknowledged", {"detail-snooze", "detail-reopen"}},
                          {"snoozed", {"detail-acknowledge", "detail-snooze", "detail-reopen"}},
                          {"resolved", {"detail-reopen"}}};
    int n = 10;
    for (const auto& c : cases) {
        const std::string ulid = "01HITEM00000000000000000" + std::to_string(n++);
        server.addItem(fullItem(ulid, {{"status", c.status}, {"title", c.status}}));
    }
    loadEmbedded(700);
    n = 10;
    for (const auto& c : cases) {
        container().router().go("/item/01HITEM00000000000000000" + std::to_string(n++));
        ASSERT_TRUE(textIs("detail-title", c.status));
        for (const char* key : {"detail-acknowledge", "detail-snooze", "detail-reopen"}) {
            const bool wanted = std::find_if(c.shownKeys.begin(), c.shownKeys.end(),
                                             [&](const char* k) { return std::string(k) == key; }) != c.shownKeys.end();
            EXPECT_EQ(shown(key), wanted) << c.status << " " << key;
        }
        container().router().pop();
        ASSERT_TRUE(waitUntil([&] { return !shown("item-page"); }));
    }
}

TEST_F(RadarScreens, AnAddressAloneShowsASpinnerThenTheErrorWithoutActions) {
    signIn();
    Gate gate;
    server.http().on("GET", "/api/v1/items/" + kOne, gate.holding(Reply::json(404, {{"message", "No such advisory."}})));
    loadEmbedded(700);
    container().router().go("/item/" + kOne);
    ASSERT_TRUE(waitUntil([&] { return shown("detail-spinner"); }));
    gate.open();
    ASSERT_TRUE(textIs("detail-error", "No such advisory."));
    EXPECT_FALSE(shown("detail-actions"));
    EXPECT_FALSE(shown("detail-list"));
}

TEST_F(RadarScreens, OfflineFromARowShowsTheRowTheLineAndTheBar) {
    signIn();
    server.addItem(fullItem(kOne, {{"status", "open"}}));
    loadEmbedded(700);
    ASSERT_TRUE(waitUntil([&] { return page(0) && page(0)->items()->rowCount() == 1; }));
    server.http().on("GET", "/api/v1/items/" + kOne, Reply::drop());
    openItem(kOne);
    ASSERT_TRUE(waitUntil([&] { return shown("detail-offline"); }));
    EXPECT_EQ(text("detail-offline"), "Offline: showing the saved summary.");
    EXPECT_EQ(text("detail-title"), "OpenSSL heap overflow");
    EXPECT_TRUE(shown("detail-acknowledge"));
    for (const char* block : {"detail-ai", "detail-description", "source-0", "news-0", "reference-0"}) {
        EXPECT_FALSE(shown(block)) << block;
    }

    // Acknowledging offline changes nothing and gives the buttons back.
    server.http().on("POST", "/api/v1/items/" + kOne + "/acknowledge", Reply::drop());
    click("detail-acknowledge");
    EXPECT_TRUE(noticeReads("You are offline. Nothing was changed."));
    ASSERT_TRUE(waitUntil([&] { return item("detail-acknowledge")->isEnabled(); }));
}

TEST_F(RadarScreens, KeyboardReachesLinksAndActionsOfTheAdvisory) {
    signIn();
    server.addItem(fullItem(kOne, {{"status", "open"}}));
    prefs.setString(kWhatsNewKey, kWhatsNewVersion);
    // Standalone, where the test can see which links were opened.
    loadStandalone(700);
    ASSERT_TRUE(waitUntil([&] { return shown("home-bottom-bar"); }));
    container().router().go("/item/" + kOne);
    ASSERT_TRUE(textIs("detail-title", "OpenSSL heap overflow"));
    ASSERT_TRUE(tabTo("source-0")) << focusedName().toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(tabTo("news-0")) << focusedName().toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(tabTo("reference-0")) << focusedName().toStdString();
    key(Qt::Key_Return);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://nvd.example.org/x", "https://news.example.com/1",
                                                "https://nvd.example.org/CVE-2026-1111"}));
    // The reference that is not a web link is listed, never opened, and Tab passes it by.
    EXPECT_FALSE(tabTo("reference-1", 30));
    ASSERT_TRUE(tabTo("detail-snooze")) << focusedName().toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown("snooze-72"); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("snooze-72"); }));
    EXPECT_EQ(requests("POST", "/items/" + kOne + "/snooze"), 0u);
    ASSERT_TRUE(tabTo("detail-acknowledge")) << focusedName().toStdString();
    key(Qt::Key_Return);
    EXPECT_TRUE(noticeReads("Acknowledged"));
    EXPECT_EQ(requests("POST", "/items/" + kOne + "/acknowledge"), 1u);
}

// ---- digest ----

TEST_F(RadarScreens, DigestPeriodsQuietStateNewsAndOfflineCopy) {
    signIn();
    server.http().on("GET", "/api/v1/digest", [](const testkit::RecordedRequest& request) {
        const std::string period = request.param("period").value_or("");
        if (period == "daily") {
            return Reply::json(200, {{"generated_at", "2026-03-05T09:00:00Z"},
                                     {"sections", json::array({{{"level", "critical"}, {"items", json::array()}}})},
                                     {"news", json::array()}});
        }
        return Reply::json(200, {{"generated_at", "2026-03-05T09:00:00Z"},
                                 {"sections", json::array()},
                                 {"news", json::array({{{"title", "Patch Tuesday"}, {"url", "https://n.example/1"},
                                                        {"source", "Wire"}}})}});
    });
    loadEmbedded(1000);
    click("tab-digest");
    ASSERT_TRUE(textIs("digest-quiet-title", "A quiet period"));
    EXPECT_TRUE(text("digest-generated").startsWith("Generated ")) << text("digest-generated").toStdString();

    click("period-weekly");
    ASSERT_TRUE(textIs("digest-news-0-title", "Patch Tuesday"));
    EXPECT_FALSE(shown("digest-quiet"));

    // Offline: the weekly copy was saved, the daily one too; drop the daily copy.
    prefs.remove("radar.cache.digest.daily");
    server.http().on("GET", "/api/v1/digest", Reply::drop());
    click("period-daily");
    ASSERT_TRUE(textIs("digest-error", QString::fromUtf8(kOfflineMessage)));
    click("period-weekly");
    ASSERT_TRUE(waitUntil([&] { return text("digest-generated").startsWith(QString::fromUtf8("Offline \u00b7 Generated ")); }))
        << text("digest-generated").toStdString();
    EXPECT_TRUE(shown("digest-news-0"));
}

// A refresh that fails while a digest or the settings are on screen says so beside what
// stays shown; F5 refreshes those pages as it does the lists.
TEST_F(RadarScreens, AFailedRefreshOverShownValuesIsVisible) {
    signIn();
    loadEmbedded(1000);
    click("tab-digest");
    ASSERT_TRUE(waitUntil([&] { return shown("digest-generated"); }));
    server.http().on("GET", "/api/v1/digest", Reply::json(500, {{"message", "The digest is down."}}));
    QTest::keyClick(qml.window(), Qt::Key_F5);
    ASSERT_TRUE(textIs("digest-error", "The digest is down."));
    EXPECT_TRUE(shown("digest-error"));
    EXPECT_TRUE(shown("digest-generated"));

    click("tab-settings");
    ASSERT_TRUE(waitUntil([&] { return shown("quiet-row"); }));
    EXPECT_FALSE(shown("settings-error"));
    server.http().on("GET", "/api/v1/settings", Reply::json(500, {{"message", "Settings are down."}}));
    QTest::keyClick(qml.window(), Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return shown("settings-error"); }));
    EXPECT_TRUE(shown("quiet-row"));
}

TEST_F(RadarScreens, ADigestRowOpensTheAdvisoryWithItsRowAsStandIn) {
    signIn();
    server.addItem(fullItem(kOne, {{"status", "open"}, {"affected", json::array({{{"asset_name", "web-1"}}, {{"asset_name", "web-1"}}})}}));
    loadEmbedded(1000);
    click("tab-digest");
    ASSERT_TRUE(textIs(QString::fromStdString("digest-row-" + kOne + "-subtitle"), "web-1"));
    click(QString::fromStdString("digest-row-" + kOne));
    ASSERT_TRUE(waitUntil([&] { return shown("item-page"); }));
    EXPECT_EQ(container().router().location(), "/item/" + kOne);
    ASSERT_TRUE(container().router().itemExtra());
    ASSERT_TRUE(textIs("detail-title", "OpenSSL heap overflow"));
}

// ---- settings ----

TEST_F(RadarScreens, QuietHoursLimitAndRefusedSave) {
    signIn();
    loadEmbedded(1000);
    click("tab-settings");
    ASSERT_TRUE(waitUntil([&] { return shown("quiet-toggle") && shown("cap-value"); }));
    EXPECT_FALSE(shown("quiet-from"));
    EXPECT_FALSE(shown("quiet-to"));
    EXPECT_TRUE(shown("timezone-row"));
    EXPECT_EQ(text("cap-value"), "10");

    click("quiet-toggle");
    ASSERT_TRUE(waitUntil([&] { return shown("quiet-from"); }));
    EXPECT_EQ(text("quiet-from-trailing"), "22:00");
    EXPECT_EQ(text("quiet-to-trailing"), "07:00");
    ASSERT_TRUE(waitUntil([&] { return server.settings()["quiet_end"] == "07:00"; }));
    EXPECT_EQ(server.settings()["quiet_start"], "22:00");

    // The picker: Escape saves nothing; OK saves the picked time.
    const std::size_t puts = requests("PUT", "/settings");
    click("quiet-to");
    ASSERT_TRUE(waitUntil([&] { return shown("timePicker.ok"); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("timePicker.ok"); }));
    EXPECT_EQ(requests("PUT", "/settings"), puts);
    click("quiet-to");
    ASSERT_TRUE(waitUntil([&] { return shown("timePicker.ok"); }));
    item("timePicker.hours")->setProperty("currentIndex", 6);
    item("timePicker.minutes")->setProperty("currentIndex", 5);
    click("timePicker.ok");
    ASSERT_TRUE(waitUntil([&] { return server.settings()["quiet_end"] == "06:05"; }));
    ASSERT_TRUE(textIs("quiet-to-trailing", "06:05"));
    ASSERT_TRUE(waitUntil([&] { return !shown("timePicker.ok"); }));

    click("quiet-toggle");
    ASSERT_TRUE(waitUntil([&] { return !shown("quiet-from"); }));
    ASSERT_TRUE(waitUntil([&] { return server.settings()["quiet_start"].is_null() && server.settings()["quiet_end"].is_null(); }));

    // Two quick taps end on the server's last answer.
    click("cap-plus");
    click("cap-plus");
    ASSERT_TRUE(waitUntil([&] { return server.settings()["daily_cap"] == 12; }));
    ASSERT_TRUE(textIs("cap-value", "12"));

    server.http().on("PUT", "/api/v1/settings", Reply::json(422, {{"message", "Limit is locked."}}));
    click("cap-minus");
    EXPECT_TRUE(noticeReads("Not saved. Limit is locked."));
    EXPECT_TRUE(textIs("cap-value", "12"));
}

TEST_F(RadarScreens, LimitsAtTheEdgesEnableOnlyTheWayBack) {
    signIn();
    struct Case {
        int cap;
        bool minus;
        bool plus;
    };
    const Case cases[] = {{1, false, true}, {100, true, false}, {99, true, true}, {150, true, false}};
    loadEmbedded(1000);
    for (const auto& c : cases) {
        server.http().on("GET", "/api/v1/settings",
                         Reply::json(200, {{"data", {{"quiet_start", nullptr}, {"quiet_end", nullptr},
                                                     {"timezone", "UTC"}, {"daily_cap", c.cap}}}}));
        click("tab-needs-action");
        click("tab-settings");
        ASSERT_TRUE(textIs("cap-value", QString::number(c.cap)));
        EXPECT_EQ(item("cap-minus")->isEnabled(), c.minus) << c.cap;
        EXPECT_EQ(item("cap-plus")->isEnabled(), c.plus) << c.cap;
    }
    click("cap-minus");
    ASSERT_TRUE(waitUntil([&] { return !server.http().requests("PUT", "/api/v1/settings").empty(); }));
    EXPECT_EQ(server.http().requests("PUT", "/api/v1/settings").back().json().value("daily_cap", 0), 149);
}

TEST_F(RadarScreens, SourcesAndTheEmbeddedAccount) {
    signIn();
    server.setSources(json::array({{{"name", "NVD"}, {"status", "ok"}},
                                   {{"name", "GHSA"}, {"status", "needs_key"}, {"last_run_at", "2026-03-05T08:00:00Z"},
                                    {"last_error", "No API key"}},
                                   {{"name", "Odd"}, {"status", "melted"}}}));
    loadEmbedded(1000);
    click("tab-settings");
    ASSERT_TRUE(textIs("source-row-0-subtitle", "Never run"));
    EXPECT_TRUE(text("source-row-1-subtitle").startsWith("Ran ")) << text("source-row-1-subtitle").toStdString();
    EXPECT_TRUE(text("source-row-1-subtitle").endsWith(QString::fromUtf8(" \u00b7 No API key")));
    EXPECT_EQ(text("source-row-1-trailing"), "Needs API key");
    EXPECT_EQ(text("source-row-2-trailing"), "Error");
    EXPECT_EQ(text("push-status"), "Alerts go to your phone (the Zavrik Radar app or ntfy), not to this PC.");
    EXPECT_FALSE(shown("sign-out"));
    EXPECT_EQ(text("account-user-title"), "Sam Doe");

    server.setSources(json::array());
    click("tab-needs-action");
    click("tab-settings");
    ASSERT_TRUE(waitUntil([&] { return shown("sources-empty"); }));
    EXPECT_EQ(text("sources-empty-title"), "No sources configured");
}

TEST_F(RadarScreens, StandaloneSettingsSignOutAsksFirstAndSpaceTogglesQuietHours) {
    signIn();
    prefs.setString(kWhatsNewKey, kWhatsNewVersion);
    loadStandalone(1000);
    click("tab-settings");
    ASSERT_TRUE(waitUntil([&] { return shown("sign-out"); }));
    EXPECT_EQ(text("push-status"), "Push alerts are not set up in this build. Critical alerts still reach you through "
                                   "the server's ntfy fallback if it is configured.");
    click("sign-out");
    ASSERT_TRUE(waitUntil([&] { return shown("sign-out-cancel"); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("sign-out-cancel"); }));
    click("sign-out");
    click("sign-out-cancel");
    ASSERT_TRUE(waitUntil([&] { return !shown("sign-out-cancel"); }));
    EXPECT_EQ(container().auth().status(), AuthStatus::signedIn);

    item("quiet-toggle")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return server.settings()["quiet_start"] == "22:00"; }));

    click("sign-out");
    click("sign-out-confirm");
    ASSERT_TRUE(waitUntil([&] { return shown("login-screen"); }));
    EXPECT_EQ(container().auth().status(), AuthStatus::signedOut);
}

// ---- standalone sign-in ----

TEST_F(RadarScreens, SignInMessagesAndNoAccess) {
    loadStandalone(1000);
    ASSERT_TRUE(waitUntil([&] { return shown("login-field"); }));
    EXPECT_EQ(text("forgot-line").left(34), "Forgot your password? Reset it at ");
    EXPECT_FALSE(text("forgot-line").contains("://"));

    click("sign-in");
    ASSERT_TRUE(textIs("auth-error", "Enter your email or username and your password."));
    EXPECT_EQ(requests("POST", "/auth/login"), 0u);

    item("login-field")->setProperty("text", "  sam@example.com ");
    item("password-field")->setProperty("text", "wrong");
    // Both fields still say what they hold once typed into.
    EXPECT_TRUE(shown("login-label"));
    EXPECT_EQ(text("login-label"), "Email or username");
    EXPECT_TRUE(shown("password-label"));
    EXPECT_EQ(text("password-label"), "Password");
    EXPECT_EQ(item("password-toggle-icon")->property("name").toString(), "eye");
    click("password-toggle");
    ASSERT_TRUE(waitUntil([&] { return item("password-toggle-icon")->property("name").toString() == "eye-slash"; }));
    EXPECT_TRUE(item("password-toggle-icon")->property("valid").toBool());
    click("password-toggle");
    click("sign-in");
    ASSERT_TRUE(textIs("auth-error", "Those details did not match a Zavrik ID account."));

    server.http().on("POST", "/api/v1/auth/login", Reply::drop());
    click("sign-in");
    ASSERT_TRUE(textIs("auth-error", "No connection. Try again when you are online."));

    server.http().on("POST", "/api/v1/auth/login",
                     Reply::json(400, {{"message", "Bad."}, {"errors", {{"login", {"Use your email."}}}}}));
    click("sign-in");
    ASSERT_TRUE(textIs("auth-error", "Use your email."));

    // Enter in the password field signs in; while it runs another Enter does nothing.
    Gate gate;
    server.http().on("POST", "/api/v1/auth/login",
                     gate.holding(Reply::json(403, {{"message", "No access."}, {"error", "no_access"}})));
    const std::size_t before = requests("POST", "/auth/login");
    item("password-field")->forceActiveFocus();
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !item("sign-in")->isEnabled() && shown("sign-in-busy"); }));
    key(Qt::Key_Return);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return shown("no-access-screen"); }));
    EXPECT_EQ(requests("POST", "/auth/login"), before + 1);
    const json sent = server.http().requests("POST", "/api/v1/auth/login").back().json();
    EXPECT_EQ(sent.value("login", ""), "sam@example.com");
    EXPECT_EQ(sent.value("password", ""), "wrong");
    EXPECT_EQ(text("auth-title"), "This app is for the Zavrik admin only.");

    click("use-another-account");
    ASSERT_TRUE(waitUntil([&] { return shown("login-field"); }));
    EXPECT_EQ(text("login-field"), "");
    EXPECT_EQ(text("password-field"), "");
    EXPECT_FALSE(shown("auth-error"));
}

TEST_F(RadarScreens, PasswordIsSentAsTypedAndTheFeedFollows) {
    server.setAccount("sam@example.com", " pw ", {{"ulid", "01HUSER0000000000000000000"}, {"name", "Sam"}});
    prefs.setString(kWhatsNewKey, kWhatsNewVersion);
    loadStandalone(1000);
    ASSERT_TRUE(waitUntil([&] { return shown("login-field"); }));
    item("login-field")->setProperty("text", "sam@example.com");
    item("password-field")->setProperty("text", " pw ");
    click("sign-in");
    ASSERT_TRUE(waitUntil([&] { return shown("home-rail"); }));
    EXPECT_FALSE(shown("login-screen"));
}

// ---- what's new ----

TEST_F(RadarScreens, WhatsNewGreetsOncePerVersion) {
    signIn();
    loadStandalone(1000);
    ASSERT_TRUE(textIs("whats-new-title", "Welcome to Radar"));
    EXPECT_TRUE(item("whats-new-point-6"));
    EXPECT_FALSE(item("whats-new-point-7"));
    EXPECT_EQ(prefs.getString(kWhatsNewKey), std::optional<std::string>("1.1.0"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("whats-new-ok"); }));
}

TEST_F(RadarScreens, WhatsNewForAReturningUserAndNeverEmbedded) {
    signIn();
    prefs.setString(kWhatsNewKey, "1.0.0");
    loadStandalone(1000);
    ASSERT_TRUE(textIs("whats-new-title", "What's new in Radar"));
    EXPECT_TRUE(item("whats-new-point-2"));
    EXPECT_FALSE(item("whats-new-point-3"));
    click("whats-new-ok");
    ASSERT_TRUE(waitUntil([&] { return !shown("whats-new-ok"); }));
    EXPECT_EQ(prefs.getString(kWhatsNewKey), std::optional<std::string>("1.1.0"));
}

TEST_F(RadarScreens, TheEmbeddedPaneNeverGreets) {
    signIn();
    loadEmbedded(1000);
    ASSERT_TRUE(waitUntil([&] { return shown("home-rail"); }));
    testkit::drainEvents();
    EXPECT_FALSE(shown("whats-new-ok"));
    EXPECT_FALSE(prefs.containsKey(kWhatsNewKey));
    EXPECT_FALSE(prefs.containsKey(std::string("radar.") + kWhatsNewKey));
}

// ---- pictures ----

// For a person to look at: a full and an offline advisory, the digest and its quiet state,
// settings embedded and standalone, sign-in with an error, no-access and both what's-new
// sheets, light and dark. Only when RADAR_SHOTS names a folder.
TEST_F(RadarScreens, SavesPicturesWhenAsked) {
    const char* folder = std::getenv("RADAR_SHOTS");
    if (!folder) GTEST_SKIP() << "set RADAR_SHOTS to a folder to save pictures";
    const QDir shots(QString::fromLocal8Bit(folder));
    ASSERT_TRUE(shots.exists());
    const auto save = [&](const QString& name) {
        QElapsedTimer clock;
        clock.start();
        waitUntil([&] { return clock.elapsed() > 400; }, std::chrono::seconds(2));
        ASSERT_TRUE(qml.savePng(shots.filePath(name + ".png"))) << name.toStdString();
    };
    const QVariantMap light{{"background", QColor(0xFA, 0xFA, 0xFC)}, {"surface", QColor(0xFF, 0xFF, 0xFF)},
                            {"foreground", QColor(0x1C, 0x1B, 0x22)}, {"primary", QColor(0x5B, 0x4B, 0xDB)},
                            {"onPrimary", QColor(0xFF, 0xFF, 0xFF)},  {"line", QColor(0xE3, 0xE1, 0xEA)},
                            {"dark", false}};
    const QVariantMap dark{{"background", QColor(0x14, 0x13, 0x1A)}, {"surface", QColor(0x1E, 0x1D, 0x26)},
                           {"foreground", QColor(0xEC, 0xEB, 0xF2)}, {"primary", QColor(0xA9, 0x9C, 0xFF)},
                           {"onPrimary", QColor(0x1C, 0x1B, 0x22)},  {"line", QColor(0x34, 0x32, 0x40)},
                           {"dark", true}};
    const auto looks = {std::pair{QStringLiteral("light"), light}, std::pair{QStringLiteral("dark"), dark}};

    signIn();
    server.addItem(fullItem(kOne, {{"status", "open"}, {"unread", false}}));
    server.addItem(fullItem(kTwo, {{"status", "acknowledged"}, {"title", "Kernel privilege escalation"},
                                   {"level", "heads_up"}}));
    server.setSources(json::array({{{"name", "NVD"}, {"status", "ok"}, {"last_run_at", "2026-03-05T08:00:00Z"}},
                                   {{"name", "GHSA"}, {"status", "needs_key"}},
                                   {{"name", "OSV"}, {"status", "error"}, {"last_run_at", "2026-03-05T08:00:00Z"},
                                    {"last_error", "HTTP 503 from the feed"}}}));
    loadEmbedded(700);
    // The acknowledged one is under Watching.
    ASSERT_TRUE(waitUntil([&] { return page(0) && page(0)->items()->rowCount() == 1; }));
    auto* pane = item("pane");
    for (const auto& [name, look] : looks) {
        pane->setProperty("look", look);
        save("feed-" + name);
        click("tab-resolved");
        ASSERT_TRUE(waitUntil([&] { return shown("feed-empty"); }));
        save("feed-empty-" + name);
        click("tab-needs-action");
        container().router().go("/item/" + kOne);
        ASSERT_TRUE(textIs("detail-title", "OpenSSL heap overflow"));
        save("detail-" + name);
        container().router().pop();
        ASSERT_TRUE(waitUntil([&] { return !shown("item-page"); }));

        click("tab-digest");
        ASSERT_TRUE(waitUntil([&] { return shown("digest-generated"); }));
        save("digest-" + name);
        click("tab-settings");
        ASSERT_TRUE(waitUntil([&] { return shown("source-row-2"); }));
        save("settings-embedded-" + name);
        click("tab-needs-action");
    }
    server.http().on("GET", "/api/v1/items/" + kOne, Reply::drop());
    server.http().on("GET", "/api/v1/digest",
                     Reply::json(200, {{"generated_at", "2026-03-05T09:00:00Z"}, {"sections", json::array()},
                                       {"news", json::array()}}));
    for (const auto& [name, look] : looks) {
        pane->setProperty("look", look);
        openItem(kOne);
        ASSERT_TRUE(waitUntil([&] { return shown("detail-offline"); }));
        save("detail-offline-" + name);
        container().router().pop();
        ASSERT_TRUE(waitUntil([&] { return !shown("item-page"); }));
        click("tab-digest");
        ASSERT_TRUE(waitUntil([&] { return shown("digest-quiet"); }));
        save("digest-quiet-" + name);
        click("tab-needs-action");
    }
}

TEST_F(RadarScreens, SavesStandalonePicturesWhenAsked) {
    const char* folder = std::getenv("RADAR_SHOTS");
    if (!folder) GTEST_SKIP() << "set RADAR_SHOTS to a folder to save pictures";
    const QDir shots(QString::fromLocal8Bit(folder));
    ASSERT_TRUE(shots.exists());
    const auto save = [&](const QString& name) {
        QElapsedTimer clock;
        clock.start();
        waitUntil([&] { return clock.elapsed() > 400; }, std::chrono::seconds(2));
        ASSERT_TRUE(qml.savePng(shots.filePath(name + ".png"))) << name.toStdString();
    };
    loadStandalone(1000);
    auto* pane = item("pane");
    const QVariantMap light{{"dark", false}};
    const QVariantMap dark{{"background", QColor(0x14, 0x13, 0x1A)}, {"surface", QColor(0x1E, 0x1D, 0x26)},
                           {"foreground", QColor(0xEC, 0xEB, 0xF2)}, {"primary", QColor(0xA9, 0x9C, 0xFF)},
                           {"onPrimary", QColor(0x1C, 0x1B, 0x22)},  {"line", QColor(0x34, 0x32, 0x40)},
                           {"dark", true}};
    ASSERT_TRUE(waitUntil([&] { return shown("login-field"); }));
    item("login-field")->setProperty("text", "sam@example.com");
    item("password-field")->setProperty("text", "wrong");
    click("sign-in");
    ASSERT_TRUE(waitUntil([&] { return shown("auth-error"); }));
    save("login-error-light");
    pane->setProperty("look", dark);
    save("login-error-dark");

    server.setAccess(false);
    item("password-field")->setProperty("text", "pw");
    click("sign-in");
    ASSERT_TRUE(waitUntil([&] { return shown("no-access-screen"); }));
    save("no-access-dark");
    pane->setProperty("look", light);
    save("no-access-light");
    click("use-another-account");
    ASSERT_TRUE(waitUntil([&] { return shown("login-field"); }));

    server.setAccess(true);
    item("login-field")->setProperty("text", "sam@example.com");
    item("password-field")->setProperty("text", "pw");
    click("sign-in");
    ASSERT_TRUE(textIs("whats-new-title", "Welcome to Radar"));
    save("whats-new-welcome-light");
    pane->setProperty("look", dark);
    save("whats-new-welcome-dark");
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("whats-new-ok"); }));
    click("tab-settings");
    ASSERT_TRUE(waitUntil([&] { return shown("sign-out"); }));
    save("settings-standalone-dark");
    pane->setProperty("look", light);
    save("settings-standalone-light");
}

TEST_F(RadarScreens, SavesReturningWhatsNewPicturesWhenAsked) {
    const char* folder = std::getenv("RADAR_SHOTS");
    if (!folder) GTEST_SKIP() << "set RADAR_SHOTS to a folder to save pictures";
    const QDir shots(QString::fromLocal8Bit(folder));
    signIn();
    prefs.setString(kWhatsNewKey, "1.0.0");
    loadStandalone(1000);
    ASSERT_TRUE(textIs("whats-new-title", "What's new in Radar"));
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() > 400; }, std::chrono::seconds(2));
    ASSERT_TRUE(qml.savePng(shots.filePath("whats-new-returning-light.png")));
    item("pane")->setProperty("look", QVariantMap{{"background", QColor(0x14, 0x13, 0x1A)},
                                                  {"surface", QColor(0x1E, 0x1D, 0x26)},
                                                  {"foreground", QColor(0xEC, 0xEB, 0xF2)},
                                                  {"primary", QColor(0xA9, 0x9C, 0xFF)},
                                                  {"onPrimary", QColor(0x1C, 0x1B, 0x22)},
                                                  {"line", QColor(0x34, 0x32, 0x40)},
                                                  {"dark", true}});
    clock.restart();
    waitUntil([&] { return clock.elapsed() > 400; }, std::chrono::seconds(2));
    ASSERT_TRUE(qml.savePng(shots.filePath("whats-new-returning-dark.png")));
}

}  // namespace
