// Test driver run under Wine: starts zavrik_workspace.exe with the stub app.dll, works its
// window from outside and reads the stub's log. Usage: host_driver <scenario> <bin dir>
// <scratch dir>. Prints each failed check and ends with 0 only when all held.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <shellapi.h>

#include "hub/engine_win32.h"
#include "hub/src/hub/foreground_win32.h"
#include "platform/win32/shell_balloon.h"

namespace {

// Host::window looks the host up by this class and title together, so both must match what the
// program gives its window.
constexpr wchar_t kClass[] = L"ZAVRIK_WORKSPACE_WINDOW";
constexpr wchar_t kTitle[] = L"Zavrik Workspace";
// Private messages sent to the host's top-level window. The first is followed by a check that the
// window moved to (100, 50, 1100, 850), the second by a check for an "activate" line in the log.
constexpr UINT kStubPostDpiChanged = WM_APP + 7;
constexpr UINT kStubActivate = WM_APP + 8;
// One minute, the limit for waitExit and the default for waitFor. A wait ends as soon as its
// condition holds, so only a failing run spends the whole time.
constexpr DWORD kWaitMs = 60000;
// Failed checks of this run; wmain turns a nonzero count into exit code 1.
int failures = 0;

// Notes a failure and lets the scenario go on, so one run can report several. The flush puts the
// line out even if the driver later hangs or is killed.
void check(bool ok, const std::string& what) {
    if (!ok) {
        ++failures;
        std::printf("FAIL: %s\n", what.c_str());
        std::fflush(stdout);
    }
}

// Converts to UTF-8 in two calls, one to measure and one to write. Length -1 makes the count
// include the terminator, so "144" gives n = 4 and a string of 3 whose own terminator takes the
// fourth byte. Empty text gives n = 1 and a failed conversion 0; both return an empty string.
std::string narrow(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    return out;
}

// Four 32-bit values take at most 11 characters each and the punctuation 8, so 52 characters and
// the terminator fit in the buffer.
std::string rectText(const RECT& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%ld, %ld, %ld, %ld)", r.left, r.top, r.right, r.bottom);
    return text;
}

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Set while this driver debugs the host it started: the host stops at each debug event
// until the driver lets it go on.
bool debugging = false;

// Waits up to `ms` for debug events and lets the host go on after each.
void serviceDebugEvents(DWORD ms) {
    DEBUG_EVENT event{};
    // WaitForDebugEvent works only on the thread that created the debugged process, so this has to
    // run on the thread that constructs the Host.
    while (WaitForDebugEvent(&event, ms)) {
        // Only the first wait blocks. After it the loop drains the events already queued and
        // returns.
        ms = 0;
        // The debugger receives an open file handle with each of these two events and has to close
        // it itself.
        if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT && event.u.CreateProcessInfo.hFile)
            CloseHandle(event.u.CreateProcessInfo.hFile);
        if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT && event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        // The system raises a breakpoint in a process that starts under a debugger, and that one
        // is swallowed. Other exceptions go back to the host, so its own handlers still see them.
        const bool unhandled = event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT &&
                               event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT;
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, unhandled ? DBG_EXCEPTION_NOT_HANDLED : DBG_CONTINUE);
    }
}

// A plain Sleep would leave a debugged host stopped at its next event, and the condition being
// polled could never come true.
void pause20ms() {
    if (debugging) serviceDebugEvents(20);
    else Sleep(20);
}

// Polls until `done` holds or the time runs out.
bool waitFor(const std::function<bool()>& done, DWORD ms = kWaitMs) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
        if (done()) return true;
        pause20ms();
    }
    // Asked once more after the deadline, so a condition that became true during the last pause
    // still counts. With ms = 0 this is the one evaluation.
    return done();
}

// binDir holds zavrik_workspace.exe and data\app.dll, with the stub dwmapi.dll in the sibling
// folder tests. Each Host makes its own folder under scratch.
struct Layout {
    std::wstring binDir;
    std::wstring scratch;
};

