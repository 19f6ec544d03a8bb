// A host for the engine operations on Linux, without Qt: makes a top-level X11 window,
// loads the application library and drives every operation the way the Windows host does,
// with the loop that carries Qt's events here (GLib's default context) in place of the
// message loop. Usage: x11_host_driver <application library> <scratch dir>. Prints each
// failed check and ends with 0 only when all held.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "host/engine_operations.h"

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
    if (ok) return;
    ++failures;
    std::printf("FAIL: %s\n", what.c_str());
    std::fflush(stdout);
}

using Engine = host::EngineOperations;

// Qt's event dispatcher here is GLib's default context; the host's loop runs it the way a
// Windows host's message loop runs Qt's messages.
using IterateFn = int (*)(void* context, int mayBlock);
IterateFn iterate = nullptr;

Display* display = nullptr;
Window top = 0;
Window view = 0;

// The host keeps the view filling its window, as the Windows host does on WM_SIZE.
void handleXEvents() {
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ConfigureNotify && event.xconfigure.window == top && view)
            XMoveResizeWindow(display, view, 0, 0, event.xconfigure.width, event.xconfigure.height);
    }
    XFlush(display);
}

// Runs the loop until `done` holds; false when the time ran out.
bool runUntil(const std::function<bool()>& done, int seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        handleXEvents();
        while (iterate(nullptr, 0)) {
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 5);
    }
    return true;
}

struct Geometry {
    int x = -1, y = -1;
    unsigned width = 0, height = 0;
};

bool badWindow = false;
int onXError(Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow) badWindow = true;
    return 0;
}

