/*
 * Gives the tests a login, a right and a wrong password to type, and a fixture that compares the
 * page with the login requests recorded by the fake servers. The shell model is looked up at each
 * call, so section() follows the shell through a sign-out and a new sign-in.
 */
#pragma once
// The workspace window from its sign-in page on; shared by its tests and its pictures.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtQml/QQmlComponent>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/src/ui/qml/home_model.h"
#include "hub/src/ui/qml/password_prompt.h"
#include "hub/src/ui/qml/shell_model.h"
#include "hub/src/ui/qml/sign_in_model.h"
#include "hub/src/ui/qml/theme_fade.h"
#include "hub/src/ui/qml/update_pill_model.h"
#include "hub/tests/workspace_fixture.h"
#include "testkit/fake_update_site.h"
#include "testkit/temp_dir.h"

namespace {

using hub::AppAuthState;
using hub::HubApp;
using session_test::Endpoint;
using workspace_test::WorkspaceFixture;
using namespace std::chrono_literals;

const QString kLogin = QStringLiteral("ana.lima@example.com");
const QString kPasswordText = QString::fromStdString(session_test::kPassword);
const QString kWrongPassword = QString::fromStdString(session_test::kWrongPassword);

class WorkspaceWindow : public WorkspaceFixture {
protected:
    hub::ShellModel* shell() const { return object<hub::ShellModel>(QStringLiteral("shell.model")); }
    // Without a shell, as on the sign-in page, a failed comparison prints this text instead of
    // crashing.
    QString section() const { return shell() ? shell()->sectionName() : QStringLiteral("(no shell)"); }

    std::size_t logins() {
        std::size_t n = 0;
        for (HubApp app : hub::kHubApps) n += server(app).requests(Endpoint::login).size();
        return n;
    }
    // The default tells a request without a password field from one whose password is empty.
    static std::string sentPassword(const testkit::RecordedRequest& request) {
        return nlohmann::json::parse(request.body).value("password", std::string("(none)"));
    }
};

}  // namespace