// One started host in its own copy of the program folder.
class Host {
public:
    // Builds the folder, then starts the program in it. The child gets a copy of the driver's
    // environment as it is at that moment, so a scenario has to set its stub switches before it
    // constructs the Host. Later changes do not reach the running process.
    Host(const Layout& layout, const std::wstring& name, const std::wstring& arguments = L"",
         bool withDwmStub = false, const std::wstring& workingDir = L"", DWORD creationFlags = 0)
        : _dir(layout.scratch + L"\\" + name) {
        CreateDirectoryW(layout.scratch.c_str(), nullptr);
        CreateDirectoryW(_dir.c_str(), nullptr);
        CreateDirectoryW((_dir + L"\\data").c_str(), nullptr);
        CopyFileW((layout.binDir + L"\\zavrik_workspace.exe").c_str(), (_dir + L"\\zavrik_workspace.exe").c_str(),
                  FALSE);
        CopyFileW((layout.binDir + L"\\data\\app.dll").c_str(), (_dir + L"\\data\\app.dll").c_str(), FALSE);
        // Put beside the program because a load by bare name looks in the program's own folder
        // before the system folders.
        if (withDwmStub)
            CopyFileW((layout.binDir + L"\\..\\tests\\dwmapi.dll").c_str(), (_dir + L"\\dwmapi.dll").c_str(), FALSE);
        _log = _dir + L"\\stub.log";
        // The stub DLL appends to the log, so lines left by an earlier run in the same scratch
        // folder would upset the counts and the order checks.
        DeleteFileW(_log.c_str());
        // Has to come before CreateProcessW, which passes the environment on.
        SetEnvironmentVariableW(L"ZAVRIK_STUB_LOG", _log.c_str());

        // The quotes keep a folder name with spaces in one piece; widePathScenario uses such a
        // name.
        std::wstring commandLine = L"\"" + _dir + L"\\zavrik_workspace.exe\"";
        if (!arguments.empty()) commandLine += L" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // CreateProcessW may write into the command line, hence the modifiable buffer from data().
        // An empty workingDir passes null, and the host then starts in the driver's current
        // folder.
        _started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, creationFlags, nullptr,
                                  workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &_process) != 0;
        check(_started, "the host starts");
    }

    // Ends a host that is still running, as after a scenario that returned early, then closes the
    // two handles this object owns. When the start failed there is nothing to close.
    ~Host() {
        if (_started) {
            if (WaitForSingleObject(_process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(_process.hProcess, 99);
            CloseHandle(_process.hThread);
            CloseHandle(_process.hProcess);
        }
    }

    const std::wstring& dir() const { return _dir; }

    // The host's top-level window, visible or not.
    HWND window() const {
        HWND found = nullptr;
        // Goes through the top-level windows with this class and title and keeps the one whose
        // process is this host, so a window of another run is not mistaken for it.
        for (HWND w = FindWindowW(kClass, kTitle); w; w = FindWindowExW(nullptr, w, kClass, kTitle)) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid == _process.dwProcessId) found = w;
        }
        return found;
    }

    // Returns the window last seen. Null means none existed when the wait ended; a window that
    // exists but stayed hidden is still returned, with the check failed. Callers therefore test
    // only for null before they go on.
    HWND waitVisible() {
        HWND top = nullptr;
        waitFor([&] {
            top = window();
            return top && IsWindowVisible(top);
        });
        check(top && IsWindowVisible(top), "the window becomes visible");
        return top;
    }

    // Waits for the exit; notes whether a window of this run was ever visible meanwhile.
    DWORD waitExit(bool* sawWindow = nullptr) {
        // 259 is the value of STILL_ACTIVE, so the code counts as "not ended" until
        // GetExitCodeProcess replaces it.
        DWORD code = 259;
        const ULONGLONG end = GetTickCount64() + kWaitMs;
        // Waits in slices of about 20 ms instead of once for the whole time, because between
        // slices it looks for a visible window and lets a debugged host go on.
        while (GetTickCount64() < end) {
            if (sawWindow) {
                HWND w = window();
                if (w && IsWindowVisible(w)) *sawWindow = true;
            }
            if (debugging) serviceDebugEvents(20);
            // When debugging, serviceDebugEvents has already spent the 20 ms, so the process is
            // only polled here.
            if (WaitForSingleObject(_process.hProcess, debugging ? 0 : 20) == WAIT_OBJECT_0) break;
        }
        check(GetExitCodeProcess(_process.hProcess, &code) && code != STILL_ACTIVE, "the host ends in time");
        return code;
    }

    // Reads the file afresh on each call, since the host may still be adding lines. A log that
    // does not exist yet gives an empty list.
    std::vector<std::string> log() const {
        std::vector<std::string> lines;
        std::ifstream file(_log.c_str());
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    }

    // Compares whole lines, so "activate" does not count "activate callback".
    int count(const std::string& line) const {
        int n = 0;
        for (const auto& l : log()) n += l == line;
        return n;
    }

    // Index of the first line equal to `line` at or after `from`; -1 when absent.
    int find(const std::string& line, int from = 0) const {
        const auto lines = log();
        for (int i = from; i < static_cast<int>(lines.size()); ++i)
            if (lines[i] == line) return i;
        return -1;
    }

    // The host's first thread, the one that runs wWinMain and with it the window and the message
    // loop.
    DWORD threadId() const { return _process.dwThreadId; }

private:
    std::wstring _dir;
    // The same path the host receives in ZAVRIK_STUB_LOG.
    std::wstring _log;
    PROCESS_INFORMATION _process{};
    bool _started = false;
};

const wchar_t kPlacementKey[] = L"Software\\Zavrik\\Zavrik Workspace";

