// Signs the demo account in once against fake account servers, so that the next start of
// the workspace over DIR finds a stored user and opens on Home. The vault is sealed as the
// workspace seals it, with the user's key under XDG_DATA_HOME.
//
//   startup_home_data DIR

#include <cstdio>
#include <memory>
#include <variant>
#include <vector>

#include <QtGui/QGuiApplication>

#include "hub/src/hub/qml/hub.h"
#include "testkit/fake_account_server.h"
#include "testkit/run_task.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: startup_home_data DIR\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    // The same names as the workspace's, so its key file is the one found here.
    QGuiApplication::setOrganizationName(QStringLiteral("Zavrik"));
    QGuiApplication::setApplicationName(QStringLiteral("Zavrik Workspace"));
    const testkit::FakeAccountServer::Account ana{"01HZX8Q2V3K4M5N6P7R8S9T0AB", "ana.lima@example.com", "ana",
                                                  "Ana Lima", "Correct-Horse-7!", "EUR"};
    std::vector<std::unique_ptr<testkit::FakeAccountServer>> servers;
    for (hub::HubApp each : hub::kHubApps) {
        servers.push_back(std::make_unique<testkit::FakeAccountServer>(std::string(hub::name(each))));
        servers.back()->addAccount(ana);
    }
    const hub::HubConfig config({servers[0]->origin(), servers[1]->origin(), servers[2]->origin(),
                                 servers[3]->origin(), "http://127.0.0.1:9", "http://127.0.0.1:9"},
                                hub::HubConfig::kDefaultFocusPipe, argv[1]);
    auto opened = testkit::runTask(hub::Hub::open(config));
    const auto result = testkit::runTask(opened->signIn(ana.email, ana.password));
    if (!std::holds_alternative<hub::SignInOk>(result)) {
        std::fprintf(stderr, "startup_home_data: the sign-in failed\n");
        return 1;
    }
    return 0;
}
