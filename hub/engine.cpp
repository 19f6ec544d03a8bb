// The engine operations: the workspace inside a window the host owns, driven from the
// host's own loop (the message loop on Windows, which also carries Qt's events).
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>

#include <QtCore/QDebug>
#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QApplication>
#include <qcoro/qcorotimer.h>

#include "hub/app_entry.h"
#include "hub/app_start.h"
#include "hub/src/hub/qml/ending.h"
#include "hub/src/hub/qml/hub.h"
#include "hub/src/hub/single_instance.h"
#include "platform/async/detach.h"

#if defined(_WIN32)
#include "hub/engine_win32.h"
#endif

struct ZavrikEngine {
    // What a plugin's registration gets: the engine's slot for that plugin.
    struct PluginRegistrar {
        const char* name;
    };

    std::unique_ptr<hub::SingleInstance> instance;
    // The hub outlives the QML engine whose pages bind to it.
    std::unique_ptr<hub::Hub> hub;
    std::unique_ptr<QQmlApplicationEngine> qml;
    // The host's window as Qt sees it; the view is its child.
    std::unique_ptr<QWindow> host;
    QPointer<QQuickWindow> view;
    // Connections made for this engine end with it.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    QMetaObject::Connection nextFrame;
    ZavrikActivateCallback activate = nullptr;
    void* activateUser = nullptr;
    PluginRegistrar registrars[4] = {{ZAVRIK_PLUGIN_CONNECTIVITY},
                                     {ZAVRIK_PLUGIN_FILE_SELECTOR},
                                     {ZAVRIK_PLUGIN_SECURE_STORAGE},
                                     {ZAVRIK_PLUGIN_URL_LAUNCHER}};

    ~ZavrikEngine() {
        context.reset();
        // The pages go before the hub they bind to, the view before the window it sits in.
        qml.reset();
        hub.reset();
        host.reset();
        instance.reset();
    }
};