// Writes the value the host reads at its next start, or removes it when text is null. The registry
// wants the size in bytes with the terminator included, hence the + 1 and the factor.
void setSavedPlacement(const wchar_t* text) {
    if (text) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kPlacementKey, L"WindowPlacement", REG_SZ, text,
                        static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
    } else {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kPlacementKey, L"WindowPlacement");
    }
}

// Every scenario starts from the default switches and no saved window placement.
void clearStubSwitches() {
    // A null value removes the variable. ZAVRIK_STUB_PROBE_DLL is not in this list;
    // plantedScenario, which sets it, also removes it.
    for (const wchar_t* name : {L"ZAVRIK_STUB_START", L"ZAVRIK_STUB_DPI", L"ZAVRIK_STUB_CLAIM"})
        SetEnvironmentVariableW(name, nullptr);
    setSavedPlacement(nullptr);
}

RECT windowRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

// Maps the client rectangle to screen coordinates by treating the RECT as two points. The result
// can then be compared directly with windowRect of the child view.
RECT clientOnScreen(HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

HWND childView(HWND top) { return FindWindowExW(top, nullptr, L"ZavrikStubView", nullptr); }

void closeAndExpectZero(Host& host, HWND top) {
    // Posted, not sent, so the driver does not block while the host shuts down. In the debugger
    // scenarios a blocking send could hang: the host would stop at a debug event that only this
    // thread can continue.
    PostMessageW(top, WM_CLOSE, 0, 0);
    check(host.waitExit() == 0, "closing the window ends the host with 0");
    // Read after the exit, when the log is complete. Exactly one line is expected, so a missing
    // release and a repeated one both fail.
    check(host.count("release") == 1, "closing releases the engine once");
}

// ---- Scenarios ----

void windowScenario(const Layout& layout) {
    clearStubSwitches();
    // The middle argument is a lone surrogate, which has no valid UTF-8 form. The log shows
    // arguments as hex bytes, so the three are expected as 61, nothing and 62.
    Host host(layout, L"window", L"a \xD800 b");
    HWND top = host.waitVisible();
    if (!top) return;

    // Hidden until the first frame: the stub saw its top window hidden when it drew.
    check(host.find("frame visible=0") >= 0, "the window is hidden when the first frame is drawn");
    // The window can become visible before the stub has logged the line that follows the frame, so
    // the log is polled first.
    waitFor([&] { return host.find("after frame visible=1") >= 0; });
    check(host.find("after frame visible=1") >= 0, "the first frame shows the window");

    // wWinMain asks for origin (10, 10) and size 1280 x 720, so the right edge is 10 + 1280 = 1290
    // and the bottom 10 + 720 = 730.
    check(sameRect(windowRect(top), RECT{10, 10, 1290, 730}), "placed at 96 DPI: " + rectText(windowRect(top)));

    // Taken from the live window, because the client size depends on the frame the system draws.
    // It has to be read before the resize further down.
    RECT client{};
    GetClientRect(top, &client);
    char created[64];
    std::snprintf(created, sizeof created, "create %ldx%ld", client.right, client.bottom);
    check(host.find(created) >= 0, std::string("the engine is made at the client size: ") + created);
    check(host.find("parent is the host window=1") >= 0, "the engine is made with the host's window as parent");
    check(host.find("assets data\\assets") >= 0 && host.find("library data\\app.dll") >= 0,
          "the project names data\\assets and data\\app.dll");

    // Arguments in order, the lone surrogate as "".
    check(host.find("arg 0 61") >= 0 && host.find("arg 1 ") >= 0 && host.find("arg 2 62") >= 0 &&
              host.find("args 3") >= 0,
          "arguments arrive as [\"a\", \"\", \"b\"]");

    // onCreated's order.
    int at = host.find(created);
    for (const char* step :
         {"view window", "registrar ConnectivityPlugin", "register connectivity with ConnectivityPlugin",
          "registrar FileSelectorPlugin", "register file selector with FileSelectorPlugin",
          "registrar SecureStoragePlugin", "register secure storage with SecureStoragePlugin",
          "registrar UrlLauncherPlugin", "register url launcher with UrlLauncherPlugin", "next frame callback",
          "redraw", "frame visible=0"}) {
        // Each search starts at the line of the step before it, so a step logged too early is not
        // accepted. When one is missing, `at` stays put and the remaining steps are still checked.
        const int next = host.find(step, at);
        check(next > at, std::string("in order: ") + step);
        if (next > at) at = next;
    }

    // The view fills the client area, also after a resize.
    HWND view = childView(top);
    check(view != nullptr, "the engine's view is the window's child");
    if (view) {
        check(sameRect(windowRect(view), clientOnScreen(top)), "the view fills the client area");
        SetWindowPos(top, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Waits for the outer window first; until it has its new size, the old view would still
        // fit the old client area and the next check would prove nothing.
        waitFor([&] { return windowRect(top).right - windowRect(top).left == 900; }, 10000);
        const bool fits = waitFor([&] { return sameRect(windowRect(view), clientOnScreen(top)); }, 10000);
        check(fits, "after a resize the view fills the client area: view " + rectText(windowRect(view)) +
                        ", client " + rectText(clientOnScreen(top)));

        // Activation gives the view the focus.
        const int focused = host.count("view focus");
        check(focused >= 1, "the view has the focus at start");
        SendMessageW(top, WM_ACTIVATE, WA_ACTIVE, 0);
        // GetFocus reports only the calling thread's focus, so the host's is read through
        // GetGUIThreadInfo, which requires cbSize to be filled in beforehand.
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(host.threadId(), &info);
        check(info.hwndFocus == view, "after activation the view has the focus");
    }

    // Font changes reach the engine; every message is offered to it first.
    SendMessageW(top, WM_FONTCHANGE, 0, 0);
    // SendMessageW returns only after the host's window procedure has finished, so the log can be
    // read without polling.
    check(host.count("reload fonts") == 1, "WM_FONTCHANGE reloads the fonts");
    // 0x001d is WM_FONTCHANGE.
    check(host.find("message 0x001d") >= 0, "WM_FONTCHANGE is offered to the engine");

    // A DPI change moves the window to the suggested rectangle.
    SendMessageW(top, kStubPostDpiChanged, 0, 0);
    const bool moved = waitFor([&] { return sameRect(windowRect(top), RECT{100, 50, 1100, 850}); }, 10000);
    check(moved, "WM_DPICHANGED moves the window to the suggested rectangle: " + rectText(windowRect(top)));

    // A later start's request restores the minimised window.
    check(host.find("activate callback") >= 0, "the host gives the engine its activation callback");
    ShowWindow(top, SW_MINIMIZE);
    // Without this wait the check for the restored window could pass before the window was ever
    // minimised.
    waitFor([&] { return IsIconic(top) != 0; }, 10000);
    SendMessageW(top, kStubActivate, 0, 0);
    check(host.find("activate") >= 0, "the engine asks the host to come forward");
    check(waitFor([&] { return !IsIconic(top) && IsWindowVisible(top); }, 10000),
          "asked to come forward, the minimised window is restored");

    closeAndExpectZero(host, top);
    // 0x0002 is WM_DESTROY. The release is searched for from that line on, so one logged before
    // the window's destruction does not satisfy the check.
    const int destroyed = host.find("message 0x0002");
    check(destroyed >= 0 && host.find("release", destroyed) > destroyed,
          "the engine is released when the window is destroyed");
}

void dpiScenario(const Layout& layout) {
    struct Case {
        const wchar_t* dpi;
        RECT expected;
    };
    // The 96 DPI placement is scaled by dpi / 96. At 144 that is 1.5: 10 becomes 15 and 1280 x 720
    // becomes 1920 x 1080. At 120 it is 1.25: 1280 x 720 becomes 1600 x 900, and 10 becomes 12.5,
    // of which 12 is expected, so the fraction is dropped.
    for (const Case& c : {Case{L"144", RECT{15, 15, 15 + 1920, 15 + 1080}}, Case{L"120", RECT{12, 12, 12 + 1600, 12 + 900}}}) {
        clearStubSwitches();
        SetEnvironmentVariableW(L"ZAVRIK_STUB_DPI", c.dpi);
        Host host(layout, std::wstring(L"dpi") + c.dpi);
        HWND top = host.waitVisible();
        if (!top) return;
        check(sameRect(windowRect(top), c.expected),
              "placed at " + narrow(c.dpi) + " DPI: " + rectText(windowRect(top)));
        closeAndExpectZero(host, top);
    }
}

// The window reopens where it was left, maximised when it was, and never outside the work area.
void placementScenario(const Layout& layout) {
    // Called once for the whole scenario: the hosts below have separate folders but share the
    // placement in the registry, and the second and third depend on what the one before saved. The
    // inner blocks end each host before the next starts.
    clearStubSwitches();
    {
        Host host(layout, L"placement-1");
        HWND top = host.waitVisible();
        if (!top) return;
        SetWindowPos(top, nullptr, 200, 150, 900, 650, SWP_NOZORDER | SWP_NOACTIVATE);
        // Left 200 plus width 900 gives 1100, and top 150 plus height 650 gives 800. The close
        // must wait for this, or the old place could be saved.
        waitFor([&] { return sameRect(windowRect(top), RECT{200, 150, 1100, 800}); }, 10000);
        closeAndExpectZero(host, top);
    }
    {
        Host host(layout, L"placement-2");
        HWND top = host.waitVisible();
        if (!top) return;
        check(sameRect(windowRect(top), RECT{200, 150, 1100, 800}),
              "the window reopens where it was left: " + rectText(windowRect(top)));
        check(!IsZoomed(top), "not maximised when it was not");
        ShowWindow(top, SW_MAXIMIZE);
        // The state has to be reached before the close, since the next host is expected to reopen
        // from it.
        waitFor([&] { return IsZoomed(top) != 0; }, 10000);
        closeAndExpectZero(host, top);
    }
    {
        Host host(layout, L"placement-3");
        HWND top = host.waitVisible();
        if (!top) return;
        check(IsZoomed(top) != 0, "the window reopens maximised");
        closeAndExpectZero(host, top);
    }
    // A place off every screen and larger than it: clamped to the work area.
    setSavedPlacement(L"5000 4000 3000 2500 0");
    {
        Host host(layout, L"placement-4");
        HWND top = host.waitVisible();
        if (!top) return;
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        const RECT r = windowRect(top);
        // Tests only that the window lies within the work area; the exact place and size are left
        // open.
        check(r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom,
              "a saved place off screen opens inside the work area " + rectText(work) + ": " + rectText(r));
        closeAndExpectZero(host, top);
    }
    // Removes what the last host saved, so later runs of the program start from the default place.
    setSavedPlacement(nullptr);
}

void claimScenario(const Layout& layout) {
    clearStubSwitches();
    SetEnvironmentVariableW(L"ZAVRIK_STUB_CLAIM", L"0x0005");  // WM_SIZE
    Host host(layout, L"claim");
    HWND top = host.waitVisible();
    if (!top) return;
    HWND view = childView(top);
    check(view != nullptr, "the engine's view is the window's child");
    // Only the stub's answer can produce 42 here; the value shows that the engine's result is
    // passed back unchanged.
    check(SendMessageW(top, WM_SIZE, 0, 0) == 42, "a message the engine answers returns the engine's result");
    if (view) {
        const RECT before = windowRect(view);
        SetWindowPos(top, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        waitFor([&] { return windowRect(top).right - windowRect(top).left == 700; }, 10000);
        // The check is that nothing happens, so there is no condition to poll. The fixed pause
        // gives a wrongly forwarded resize time to show.
        Sleep(300);
        check(sameRect(windowRect(view), before), "a WM_SIZE the engine answers never reaches the base handling");
    }
    closeAndExpectZero(host, top);
}

// Follows the path in wWinMain where create fails and tookOver() is false, which gives exit code
// 1.
void failedScenario(const Layout& layout) {
    clearStubSwitches();
    SetEnvironmentVariableW(L"ZAVRIK_STUB_START", L"failed");
    Host host(layout, L"failed");
    bool saw = false;
    check(host.waitExit(&saw) == 1, "an engine that cannot start ends the host with 1");
    check(!saw, "no window is shown when the engine cannot start");
    // The log is complete after the exit, so the missing line shows that startup stopped before
    // the view was requested.
    check(host.find("view window") < 0, "no view is asked for");
}

// The same failed create as in failedScenario, but with tookOver() true, which wWinMain turns into
// exit code 0.
void tookOverScenario(const Layout& layout) {
    clearStubSwitches();
    SetEnvironmentVariableW(L"ZAVRIK_STUB_START", L"took-over");
    Host host(layout, L"took-over");
    bool saw = false;
    check(host.waitExit(&saw) == 0, "\"another instance took over\" ends the host with 0");
    check(!saw, "no window is shown when another instance took over");
}

const wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Writes the current user's real theme value, or removes it when value is null.
void setLightTheme(const DWORD* value) {
    if (value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_DWORD, value, sizeof *value);
    } else {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
    }
}

void themeScenario(const Layout& layout) {
    clearStubSwitches();
    const DWORD dark = 0, light = 1;
    setLightTheme(&dark);
    // The last argument puts the stub dwmapi.dll beside the program, and the stub writes the "dwm
    // attribute" lines counted below.
    Host host(layout, L"theme", L"", true);
    HWND top = host.waitVisible();
    if (!top) return;
    // The counts run over the whole log and never reset, so the dark line is expected once here
    // and twice after the later switch back.
    check(host.count("dwm attribute 20 = 1") == 1, "with AppsUseLightTheme 0 the title bar is dark at start");

    setLightTheme(&light);
    SendMessageW(top, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    check(host.count("dwm attribute 20 = 0") == 1, "after the value becomes 1 the title bar turns light");

    setLightTheme(&dark);
    SendMessageW(top, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    check(host.count("dwm attribute 20 = 1") == 2, "back to 0 turns it dark again");

    // A missing value or one of another type changes nothing.
    setLightTheme(nullptr);
    SendMessageW(top, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    // L"0" with its terminator is 4 bytes, the same size as a DWORD, so only the type tells this
    // value from a valid one.
    RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_SZ, L"0", 4);
    SendMessageW(top, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    int calls = 0;
    // rfind with position 0 is a prefix test, so this counts attribute calls whatever their number
    // or value. Three are expected: dark, light and dark again.
    for (const auto& line : host.log()) calls += line.rfind("dwm attribute", 0) == 0;
    check(calls == 3, "a missing or mistyped value leaves the title bar alone");
    // Leaves the value absent, not as it was before the scenario.
    setLightTheme(nullptr);
    closeAndExpectZero(host, top);
}

// A DLL planted in the current folder is not found by a bare-name load in the program.
void plantedScenario(const Layout& layout) {
    clearStubSwitches();
    const std::wstring planted = layout.scratch + L"\\planted";
    CreateDirectoryW(layout.scratch.c_str(), nullptr);
    CreateDirectoryW(planted.c_str(), nullptr);
    // The copy gets a name of its own, so the current folder is the place the load could find it,
    // not the program's or a system folder.
    CopyFileW((layout.binDir + L"\\..\\tests\\dwmapi.dll").c_str(), (planted + L"\\zavrik_planted.dll").c_str(),
              FALSE);
    // Set only around the constructor. The host has its copy of the environment once it is
    // created, and later hosts must not inherit the variable.
    SetEnvironmentVariableW(L"ZAVRIK_STUB_PROBE_DLL", L"zavrik_planted.dll");
    Host host(layout, L"planted-host", L"", false, planted);
    SetEnvironmentVariableW(L"ZAVRIK_STUB_PROBE_DLL", nullptr);
    HWND top = host.waitVisible();
    if (!top) return;
    // Looks for the line that reports a failed load, not for the absence of a successful one, so a
    // probe that never ran fails the check as well.
    check(host.find("probe loaded=0") >= 0, "a DLL in the current folder is not loaded");
    closeAndExpectZero(host, top);
}

// An install folder outside the ANSI code page.
void widePathScenario(const Layout& layout) {
    clearStubSwitches();
    // The name mixes a Cyrillic letter, Chinese characters, spaces and an emoji that takes two
    // UTF-16 units. The single argument x has the code 0x78, hence the 78 below.
    Host host(layout, L"\u0416\u6E2C\u8A66 \U0001F600 path", L"x");
    HWND top = host.waitVisible();
    if (!top) return;
    check(host.find("arg 0 78") >= 0, "the argument arrives");
    closeAndExpectZero(host, top);
}

std::wstring queryString(const std::vector<BYTE>& info, const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT size = 0;
    // The block name is the language and code page in hex: 0409 is US English and 04e4 is 1252,
    // the same pair the translation check expects.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    // The pointer leads into info, so the text is copied into the returned string. A missing entry
    // gives an empty string, which then fails the comparison.
    if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &size) || !value) return L"";
    return value;
}

// Examines the program in the bin folder as a file and never starts it, so no Host or stub is
// involved.
void resourcesScenario(const Layout& layout) {
    const std::wstring exe = layout.binDir + L"\\zavrik_workspace.exe";
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &handle);
    check(size > 0, "the program has version information");
    if (size > 0) {
        std::vector<BYTE> info(size);
        GetFileVersionInfoW(exe.c_str(), 0, size, info.data());
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT fixedSize = 0;
        VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize);
        // MAKELONG takes the low word first, so (2, 0) reads as 0.2 and (12, 10) as 10.12.
        check(fixed && fixed->dwFileVersionMS == MAKELONG(2, 0) && fixed->dwFileVersionLS == MAKELONG(12, 10) &&
                  fixed->dwProductVersionMS == MAKELONG(2, 0) && fixed->dwProductVersionLS == MAKELONG(12, 10),
              "fixed file and product version 0.2.10.12");
        DWORD* translation = nullptr;
        UINT translationSize = 0;
        VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                       &translationSize);
        // The language is in the low word and the code page in the high word.
        check(translation && translationSize >= 4 && *translation == MAKELONG(0x0409, 1252),
              "US English, code page 1252");
        const std::pair<const wchar_t*, const wchar_t*> strings[] = {
            {L"FileVersion", L"0.2.10+12"},
            {L"ProductVersion", L"0.2.10+12"},
            {L"FileDescription", L"Zavrik Workspace"},
            {L"ProductName", L"Zavrik Workspace"},
            {L"InternalName", L"zavrik_workspace"},
            {L"OriginalFilename", L"zavrik_workspace.exe"},
            {L"CompanyName", L"com.tarnwick"},
        };
        for (const auto& [name, expected] : strings)
            check(queryString(info, name) == expected,
                  narrow(name) + " is \"" + narrow(expected) + "\", got \"" + narrow(queryString(info, name)) + "\"");
    }

    // Maps the file for its resources only; none of its code runs and its imports are not
    // resolved.
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    check(module != nullptr, "the program loads as a resource file");
    if (!module) return;
    // Type 24 is RT_MANIFEST.
    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    check(manifest != nullptr, "the program has a manifest");
    if (manifest) {
        const char* text = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
        // Resource data has no terminator, so the length comes from SizeofResource. The data
        // belongs to the module and stays valid until FreeLibrary.
        const std::string xml(text, SizeofResource(module, manifest));
        for (const char* part : {"level=\"asInvoker\"", "uiAccess=\"false\"", ">PerMonitorV2<",
                                 "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
            check(xml.find(part) != std::string::npos, std::string("the manifest holds ") + part);
    }
    // Type 14 is RT_GROUP_ICON, the directory that lists the images of one icon.
    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14));
    check(group != nullptr, "the program has icon group 101");
    if (group) {
        const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
        // The directory starts with three WORDs, the third of which is the image count, at offset
        // 4.
        const WORD count = *reinterpret_cast<const WORD*>(data + 4);
        check(count == 10, "icon group 101 holds ten images, got " + std::to_string(count));
        std::vector<int> sizes;
        for (WORD i = 0; i < count; ++i) {
            // Entries of 14 bytes follow the 6-byte header, so the third one starts at 6 + 28 =
            // 34. An entry's first byte is the width, where 0 stands for 256.
            const BYTE* entry = data + 6 + 14 * i;
            sizes.push_back(entry[0] == 0 ? 256 : entry[0]);
        }
        check(!sizes.empty() && sizes.front() == 16 && sizes.back() == 256, "the images run from 16 to 256 px");
    }
    FreeLibrary(module);
}