// Qt sets a process-wide error handler of its own, so ours is set for the call.
bool windowExists(Window w) {
    XSync(display, False);
    auto* previous = XSetErrorHandler(onXError);
    badWindow = false;
    XWindowAttributes attributes;
    XGetWindowAttributes(display, w, &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    return !badWindow;
}

Geometry geometryOf(Window w) {
    Geometry g;
    Window root;
    unsigned border = 0, depth = 0;
    XGetGeometry(display, w, &root, &g.x, &g.y, &g.width, &g.height, &border, &depth);
    return g;
}

// A window's parent and its number of children; none of either when it is gone.
struct Tree {
    Window parent = 0;
    unsigned children = 0;
};

Tree treeOf(Window w) {
    Tree tree;
    Window root = 0, *children = nullptr;
    if (!XQueryTree(display, w, &root, &tree.parent, &children, &tree.children)) return Tree{};
    if (children) XFree(children);
    return tree;
}

void countCall(void* user) { ++*static_cast<int*>(user); }

// Asks for a frame and waits for its callback; answers how often it ran.
int awaitFrame(Engine& e, ZavrikEngine* engine, bool redraw = true) {
    int frames = 0;
    e.setNextFrameCallback(engine, countCall, &frames);
    if (redraw) e.forceRedraw(engine);
    runUntil([&] { return frames > 0; });
    return frames;
}

ZavrikEngineProject project(Window parent) {
    static const char* const argv[] = {"--from-x11-host", nullptr};
    return ZavrikEngineProject{L"data/assets", L"data/libapp.so", 1, argv, reinterpret_cast<void*>(parent)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("usage: x11_host_driver <application library> <scratch dir>\n");
        return 2;
    }
    const std::string scratch = argv[2];
    // Everything the workspace writes stays in the scratch folder; no boot, so nothing
    // reaches out to a server.
    mkdir(scratch.c_str(), 0700);
    for (const char* name : {"data", "config", "cache", "runtime"}) mkdir((scratch + "/" + name).c_str(), 0700);
    setenv("ZAVRIKHUB_DATA_DIR", (scratch + "/data").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (scratch + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (scratch + "/runtime").c_str(), 1);
    setenv("ZAVRIKHUB_STARTUP_PROBE", "1", 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    display = XOpenDisplay(nullptr);
    if (!display) {
        std::printf("x11_host skipped: no X display\n");
        return 0;
    }
    const int screen = DefaultScreen(display);
    top = XCreateSimpleWindow(display, RootWindow(display, screen), 10, 10, 800, 600, 0, 0,
                              WhitePixel(display, screen));
    XSelectInput(display, top, StructureNotifyMask);
    XStoreName(display, top, "Zavrik Workspace");
    XMapWindow(display, top);
    XSync(display, False);

    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    check(library != nullptr, std::string("the library loads: ") + (library ? "" : dlerror()));
    Engine e;
    if (!library) return 1;
    const bool bound = e.bind([library](const char* name) {
        void* symbol = dlsym(library, name);
        check(symbol != nullptr, std::string("the library exports ") + name);
        return symbol;
    });
    if (!bound) return 1;

    // ---- Create, parent, plugins ----
    ZavrikEngine* engine = nullptr;
    const ZavrikEngineProject first = project(top);
    check(e.create(&first, 800, 600, &engine) == ZAVRIK_ENGINE_OK && engine, "the engine starts");
    if (!engine) return 1;
    // Loaded with Qt, which the library brought in.
    void* glib = dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    iterate = glib ? reinterpret_cast<IterateFn>(dlsym(glib, "g_main_context_iteration")) : nullptr;
    check(iterate != nullptr, "Qt runs its events on GLib's default context");
    if (!iterate) {
        e.release(engine);
        return 1;
    }
    view = reinterpret_cast<Window>(e.viewWindow(engine));
    check(view != 0, "the engine answers its view's window");
    check(treeOf(view).parent == top, "the view is a child of the host's window");
    runUntil([] {
        const Geometry g = geometryOf(view);
        return g.width == 800 && g.height == 600;
    }, 20);
    const Geometry made = geometryOf(view);
    check(made.x == 0 && made.y == 0 && made.width == 800 && made.height == 600,
          "the view fills the window at the physical size it was made with: " + std::to_string(made.width) + "x" +
              std::to_string(made.height));

    void* registrars[4] = {};
    for (int i = 0; i < 4; ++i) {
        const auto& plugin = e.plugins[i];
        registrars[i] = e.pluginRegistrar(engine, plugin.name);
        check(registrars[i] != nullptr, std::string("a registrar for ") + plugin.name);
        for (int j = 0; j < i; ++j) check(registrars[i] != registrars[j], "each plugin has its own registrar");
        if (registrars[i]) plugin.registerWith(registrars[i]);
    }
    check(e.pluginRegistrar(engine, "NoSuchPlugin") == nullptr, "no registrar for an unknown plugin");

    // ---- Frames: the callback runs once, after a frame ----
    int firstFrames = 0;
    e.setNextFrameCallback(engine, countCall, &firstFrames);
    e.forceRedraw(engine);
    check(runUntil([&] { return firstFrames > 0; }), "the next-frame callback runs after a redraw");
    // Two more frames later, the first callback has still run once.
    check(awaitFrame(e, engine) == 1, "a second callback runs after the next frame");
    check(awaitFrame(e, engine) == 1, "and a third");
    check(firstFrames == 1, "a next-frame callback runs once, got " + std::to_string(firstFrames));

    // ---- The view follows the host's window ----
    XResizeWindow(display, top, 640, 480);
    const bool followed = runUntil([] {
        const Geometry g = geometryOf(view);
        return g.width == 640 && g.height == 480;
    }, 20);
    check(followed, "after a resize the view fills the window");
    check(awaitFrame(e, engine) == 1, "a frame is drawn after the resize");

    // ---- Fonts, DPI, messages, output ----
    e.reloadSystemFonts(engine);
    check(awaitFrame(e, engine, false) == 1, "reloading the fonts draws again");
    check(e.monitorDpi(nullptr) == 96, "the screen's DPI is 96 at scale 1");
    intptr_t result = 7;
    check(e.handleMessage(engine, reinterpret_cast<void*>(top), 0x0005, 0, 0, &result) == 0 && result == 7,
          "a top-level message is left to the host");
    e.resyncOutput();

    // ---- One run per data folder: the first is asked to come forward ----
    int activations = 0;
    e.setActivateCallback(engine, countCall, &activations);
    ZavrikEngine* second = nullptr;
    check(e.create(&first, 800, 600, &second) == ZAVRIK_ENGINE_TOOK_OVER && !second,
          "a second engine on the same data folder hands over to the first");
    check(runUntil([&] { return activations > 0; }, 20) && activations == 1,
          "the first engine asks its host once to bring its window forward");

    // ---- Release, then start again ----
    e.release(engine);
    runUntil([] { return !windowExists(view); }, 20);
    check(!windowExists(view), "releasing destroys the view's window");
    check(treeOf(top).children == 0, "releasing leaves the host's window empty");

    engine = nullptr;
    check(e.create(&first, 640, 480, &engine) == ZAVRIK_ENGINE_OK && engine,
          "after a release the engine starts again on the same data folder");
    if (engine) {
        view = reinterpret_cast<Window>(e.viewWindow(engine));
        check(view != 0 && treeOf(view).parent == top, "the new view is a child of the host's window");
        check(awaitFrame(e, engine) == 1, "the new view draws");
        e.release(engine);
        runUntil([] { return !windowExists(view); }, 20);
        check(!windowExists(view), "the second release destroys its view");
    }

    // ---- A quit while the engine starts: create still waits for the start's end ----
    // The start is held for a turn of the loop; a high-priority idle, dispatched before
    // anything else in that turn, quits Qt's loops as a host or a page may. From then on
    // every nested loop of this thread returns at once, so this runs last.
    using IdleFn = unsigned (*)(int priority, int (*function)(void*), void* data, void (*notify)(void*));
    using ExitFn = void (*)(int);
    auto idleAdd = reinterpret_cast<IdleFn>(dlsym(glib, "g_idle_add_full"));
    void* qtCore = dlopen("libQt6Core.so.6", RTLD_NOW | RTLD_NOLOAD);
    static ExitFn qtExit = qtCore ? reinterpret_cast<ExitFn>(dlsym(qtCore, "_ZN16QCoreApplication4exitEi")) : nullptr;
    check(idleAdd && qtExit, "GLib's idle and Qt's exit are reachable");
    if (idleAdd && qtExit) {
        static int quits = 0;
        idleAdd(-100 /* G_PRIORITY_HIGH */, [](void*) {
            ++quits;
            qtExit(0);
            return 0;
        }, nullptr, nullptr);
        setenv("ZAVRIKHUB_ENGINE_START_ON_LOOP", "1", 1);
        engine = nullptr;
        const int created = e.create(&first, 640, 480, &engine);
        unsetenv("ZAVRIKHUB_ENGINE_START_ON_LOOP");
        check(quits == 1, "the quit arrives while the engine starts");
        check(created == ZAVRIK_ENGINE_OK && engine,
              "a quit during the start does not end create early: got " + std::to_string(created));
        if (engine) {
            view = reinterpret_cast<Window>(e.viewWindow(engine));
            check(view != 0 && treeOf(view).parent == top, "the view of a start that was quit meanwhile is in place");
            check(awaitFrame(e, engine) == 1, "and draws");
            e.release(engine);
        } else {
            // What an early return left behind: the start resumes on the freed engine.
            runUntil([] { return false; }, 2);
        }
    }

    XDestroyWindow(display, top);
    XCloseDisplay(display);
    std::printf("x11_host: %s\n", failures ? "FAILED" : "passed");
    return failures ? 1 : 0;
}
