/*
 * Runs the Radar pane in a real window against a fake server, either driven by an embed controller
 * or over a container of its own. Both kinds of load share one server, one preferences file and
 * one token store, and both end in the same small QML root. A test puts a session in the store if
 * it needs one, loads a pane, then finds items by object name, waits for them, clicks, types and
 * counts the requests that reached the server. The helpers that look at the screen need a loaded
 * root. Held replies let a test look at the screen while an answer is still outstanding.
 */
#pragma once
// Radar's advisory, digest, settings and sign-in screens in the pane and alone; shared by
// their tests and their pictures.

#include <algorithm>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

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

// Holds the server's answers until the test opens it (and opens itself when it goes).
class Gate {
public:
    ~Gate() { open(); }
    void open() {
        // A promise takes its value once and a second set_value() throws, so the flag lets a test
        // open the gate and the destructor call this again.
        if (!_opened) _promise.set_value();
        _opened = true;
    }
    // A reply sent once the gate opens.
    std::function<Reply(const testkit::RecordedRequest&)> holding(Reply reply) {
        // The handler owns copies of the shared future and the reply, so it holds no reference to
        // the gate. Once the gate is open, later requests pass without waiting.
        return [future = _future, reply](const testkit::RecordedRequest&) {
            // The result is ignored: after 30 seconds the reply goes out even if the gate is still
            // closed, so a forgotten gate delays a test but cannot hang it.
            future.wait_for(std::chrono::seconds(30));
            return reply;
        };
    }

private:
    std::promise<void> _promise;
    // Must stay below _promise, which its initializer uses. It is shared because several handlers
    // may wait on the same opening.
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

    // Puts a server-issued session straight into the token store, skipping the sign-in form.
    // Called before a load, it is already there when the container is built.
    void signIn() { tokens->session = radar_test::sessionFrom(server.issueSession()); }

    // The pane inside the workspace, at `width` in a window of 1280 × 800.
    void loadEmbedded(int width = 1000) {
        // The client factory captures the fixture and reads the server's address when it is
        // called, so the server has to outlive the controller.
        controller = std::make_unique<RadarEmbedController>(
            [this] { return std::make_unique<radar_test::NoRefreshClient>(tokens, nullptr, server.baseUrl()); }, [] {}, [] {},
            prefs, tokens);
        load(controller.get(), nullptr, width);
    }

    // Radar as an app of its own: the same root over a container without embed config.
    void loadStandalone(int width = 1000) {
        RadarContainer::Overrides o;
        o.preferences = &prefs;
        o.tokenStore = tokens;
        o.baseUrl = server.baseUrl();
        // Links are recorded in `opened` and reported as handled, so a test can check the address
        // without starting a browser.
        o.linkOpener = [this](const std::string& uri) {
            opened.push_back(uri);
            return true;
        };
        standalone = std::make_unique<RadarContainer>(std::move(o));
        load(nullptr, standalone.get(), width);
    }

    // The controller's container wins if there is one. One of the two loads must have run, or this
    // dereferences null.
    RadarContainer& container() { return controller ? *controller->container() : *standalone; }

    // The ASSERT macros return from this function only, so a test carries on after a failed load
    // unless it checks for the failure itself.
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
        // Both names are set before loading because the root's bindings read them as it is
        // created. The one not in use is null.
        qml.setContextObject(QStringLiteral("radarController"), embedController);
        qml.setContextObject(QStringLiteral("radarContainer"), ownContainer);
        ASSERT_TRUE(qml.load(QUrl::fromLocalFile(path), {}, {1280, 800}));
        qml.root()->setProperty("paneWidth", width);
        // Key presses and active focus depend on an active window, so loading waits for that.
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
        // The marker keeps a missing item distinct from one whose text is empty.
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
            // The nearest flickable ancestor is matched by class name, which also catches derived
            // types such as ListView. Outer ones are left alone.
            if (up->inherits("QQuickFlickable")) {
                // A position relative to the content item does not depend on how far the list is
                // scrolled already.
                const QPointF inList = target->mapToItem(up->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
                const double height = up->height();
                const double maxY = std::max(0.0, up->property("contentHeight").toDouble() - height);
                // Puts the target a third of the way down the view, within the scroll range. With
                // height 600 and content 2000, maxY is 1400: a row at 900 scrolls to 700, one at
                // 1900 stops at 1400 and one at 100 stays at 0. Content shorter than the view
                // gives maxY 0, which keeps the clamp bounds in order.
                up->setProperty("contentY", std::clamp(inList.y() - height / 3, 0.0, maxY));
                break;
            }
        }
        (void)qml.window()->grabWindow();
        // Worked out only after scrolling and the second grab, since both can move the item.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centre.toPoint());
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(qml.window(), key, modifiers); }
    QString focusedName() const {
        QQuickItem* at = qml.window()->activeFocusItem();
        if (!at) return QStringLiteral("(nothing)");
        // Focus often sits on an unnamed inner item, so the nearest named ancestor answers for it;
        // the class name is the last resort.
        for (QQuickItem* up = at; up; up = up->parentItem()) {
            if (!up->objectName().isEmpty()) return up->objectName();
        }
        return QString::fromLatin1(at->metaObject()->className());
    }
    bool tabTo(const QString& name, int limit = 40) {
        // Focus is checked before each press, so no key is sent if the item already has it. The
        // limit ends the search when Tab never reaches the name.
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
        // The model is known here only as a QObject, so the call goes by method name. If it fails,
        // `found` stays null.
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
    // Members are destroyed in reverse order, so this runs after the QML, controller and container
    // are gone, and drains events while the token store, preferences, directory and server still
    // exist. Moving it changes that order.
    struct LetTheContainerGo {
        ~LetTheContainerGo() { testkit::drainEvents(); }
    } letTheContainerGo;
    std::unique_ptr<RadarContainer> standalone;
    std::unique_ptr<RadarEmbedController> controller;
    // Last, so it is destroyed first: the QML goes before the controller and container its
    // bindings refer to.
    testkit::QmlHarness qml;
};

json fullItem(const std::string& ulid, json fields = json::object()) {
    // The second asset has no fixed_version and the second reference is not a web address, so one
    // item covers those cases too.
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
    // Each given field replaces the default whole, without merging: passing "ai" with one entry
    // drops the other two. Unknown keys are added, and a null value is stored as null and does not
    // remove the key.
    for (auto& [key, value] : fields.items()) item[key] = value;
    return item;
}

}  // namespace
