// The standalone sign-in and account creation screens against the fake budget server,
// driven through their controls. Any QML warning fails a test.
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QFile>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "budget/app/env.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/snack_host.h"
#include "budget/tests/budget_app_support.h"
#include "testkit/qml_harness.h"
#include "testkit/run_task.h"

namespace {

using testkit::runTask;
using testkit::waitUntil;

// Each test builds its own standalone app: load() wires server, scope, model and QML together,
// then type() and click() work the controls by object name and text() and shown() read the result.
// The helpers that use ASSERT_ macros return void because those macros need it; a failed one ends
// only the helper.
class BudgetSignIn : public ::testing::Test, public budgettest::ScopeFixture {
protected:
    void load() {
        budget::Scope::Options o = options();
        o.launchLink = [this](const std::string& link) {
            opened.push_back(link);
            return true;
        };
        scope = std::make_unique<budget::Scope>(overrides(false), o);
        // Restoring runs to its end before the model gets the scope, so the QML loads with the
        // session already decided.
        runTask(scope->auth().restore());
        app.setScope(scope.get());
        const QString path = QString::fromStdString(dir.file("standalone.qml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport Zavrik.Budget\n"
                   "Item {\n  BudgetTheme { id: look; themeMode: 1 }\n"
                   "  BudgetApp { anchors.fill: parent; focus: true; app: budgetApp; theme: look; snackHost: snacks }\n}\n");
        file.close();
        qml.engine().addImportPath(QStringLiteral("qrc:/"));
        // Both names must match those in the QML text above and be set before load(), since its
        // bindings look them up while the items are created.
        qml.setContextObject(QStringLiteral("budgetApp"), &app);
        qml.setContextObject(QStringLiteral("snacks"), &snacks);
        ASSERT_TRUE(qml.load(QUrl::fromLocalFile(path), {}, {700, 900}));
    }

    QQuickItem* shownItem(const QString& name) const {
        return qml.shownItem(name);
    }
    bool shown(const QString& name) const { return shownItem(name) != nullptr; }
    // The "<absent>" marker tells a missing item from one with empty text, and lets a waitUntil
    // condition keep polling until the item appears.
    QString text(const QString& name) const {
        QQuickItem* found = shownItem(name);
        return found ? found->property("text").toString() : QStringLiteral("<absent>");
    }
    // Sets the property instead of sending keys, so no focus is needed and the new value replaces
    // the old one whole.
    void type(const QString& name, const QString& value) {
        ASSERT_TRUE(waitUntil([&] { return shown(name); })) << name.toStdString();
        shownItem(name)->setProperty("text", value);
    }
    // The mouse event needs window coordinates, so the item's own centre is mapped to the scene: a
    // 100 by 40 item at (300, 500) is clicked at (350, 520).
    void click(const QString& name) {
        ASSERT_TRUE(waitUntil([&] { return shown(name); })) << name.toStdString();
        QQuickItem* target = shownItem(name);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centre.toPoint());
    }
    // Takes the path without its prefix: "/auth/login" counts the POST requests to exactly
    // "/api/v1/auth/login", each adding 1.
    std::size_t posts(const std::string& path) {
        std::size_t n = 0;
        for (const auto& r : server.requests()) n += r.method == "POST" && r.path == "/api/v1" + path;
        return n;
    }