// Started under a debugger without a console to attach to, the host opens its own and
// has the engine's output follow it; started from a console, it uses that one.
void consoleScenario(const Layout& layout, bool fromConsole) {
    clearStubSwitches();
    // The host attaches to its parent's console, and the parent is this driver. Whether the driver
    // has one must therefore be settled before the Host is constructed.
    if (fromConsole) {
        AllocConsole();
    } else {
        FreeConsole();
    }
    // Set before the start, because the new process stops at its first debug event at once. It is
    // cleared only after the inner block has destroyed the Host, so the waits in between keep the
    // process going.
    debugging = true;
    {
        Host host(layout, fromConsole ? L"from-console" : L"debugger", L"", false, L"", DEBUG_ONLY_THIS_PROCESS);
        HWND top = host.waitVisible();
        if (top) {
            if (fromConsole) {
                check(host.count("resync output") == 0, "started from a console, the host opens none of its own");
            } else {
                check(host.count("resync output") == 1,
                      "under a debugger the host opens a console and the engine's output follows it");
                const auto lines = host.log();
                const auto created = std::find_if(lines.begin(), lines.end(),
                                                  [](const std::string& l) { return l.rfind("create ", 0) == 0; });
                // Searches only the lines before the "create" line; std::find returns `created`
                // when none of them matches.
                check(std::find(lines.begin(), created, "resync output") != created,
                      "the console is there before the engine starts");
            }
            closeAndExpectZero(host, top);
        }
    }
    debugging = false;
}