namespace {

// The host drives Qt without ever running QApplication::exec, so the application object
// stays for the process: a second engine after a release uses it again.
QApplication* hostedApplication(int argc, const char* const* argv) {
    if (!QCoreApplication::instance()) {
        // Never destroyed: at exit, Qt's own globals may already be gone.
        hub::app::makeApplication(argc, argv).release();
        // The host's window closes the program, not Qt's.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

// The start runs on the event loop (the hub's files open on their workers); create waits
// for its window before it answers, as the host shows nothing before the first frame.
QCoro::Task<> startAndQuit(QQmlApplicationEngine* engine, std::unique_ptr<hub::Hub>* slot, hub::HubConfig config,
                           QPointer<QEventLoop> loop, bool* finished) {
    // Whatever happens, create must not wait on.
    try {
        // The host's tests start on a later turn of the loop, so that something can quit
        // the loop while create still waits.
        if (qEnvironmentVariableIsSet("ZAVRIKHUB_ENGINE_START_ON_LOOP"))
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await hub::app::start(engine, slot, std::move(config), hub::app::Host::Engine);
    } catch (const std::exception& error) {
        qCritical().noquote() << "The workspace could not start:" << error.what();
    }
    *finished = true;
    if (loop) loop->quit();
}

}  // namespace

extern "C" {

ZAVRIK_APP_API int zavrik_engine_create(const ZavrikEngineProject* project, int width, int height,
                                        ZavrikEngine** out) {
    if (!project || !out || width <= 0 || height <= 0) return ZAVRIK_ENGINE_FAILED;
    *out = nullptr;
    if (!hostedApplication(project->argc, project->argv)) return ZAVRIK_ENGINE_FAILED;

    auto engine = std::make_unique<ZavrikEngine>();
    hub::HubConfig config = hub::HubConfig::fromEnvironment();
    bool tookOver = false;
    engine->instance = hub::app::claimDataFolder(config, &tookOver);
    if (tookOver) return ZAVRIK_ENGINE_TOOK_OVER;

    engine->qml = std::make_unique<QQmlApplicationEngine>();
    engine->qml->addImportPath(QStringLiteral("qrc:/"));
    QEventLoop loop;
    bool finished = false;
    platform::async::detach(startAndQuit(engine->qml.get(), &engine->hub, std::move(config), &loop, &finished),
                            "opening the workspace");
    // Until the start has finished, whatever quits the loop meanwhile: returning early would
    // free the engine under the start. After QCoreApplication::exit every exec of this
    // thread returns at once (-1), so the wait goes on event by event.
    while (!finished) {
        if (loop.exec() == -1 && !finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (engine->qml->rootObjects().isEmpty()) return ZAVRIK_ENGINE_FAILED;
    engine->view = qobject_cast<QQuickWindow*>(engine->qml->rootObjects().first());
    if (!engine->view) return ZAVRIK_ENGINE_FAILED;

    if (project->parentWindow) {
        engine->host.reset(QWindow::fromWinId(reinterpret_cast<WId>(project->parentWindow)));
        if (!engine->host) return ZAVRIK_ENGINE_FAILED;
        engine->view->setParent(engine->host.get());
    }
    // The size comes in physical pixels; Qt places windows in its own units.
    const qreal ratio = engine->view->devicePixelRatio();
    engine->view->setGeometry(0, 0, qRound(width / ratio), qRound(height / ratio));
    engine->view->show();
    if (engine->instance) {
        ZavrikEngine* self = engine.get();
        QObject::connect(engine->instance.get(), &hub::SingleInstance::activationRequested, engine->context.get(),
                         [self] {
                             if (self->activate) self->activate(self->activateUser);
                         });
    }
    *out = engine.release();
    return ZAVRIK_ENGINE_OK;
}

ZAVRIK_APP_API void* zavrik_engine_view_window(ZavrikEngine* engine) {
    if (!engine || !engine->view) return nullptr;
    return reinterpret_cast<void*>(engine->view->winId());
}

ZAVRIK_APP_API int zavrik_engine_handle_message(ZavrikEngine* engine, void* window, unsigned message,
                                                uintptr_t wparam, intptr_t lparam, intptr_t* result) {
#if defined(_WIN32)
    if (engine && hub::engine_win32::endsSession(message, wparam)) {
        // The process ends once this is answered: store what the panes hold and close the
        // databases first, as closing the window would.
        QEventLoop loop;
        bool stored = false;
        platform::async::detach(hub::app::storePendingThenEnd(engine->hub.get(),
                                                              [&stored, &loop] {
                                                                  stored = true;
                                                                  loop.quit();
                                                              }),
                                "storing the edits at the end of the session");
        while (!stored) {
            if (loop.exec() == -1 && !stored) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        engine->context.reset();
        engine->qml.reset();
        engine->hub.reset();
        if (result) *result = 0;
        return 1;
    }
    return engine && hub::engine_win32::handleMessage(window, message, wparam, lparam, result) ? 1 : 0;
#else
    (void)engine, (void)window, (void)message, (void)wparam, (void)lparam, (void)result;
    return 0;
#endif
}

ZAVRIK_APP_API void zavrik_engine_force_redraw(ZavrikEngine* engine) {
    if (engine && engine->view) engine->view->update();
}

ZAVRIK_APP_API void zavrik_engine_set_next_frame_callback(ZavrikEngine* engine, ZavrikFrameCallback callback,
                                                         void* user) {
    if (!engine || !engine->view) return;
    QObject::disconnect(engine->nextFrame);
    if (!callback) return;
    // The frame is swapped on the render thread; the callback runs on this one, once.
    engine->nextFrame = QObject::connect(
        engine->view.data(), &QQuickWindow::frameSwapped, engine->context.get(), [callback, user] { callback(user); },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

ZAVRIK_APP_API void zavrik_engine_reload_system_fonts(ZavrikEngine* engine) {
    // Qt 6.4 has no public call that reads the system's font list again: a font installed
    // while the workspace runs shows after a restart. What is on screen is drawn again.
    if (engine && engine->view) engine->view->update();
}

ZAVRIK_APP_API void* zavrik_engine_plugin_registrar(ZavrikEngine* engine, const char* pluginName) {
    if (!engine || !pluginName) return nullptr;
    for (auto& registrar : engine->registrars)
        if (std::strcmp(registrar.name, pluginName) == 0) return &registrar;
    return nullptr;
}

ZAVRIK_APP_API unsigned zavrik_engine_monitor_dpi(void* monitor) {
#if defined(_WIN32)
    return hub::engine_win32::monitorDpi(monitor);
#else
    // No monitor handles here: the primary screen's scale.
    (void)monitor;
    const QScreen* screen = QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
    return static_cast<unsigned>(qRound(96 * (screen ? screen->devicePixelRatio() : 1.0)));
#endif
}

ZAVRIK_APP_API void zavrik_engine_resync_output(void) {
#if defined(_WIN32)
    hub::engine_win32::resyncOutput();
#endif
}

ZAVRIK_APP_API void zavrik_engine_set_activate_callback(ZavrikEngine* engine, ZavrikActivateCallback callback,
                                                       void* user) {
    if (!engine) return;
    engine->activate = callback;
    engine->activateUser = user;
}

ZAVRIK_APP_API void zavrik_engine_release(ZavrikEngine* engine) { delete engine; }

// The four native services are compiled into this library and reached directly by the
// pages (platform/connectivity, the file dialog, platform/secure_store, the URL opener):
// the host's contract registers them, and there is nothing left to set up.
ZAVRIK_APP_API void zavrik_plugin_connectivity_register(void*) {}
ZAVRIK_APP_API void zavrik_plugin_file_selector_register(void*) {}
ZAVRIK_APP_API void zavrik_plugin_secure_storage_register(void*) {}
ZAVRIK_APP_API void zavrik_plugin_url_launcher_register(void*) {}

}  // extern "C"
