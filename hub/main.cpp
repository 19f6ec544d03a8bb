// Entry of the application library under the launcher: one QApplication, the hub and the
// workspace window, run until the window closes.
#include <cstdio>
#include <memory>

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtWidgets/QApplication>

#include "hub/app_entry.h"
#include "hub/app_start.h"
#include "hub/src/hub/qml/ending.h"
#include "hub/src/hub/qml/hub.h"
#include "hub/src/hub/single_instance.h"
#include "platform/async/detach.h"
#include "platform/ending/end_requests.h"
#include "platform/memory/large_blocks.h"

Q_IMPORT_QML_PLUGIN(Zavrik_KitPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_HubPlugin)
#if defined(_WIN32)
// Elsewhere the apps' screens are libraries of their own, loaded when a section first opens.
Q_IMPORT_QML_PLUGIN(Zavrik_RadarPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_BudgetPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_NotesPlugin)
#endif

namespace {

// A later start on the same data folder asked for the window.
void raiseWindows() {
    std::fprintf(stderr, "zavrik: another start on this data folder; showing the window\n");
    std::fflush(stderr);
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible()) continue;
        if (window->windowStates() & Qt::WindowMinimized) window->showNormal();
        window->raise();
        window->requestActivate();
    }
}

}  // namespace

extern "C" int zavrik_app_run(int argc, const char* const* argv) {
    platform::memory::returnLargeBlocks();
    std::unique_ptr<QApplication> app = hub::app::makeApplication(argc, argv);

    // One run per data folder, decided before the hub opens any of its files.
    hub::HubConfig config = hub::HubConfig::fromEnvironment();
    bool tookOver = false;
    std::unique_ptr<hub::SingleInstance> instance = hub::app::claimDataFolder(config, &tookOver);
    if (tookOver) return 0;
    if (instance)
        QObject::connect(instance.get(), &hub::SingleInstance::activationRequested, app.get(), raiseWindows);

    // The hub outlives the engine whose pages bind to it.
    std::unique_ptr<hub::Hub> hub;
    QQmlApplicationEngine engine;
    // The project's QML modules sit at qrc:/<uri path>/; the engine searches only its own
    // folders, so the workspace's pages would not find the apps' modules they host.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, app.get(),
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    // Log-out and Ctrl+C end the run as closing the window does, with exit code 0.
    platform::ending::EndRequests endRequests;
    hub::app::endOnRequests(&endRequests, &hub, [] { QCoreApplication::exit(0); });
    platform::async::detach(hub::app::start(&engine, &hub, std::move(config), hub::app::Host::Launcher),
                            "opening the workspace");
    return app->exec();
}
