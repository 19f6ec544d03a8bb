#include "hub/app_start.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QDebug>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QMetaObject>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QWindow>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtWidgets/QApplication>

#include "hub/src/config/data_dir.h"
#include "hub/src/hub/qml/hub.h"
#include "hub/src/hub/single_instance.h"
#include "hub/src/ui/app_screens.h"
#include "hub/src/ui/data_folder_problem.h"
#include "kit/qml/kit_images.h"
#include "kit/qml/kit_style.h"
#include "kit/style/key_rules.h"
#include "platform/async/detach.h"

namespace hub::app {

namespace {

// Before the event loop runs, exit() is not heard: leave through a queued call.
void exitSoon(int code) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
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

// Under a host the root window is placed into the host's window before it shows.
void loadRoot(QQmlApplicationEngine* engine, QVariantMap properties, Host host, const QString& url) {
    if (host == Host::Engine) properties.insert(QStringLiteral("visible"), false);
    engine->setInitialProperties(properties);
    engine->load(QUrl(url));
}

// Started from a menu, nobody reads stderr: a small window says what went wrong and
// where. Closing it ends the program with the failure's exit code.
void showDataFolderProblem(QQmlApplicationEngine* engine, const DataFolderProblem& problem, Host host) {
    loadRoot(engine, problem.properties(), host, QStringLiteral("qrc:/Zavrik/Hub/DataFolderError.qml"));
    if (engine->rootObjects().isEmpty()) {
        if (host == Host::Launcher) exitSoon(1);
        return;
    }
    // Under a host, closing its window ends the program.
    if (host == Host::Engine) return;
    QObject* window = engine->rootObjects().first();
    // Closing the window is the end of a failed start: exit code 1, not Qt's 0.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    auto* quick = qobject_cast<QQuickWindow*>(window);
    if (!quick) {
        exitSoon(1);
        return;
    }
    QObject::connect(quick, &QWindow::visibleChanged, quick, [](bool visible) {
        if (!visible) QCoreApplication::exit(1);
    });
    // For start-up tests: say that the window showed, then leave.
    if (qEnvironmentVariableIsSet("ZAVRIKHUB_STARTUP_PROBE")) {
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

// For start-up timing: say which page the first frame showed, then leave.
void probeFirstFrame(QQuickWindow* window, Hub* hub) {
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

// The folder of this library: the apps' screens libraries sit beside it.
QString libraryFolder() {
#if defined(_WIN32)
    // The Windows layout: data\app.dll beside the host.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data");
#else
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&libraryFolder), &info) == 0 || !info.dli_fname) return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
}

}  // namespace

std::unique_ptr<QApplication> makeApplication(int argc, const char* const* argv) {
    static std::vector<std::string> args;
    static std::vector<char*> raw;
    static int rawCount = 0;
    args.assign({"zavrik_workspace"});
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    raw.clear();
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    rawCount = static_cast<int>(args.size());

    // Qt Charts' QML views need the widgets flavour of the application object.
    auto app = std::make_unique<QApplication>(rawCount, raw.data());
    QApplication::setOrganizationName(QStringLiteral("Zavrik"));
    QApplication::setApplicationName(QStringLiteral("Zavrik Workspace"));
    QQuickStyle::setStyle(QString::fromLatin1(kit::kControlsStyle));
    kit::installKeyRules(app.get());
    // The only locale the workspace declares: its pages format for it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setAppScreensFolder(libraryFolder());
    return app;
}

std::unique_ptr<SingleInstance> claimDataFolder(const HubConfig& config, bool* tookOver) {
    *tookOver = false;
    std::unique_ptr<SingleInstance> instance;
    // A folder that cannot be opened is left to the start, which shows the reason.
    try {
        instance = std::make_unique<SingleInstance>(openDataDir(config));
    } catch (const std::exception&) {
        return nullptr;
    }
    if (instance->acquire()) return instance;
    if (!instance->askRunningToActivate())
        qWarning().noquote() << "The workspace already runs on this data folder but did not answer.";
    *tookOver = true;
    return nullptr;
}

QCoro::Task<> start(QQmlApplicationEngine* engine, std::unique_ptr<Hub>* slot, HubConfig config, Host host) {
    std::optional<DataFolderProblem> problem;
    try {
        *slot = co_await Hub::open(config);
    } catch (const std::exception& error) {
        qCritical().noquote() << "The workspace could not open its data:" << error.what();
        problem = describeDataFolderProblem(error, dataDirPath(config));
    }
    if (problem) {
        showDataFolderProblem(engine, *problem, host);
        co_return;
    }
    Hub* hub = slot->get();
    Hub::provide(engine, hub);
    kit::installKitImages(engine);
    loadRoot(engine, {}, host, QStringLiteral("qrc:/Zavrik/Hub/ZavrikHubApp.qml"));
    if (engine->rootObjects().isEmpty()) {
        if (host == Host::Launcher) exitSoon(1);
        co_return;
    }
    const bool probing = qEnvironmentVariableIsSet("ZAVRIKHUB_STARTUP_PROBE");
    if (probing && host == Host::Launcher) {
        if (auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first())) probeFirstFrame(window, hub);
    }
    // The plain probe leaves at the first frame; the start-up work would only reach out
    // to the servers meanwhile. The idle probe measures the running window, boot included.
    const bool leavesAtFirstFrame = probing && qEnvironmentVariable("ZAVRIKHUB_STARTUP_PROBE") != QStringLiteral("idle");
    if (!leavesAtFirstFrame) platform::async::detach(hub->boot(), "start-up");
}

}  // namespace hub::app