// The scenario table holds functions that take only a Layout, so these two fix the second
// argument.
void debuggerScenario(const Layout& layout) { consoleScenario(layout, false); }
void fromConsoleScenario(const Layout& layout) { consoleScenario(layout, true); }

// The application library's Qt-free Windows pieces: the monitor's DPI, the top-level
// messages it leaves to the host, and a later start letting the running one come forward.
void libraryWin32Scenario(const Layout&) {
    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    check(static_cast<int>(hub::engine_win32::monitorDpi(monitor)) == GetDeviceCaps(GetDC(nullptr), LOGPIXELSX),
          "the monitor's DPI is the screen's");
    check(hub::engine_win32::monitorDpi(nullptr) == 96, "no monitor reads as 96 DPI");
    // The 5 is a marker: an unhandled message must return false and also leave the result
    // untouched.
    intptr_t result = 5;
    check(!hub::engine_win32::handleMessage(nullptr, WM_SIZE, 0, 0, &result) && result == 5,
          "top-level messages are the host's");

    const wchar_t name[] = L"\\\\.\\pipe\\zavrik-driver-foreground";
    // Both ends of the pipe live in this process, so the serving process found through the client
    // handle has to be the driver itself. The client can connect as soon as the instance exists.
    HANDLE server = CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 64, 64, 0, nullptr);
    HANDLE client = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    check(server != INVALID_HANDLE_VALUE && client != INVALID_HANDLE_VALUE, "a pipe to ask through");
    check(hub::win32::allowPipeServerToComeForward(reinterpret_cast<std::intptr_t>(client)) == GetCurrentProcessId(),
          "the process serving the pipe may come forward");
    check(hub::win32::allowPipeServerToComeForward(reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE)) == 0,
          "no pipe, nobody comes forward");
    CloseHandle(client);
    CloseHandle(server);
}