    // Members are destroyed in reverse order: the QML goes before the objects it is bound to, the
    // model before the scope it points to, and this list last, as the scope's link callback writes
    // to it.
    std::vector<std::string> opened;  // links handed to the browser
    std::unique_ptr<budget::Scope> scope;
    budget::BudgetAppModel app;
    budget::SnackHost snacks;
    testkit::QmlHarness qml;
};

TEST_F(BudgetSignIn, SignInChecksLocallyShowsTheRefusalAndLeavesForTheDashboard) {
    load();
    ASSERT_TRUE(waitUntil([&] { return shown("login"); }));
    EXPECT_EQ(app.location(), "/login");

    // Spaces only count as no identifier; nothing is sent.
    type("login-id", "   ");
    type("login-password", "secret");
    click("login-submit");
    // Read without waiting, so the local check must set its message during the click itself.
    EXPECT_EQ(text("auth-error"), "\u26A0 Enter your email or username and your password.");
    EXPECT_EQ(posts("/auth/login"), 0u);

    // The spaces around the name stay for the successful attempt below too, so they must not stop
    // a sign-in.
    type("login-id", " anna ");
    type("login-password", "wrong");
    click("login-submit");
    // The answer arrives later, so the test waits for words found only in the refusal, not in the
    // local message.
    ASSERT_TRUE(waitUntil([&] { return text("auth-error").contains("did not match"); }));
    EXPECT_EQ(text("auth-error"), "\u26A0 Those details did not match a Zavrik ID account.");

    type("login-password", "secret");
    click("login-submit");
    ASSERT_TRUE(waitUntil([&] { return app.location() == "/dashboard"; }));
    EXPECT_TRUE(waitUntil([&] { return shown("dashboard"); }));
}

TEST_F(BudgetSignIn, RegisterShowsLocalAndServerFieldErrorsAndA201LandsOnSignIn) {
    load();
    click("login-to-register");
    ASSERT_TRUE(waitUntil([&] { return shown("register"); }));
    EXPECT_EQ(app.location(), "/register");

    // Every local problem at once, each under its field, and no request.
    type("register-name", "  ");
    // Three characters with the space but two without it, so the note below holds only if the
    // length is taken after trimming.
    type("register-username", "ab ");
    type("register-email", "nobody");
    type("register-password", "1234567");
    click("register-submit");
    EXPECT_EQ(text("register-name-note"), "Enter your name.");
    EXPECT_EQ(text("register-username-note"), "At least 3 characters.");
    EXPECT_EQ(text("register-email-note"), "Enter a valid email.");
    EXPECT_EQ(text("register-password-note"), "At least 8 characters.");
    EXPECT_EQ(posts("/auth/register"), 0u);

    // The server's 422: the taken email under its field.
    type("register-name", "Anna Two");
    type("register-username", "anna2");
    type("register-email", "anna@example.com");
    // Exactly eight characters, the shortest accepted; the seven above fall one short.
    type("register-password", "12345678");
    click("register-submit");
    ASSERT_TRUE(waitUntil([&] { return text("register-email-note") == "The email has already been taken."; }));
    // Without the full stop this is the field's standing hint, not the error seen earlier, so the
    // old error is gone.
    EXPECT_EQ(text("register-password-note"), "At least 8 characters");
    EXPECT_FALSE(shown("auth-error"));

    // Created without tokens: the message as a snack, then the sign-in page.
    server.scriptOnce("POST", "/auth/register", testkit::Reply::json(201, {{"message", "Check your inbox first."}}));
    // Only the email changes; the other fields must have kept their values through the 422.
    type("register-email", "anna2@example.com");
    click("register-submit");
    ASSERT_TRUE(waitUntil([&] { return app.location() == "/login"; }));
    EXPECT_TRUE(snacks.showing());
    EXPECT_EQ(snacks.text(), "Check your inbox first.");
}

TEST_F(BudgetSignIn, BothFormsOpenThePrivacyPageSayWhereToResetAndShowTheirRing) {
    load();
    ASSERT_TRUE(waitUntil([&] { return shown("login"); }));
    // The identity site by its host name alone (the addresses are build settings).
    const std::string host = budget::Env::identityHost();
    // With an empty host the next comparison could still pass on a note that names no site.
    EXPECT_FALSE(host.empty());
    EXPECT_EQ(text("login-reset-note").toStdString(), "Forgot your password? Reset it at " + host);
    click("auth-privacy");
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0], budget::Env::siteUrl("/privacy"));

    click("login-to-register");
    ASSERT_TRUE(waitUntil([&] { return shown("register"); }));
    click("auth-privacy");
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened[1], opened[0]);

    // A creation the server has not answered yet: the button waits with its ring.
    testkit::Reply hang;
    // An answer that never comes keeps the busy state in place for as long as the checks below
    // need it.
    hang.mode = testkit::Reply::Mode::Hang;
    server.scriptOnce("POST", "/auth/register", hang);
    type("register-name", "Anna Two");
    type("register-username", "anna2");
    type("register-email", "anna2@example.com");
    type("register-password", "12345678");
    // Checked before the click, so that the ring seen afterwards is known to come from the
    // submission.
    EXPECT_FALSE(shown("register-busy"));
    click("register-submit");
    ASSERT_TRUE(waitUntil([&] { return shown("register-busy"); }));
    // The button must stay visible while disabled, as shownItem() gives null for a hidden one.
    EXPECT_FALSE(shownItem("register-submit")->isEnabled());
}

}  // namespace
