// Entry of the application library: one QApplication, the Material style, the hub and
// the workspace window.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QDebug>
#include <QtCore/QLocale>
#include <QtCore/QMetaObject>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtWidgets/QApplication>

#include "hub/app_entry.h"
#include "hub/src/config/data_dir.h"
#include "hub/src/config/hub_config.h"
#include "hub/src/hub/single_instance.h"
#include "hub/src/hub/qml/hub.h"
#include "hub/src/ui/data_folder_problem.h"
#include "hub/src/ui_kit/qml/kit_images.h"
#include "platform/async/detach.h"

Q_IMPORT_QML_PLUGIN(Zavrik_KitPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_HubPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_RadarPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_BudgetPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_NotesPlugin)

namespace {

// Before the event loop runs, exit() is not heard: leave through a queued call.
void exitSoon(int code) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

// Started from a menu, nobody reads stderr: a small window says what went wrong and
// where. Closing it ends the program with the failure's exit code.
void showDataFolderProblem(QQmlApplicationEngine* engine, const hub::DataFolderProblem& problem) {
    engine->setInitialProperties(problem.properties());
    engine->load(QUrl(QStringLiteral("qrc:/Zavrik/Hub/DataFolderError.qml")));
    if (engine->rootObjects().isEmpty()) {
        exitSoon(1);
        return;
    }
    QObject* window = engine->rootObjects().first();
    // Closing the window is the end of a failed start: exit code 1, not Qt's 0.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
        QObject::connect(quick, &QWindow::visibleChanged, quick, [](bool visible) {
            if (!visible) QCoreApplication::exit(1);
        });
    } else {
        exitSoon(1);
        return;
    }
    // For start-up tests: say that the window showed, then leave.
    if (qEnvironmentVariableIsSet("ZAVRIKHUB_STARTUP_PROBE")) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
            QObject::connect(
                quick, &QQuickWindow::frameSwapped, quick,
                [] {
                    std::fprintf(stderr, "first frame: data folder error\n");
                    std::fflush(stderr);
                    QCoreApplication::exit(1);
                },
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        }
    }
}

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

// The resident memory of this process from /proc (Linux); -1 where there is none.
long residentKilobytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    long kilobytes = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmRSS: %ld kB", &kilobytes) == 1) break;
    }
    std::fclose(status);
    return kilobytes;
}

// Opens the hub, shows the window over it, then boots it in the background.
QCoro::Task<> start(QQmlApplicationEngine* engine, std::unique_ptr<hub::Hub>* slot, hub::HubConfig config) {
    std::optional<hub::DataFolderProblem> problem;
    try {
        *slot = co_await hub::Hub::open(config);
    } catch (const std::exception& error) {
        qCritical().noquote() << "The workspace could not open its data:" << error.what();
        problem = hub::describeDataFolderProblem(error, hub::dataDirPath(config));
    }
    if (problem) {
        showDataFolderProblem(engine, *problem);
        co_return;
    }
    hub::Hub* hub = slot->get();
    hub::Hub::provide(engine, hub);
    hub::installKitImages(engine);
    engine->load(QUrl(QStringLiteral("qrc:/Zavrik/Hub/ZavrikHubApp.qml")));
    if (engine->rootObjects().isEmpty()) {
        exitSoon(1);
        co_return;
    }
    // For start-up timing: say which page the first frame showed, then leave.
    if (qEnvironmentVariableIsSet("ZAVRIKHUB_STARTUP_PROBE")) {
        if (auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first())) {
            QObject::connect(
                window, &QQuickWindow::frameSwapped, window,
                [hub] {
                    std::fprintf(stderr, "first frame: %s\n", hub->signedIn() ? "home" : "sign-in");
                    std::fflush(stderr);
                    // "idle": stay 10 s, then say how much memory the idle window holds.
                    if (qEnvironmentVariable("ZAVRIKHUB_STARTUP_PROBE") != QStringLiteral("idle")) {
                        QCoreApplication::exit(0);
                        return;
                    }
                    QTimer::singleShot(10000, [] {
                        std::fprintf(stderr, "idle rss: %ld kB\n", residentKilobytes());
                        std::fflush(stderr);
                        QCoreApplication::exit(0);
                    });
                },
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        }
    }
    // The plain probe leaves at the first frame; the start-up work would only reach out
    // to the servers meanwhile. The idle probe measures the running window, boot included.
    const bool leavesAtFirstFrame = qEnvironmentVariableIsSet("ZAVRIKHUB_STARTUP_PROBE") &&
                                    qEnvironmentVariable("ZAVRIKHUB_STARTUP_PROBE") != QStringLiteral("idle");
    if (!leavesAtFirstFrame) platform::async::detach(hub->boot(), "start-up");
}

}  // namespace

extern "C" int zavrik_app_run(int argc, const char* const* argv) {
    // Qt keeps references to argc/argv for the life of the application object.
    static std::vector<std::string> args;
    static std::vector<char*> raw;
    static int rawCount = 0;
    args.assign({"zavrik_workspace"});
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    raw.clear();
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    rawCount = static_cast<int>(args.size());

    // Qt Charts' QML views need the widgets flavour of the application object.
    QApplication app(rawCount, raw.data());
    QApplication::setOrganizationName(QStringLiteral("Zavrik"));
    QApplication::setApplicationName(QStringLiteral("Zavrik Workspace"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // The only locale the workspace declares: its pages format for it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // One run per data folder, decided before the hub opens any of its files.
    hub::HubConfig config = hub::HubConfig::fromEnvironment();
    // A folder that cannot be opened is left to the start below, which shows the reason.
    std::unique_ptr<hub::SingleInstance> instance;
    try {
        instance = std::make_unique<hub::SingleInstance>(hub::openDataDir(config));
    } catch (const std::exception&) {
    }
    if (instance) {
        if (!instance->acquire()) {
            if (!instance->askRunningToActivate())
                qWarning().noquote() << "The workspace already runs on this data folder but did not answer.";
            return 0;
        }
        QObject::connect(instance.get(), &hub::SingleInstance::activationRequested, &app, raiseWindows);
    }

    // The hub outlives the engine whose pages bind to it.
    std::unique_ptr<hub::Hub> hub;
    QQmlApplicationEngine engine;
    // The project's QML modules sit at qrc:/<uri path>/; the engine searches only its own
    // folders, so the workspace's pages would not find the apps' modules they host.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    platform::async::detach(start(&engine, &hub, std::move(config)), "opening the workspace");
    return app.exec();
}