// The reminders' notification area: each Shell_NotifyIconW call goes through a recorder
// to Wine's shell, which answers for real.
struct NotifyCall {
    DWORD message;
    // A full copy, so the recorded texts and flags survive when the caller changes or discards its
    // structure.
    NOTIFYICONDATAW data;
    BOOL result;
};
// Global because recordNotify is a plain function that receives no pointer to a recorder.
std::vector<NotifyCall> notifyCalls;

int WINAPI recordNotify(unsigned long message, void* data) {
    auto* icon = static_cast<NOTIFYICONDATAW*>(data);
    const BOOL result = Shell_NotifyIconW(message, icon);
    notifyCalls.push_back({message, *icon, result});
    return result;
}

void balloonScenario(const Layout&) {
    {
        platform::win32::ShellBalloon balloon(recordNotify);
        check(!balloon.show("Early", "x") && notifyCalls.empty(), "no balloon before the icon is added");
        const bool added = balloon.add("Zavrik Workspace");
        check(!notifyCalls.empty() && notifyCalls[0].message == NIM_ADD, "the icon is added first");
        if (notifyCalls.empty()) return;
        // A reference into the vector, which may move its elements when another call is recorded.
        // It must not be used after the next balloon call; `shown` and `cut` follow the same rule.
        const NOTIFYICONDATAW& add = notifyCalls[0].data;
        check(added == (notifyCalls[0].result != 0), "add answers what the shell answered");
        check(added, "Wine's shell takes the icon");
        check((add.uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP)) == (NIF_MESSAGE | NIF_ICON | NIF_TIP) && add.hIcon &&
                  IsWindow(add.hWnd) && std::wstring(add.szTip) == L"Zavrik Workspace",
              "the icon has its window, icon and tip");
        // Exactly two calls are expected from add, with the version request after the icon exists.
        check(notifyCalls.size() == 2 && notifyCalls[1].message == NIM_SETVERSION &&
                  notifyCalls[1].data.uVersion == NOTIFYICON_VERSION_4,
              "the icon asks for the current behaviour");

        // The three escaped bytes are the UTF-8 form of U+2014, which the check below expects as
        // one UTF-16 unit.
        check(balloon.show("Water plants \xE2\x80\x94 now", "Flat 3"), "the shell shows the balloon");
        const NotifyCall& shown = notifyCalls.back();
        check(shown.message == NIM_MODIFY && (shown.data.uFlags & NIF_INFO) &&
                  std::wstring(shown.data.szInfoTitle) == L"Water plants \u2014 now" &&
                  std::wstring(shown.data.szInfo) == L"Flat 3" && (shown.data.dwInfoFlags & NIIF_INFO),
              "a balloon carries the title and body as UTF-16");

        // 62 letters and an emoji: the pair would straddle the title's 63 units, so it goes.
        balloon.show(std::string(62, 'a') + "\xF0\x9F\x8C\xB1", "");
        const NOTIFYICONDATAW& cut = notifyCalls.back().data;
        check(std::wstring(cut.szInfoTitle) == std::wstring(62, L'a'), "a long title is cut before a split pair");
        // The body has more room than the title, so the same text arrives whole there, emoji
        // included.
        check(std::wstring(cut.szInfo) == std::wstring(62, L'a') + L"\U0001F331",
              "an empty body shows the title, so the balloon is not taken away");
    }
    // Comes after the inner block on purpose: the balloon's destructor has run by then and its
    // call is the last one recorded.
    check(notifyCalls.back().message == NIM_DELETE, "the icon is removed when the reminders end");
}

}  // namespace

