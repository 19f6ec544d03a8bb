#pragma once
// The host's pure rules, free of Windows and Qt so the Linux tests build them too: text
// conversion of the arguments, the DPI-scaled window rectangle, the title bar theme, the
// console decision, the top-level message table and the window class's live count.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Longest argument converted, in UTF-16 code units; the rest of a longer one is cut.
inline constexpr std::size_t kMaxArgumentUnits = 32767;

// UTF-16 to UTF-8. Invalid input (an unpaired surrogate) converts to the empty text, as
// does no text at all. A text without its terminator within kMaxArgumentUnits is cut there.
std::string toUtf8(const char16_t* text);
std::string toUtf8(std::u16string_view text);

// The text itself when it is valid UTF-8, else the empty text.
std::string validUtf8OrEmpty(std::string_view text);

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// Logical origin and size scaled for a monitor's DPI (96 is 1.0); each product is
// truncated towards zero.
Rect scaledRect(int x, int y, int width, int height, unsigned dpi);

// A suggested rectangle given as its edges (as WM_DPICHANGED carries it).
Rect rectFromEdges(int left, int top, int right, int bottom);

// The window's place as the user left it: its normal (not maximised) rectangle in
// physical pixels and whether it was maximised.
struct Placement {
    Rect rect;
    bool maximized = false;
    bool operator==(const Placement&) const = default;
};

// Smallest window the placement keeps, in physical pixels.
inline constexpr int kMinPlacedWidth = 200;
inline constexpr int kMinPlacedHeight = 150;

// `window` moved and, where it must be, shrunk so that it lies wholly inside `workArea`
// (the monitor without its taskbar).
Rect clampToWorkArea(Rect window, Rect workArea);

// Where the window opens: the saved placement when there is one (a rectangle too small or
// of no size is not one), else the default origin and size scaled for the monitor's DPI;
// either way inside the monitor's work area.
Placement openingPlacement(const std::optional<Placement>& saved, Rect defaultLogical, unsigned dpi,
                           Rect workArea);

// The stored text of a placement ("x y width height maximised") and back; none for a text
// that is not one.
std::string placementText(const Placement& placement);
std::optional<Placement> parsePlacement(std::string_view text);

// What the title bar's dark-mode attribute becomes from "AppsUseLightTheme": dark when
// the value is 0, light otherwise; none when the value could not be read (leave it be).
std::optional<bool> darkTitleBar(std::optional<std::uint32_t> appsUseLightTheme);

// A debugged program without a parent console gets one of its own.
bool shouldOpenDebugConsole(bool attachedToParentConsole, bool debuggerPresent);

// Message numbers the top-level window acts on (the Windows values).
namespace msg {
inline constexpr unsigned kDestroy = 0x0002;
inline constexpr unsigned kSize = 0x0005;
inline constexpr unsigned kActivate = 0x0006;
inline constexpr unsigned kFontChange = 0x001D;
inline constexpr unsigned kDpiChanged = 0x02E0;
inline constexpr unsigned kDwmColorizationColorChanged = 0x0320;
}  // namespace msg

enum class WindowAction {
    Destroyed,        // forget the window, tear down, end the loop when asked
    MoveToSuggested,  // DPI changed: move to the suggested rectangle
    FitChild,         // resize the child content to the client area
    FocusChild,       // give the child content the keyboard focus
    ApplyTheme,       // re-read the app mode into the title bar
    Default,          // the system's default handling
};

// The base window's handling of one message.
WindowAction windowAction(unsigned message);

// The process-wide record of the window class: registered once, unregistered when the
// last window object goes away (not when its window closes).
class WindowClassRecord {
public:
    void objectCreated() { ++_live; }
    void objectDestroyed() {
        if (_live > 0) --_live;
    }
    // Before creating a window: true when the class must be registered now.
    bool needsRegistration() const { return !_registered; }
    void markRegistered() { _registered = true; }
    // After a window is torn down: true when the class must be unregistered now.
    bool shouldUnregister() const { return _registered && _live == 0; }
    void markUnregistered() { _registered = false; }
    int live() const { return _live; }
    bool registered() const { return _registered; }

private:
    int _live = 0;
    bool _registered = false;
};

}  // namespace host