// Runs one scenario per process. The exit code is 0 when its checks held, 1 when one failed, and 2
// for a wrong argument count or an unknown name. The wide entry point keeps folder names outside
// the ANSI code page intact.
int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::printf("usage: host_driver <scenario> <bin dir> <scratch dir>\n");
        return 2;
    }
    const std::wstring scenario = argv[1];
    const Layout layout{argv[2], argv[3]};
    const std::pair<const wchar_t*, void (*)(const Layout&)> scenarios[] = {
        {L"window", windowScenario},     {L"dpi", dpiScenario},         {L"claim", claimScenario},
        {L"failed", failedScenario},     {L"took-over", tookOverScenario}, {L"theme", themeScenario},
        {L"planted", plantedScenario},   {L"placement", placementScenario}, {L"balloon", balloonScenario},
        {L"debugger", debuggerScenario}, {L"console", fromConsoleScenario},
        {L"library-win32", libraryWin32Scenario},   {L"wide-path", widePathScenario}, {L"resources", resourcesScenario},
    };
    for (const auto& [name, run] : scenarios) {
        if (scenario == name) {
            run(layout);
            std::printf("%s: %s\n", narrow(scenario).c_str(), failures ? "FAILED" : "passed");
            return failures ? 1 : 0;
        }
    }
    std::printf("unknown scenario %s\n", narrow(scenario).c_str());
    return 2;
}
