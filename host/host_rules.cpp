/*
 * Works out the host's decisions from plain values, without calling the system: what text an
 * argument becomes, where the window opens, how its place is stored and which action a message
 * leads to. The functions share no state, so each can be called alone and in any order. Opening a
 * window chains several of them: stored text is parsed into a placement, that or a scaled default
 * is chosen, and the result is clamped to the work area.
 */
#include "host/host_rules.h"

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Adds one code point as one to four UTF-8 bytes: the lead byte carries the length and the top
// bits, each later byte six more bits. U+20AC takes the three-byte branch and gives E2 82 AC.
// Surrogates and values past U+10FFFF are not checked here, so the caller must keep them out.
void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string toUtf8(const char16_t* text) {
    if (!text) return {};
    // Counts up to the terminator but never past the limit, so a text without one is not read
    // beyond kMaxArgumentUnits units.
    std::size_t n = 0;
    while (n < kMaxArgumentUnits && text[n] != 0) ++n;
    return toUtf8(std::u16string_view(text, n));
}

std::string toUtf8(std::u16string_view text) {
    if (text.size() > kMaxArgumentUnits) text = text.substr(0, kMaxArgumentUnits);
    std::string out;
    // Exact only for ASCII; other units can need up to three bytes each, and the string then
    // grows.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (isHigh(u)) {
            if (i + 1 >= text.size() || !isLow(text[i + 1])) return {};
            // Each half carries ten bits above 0x10000. D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. The extra step of i then skips the low half, which would otherwise
            // be refused as unpaired.
            append(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (isLow(u)) {
            return {};
        } else {
            append(out, u);
        }
    }
    return out;
}

std::string validUtf8OrEmpty(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t len;
        char32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            // Lead bytes C0 and C1 fall through to the refusal, since they could only begin
            // overlong forms of ASCII.
            len = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07;
        } else {
            return {};
        }
        // Must come before the loop below, which reads text[i + k] without a bounds check of its
        // own. A sequence cut off by the end of the text makes the whole text invalid.
        if (i + len > text.size()) return {};
        for (std::size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return {};
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return {};
        i += len;
    }
    return std::string(text);
}

Rect scaledRect(int x, int y, int width, int height, unsigned dpi) {
    // At 120 DPI the scale is 1.25, so a width of 1280 becomes 1600 and an x of 10 becomes 12.
    const double scale = static_cast<double>(dpi) / 96.0;
    return Rect{static_cast<int>(x * scale), static_cast<int>(y * scale), static_cast<int>(width * scale),
                static_cast<int>(height * scale)};
}

Rect rectFromEdges(int left, int top, int right, int bottom) {
    return Rect{left, top, right - left, bottom - top};
}

Rect clampToWorkArea(Rect window, Rect workArea) {
    // The size shrinks before the position is clamped: std::clamp needs its lower bound no greater
    // than its upper, which holds only once the window is no larger than the work area. In a work
    // area 1920 wide starting at 0, a window 800 wide at x 1800 moves to 1120.
    window.width = std::min(window.width, workArea.width);
    window.height = std::min(window.height, workArea.height);
    window.x = std::clamp(window.x, workArea.x, workArea.x + workArea.width - window.width);
    window.y = std::clamp(window.y, workArea.y, workArea.y + workArea.height - window.height);
    return window;
}

Placement openingPlacement(const std::optional<Placement>& saved, Rect defaultLogical, unsigned dpi,
                           Rect workArea) {
    Placement placement;
    // A saved rectangle is already in physical pixels, so it is not scaled again, and it keeps its
    // maximised flag. The default one opens not maximised.
    if (saved && saved->rect.width >= kMinPlacedWidth && saved->rect.height >= kMinPlacedHeight) {
        placement = *saved;
    } else {
        placement.rect = scaledRect(defaultLogical.x, defaultLogical.y, defaultLogical.width, defaultLogical.height, dpi);
    }
    placement.rect = clampToWorkArea(placement.rect, workArea);
    return placement;
}

std::string placementText(const Placement& placement) {
    char text[96];
    std::snprintf(text, sizeof text, "%d %d %d %d %d", placement.rect.x, placement.rect.y, placement.rect.width,
                  placement.rect.height, placement.maximized ? 1 : 0);
    return text;
}

std::optional<Placement> parsePlacement(std::string_view text) {
    const std::string copy(text);
    Placement placement;
    int maximized = 0;
    int used = 0;
    // %n stores how many characters were read and does not count towards the 5. Comparing it with
    // the size refuses trailing text: "10 20 800 600 1" reads all 15 characters, while the same
    // text with " 7" after it stops at 15 of 17.
    if (std::sscanf(copy.c_str(), "%d %d %d %d %d%n", &placement.rect.x, &placement.rect.y, &placement.rect.width,
                    &placement.rect.height, &maximized, &used) != 5 ||
        used != static_cast<int>(copy.size()) || (maximized != 0 && maximized != 1))
        return std::nullopt;
    placement.maximized = maximized == 1;
    return placement;
}

std::optional<bool> darkTitleBar(std::optional<std::uint32_t> appsUseLightTheme) {
    if (!appsUseLightTheme) return std::nullopt;
    return *appsUseLightTheme == 0;
}

bool shouldOpenDebugConsole(bool attachedToParentConsole, bool debuggerPresent) {
    return !attachedToParentConsole && debuggerPresent;
}

WindowAction windowAction(unsigned message) {
    switch (message) {
        case msg::kDestroy:
            return WindowAction::Destroyed;
        case msg::kDpiChanged:
            return WindowAction::MoveToSuggested;
        case msg::kSize:
            return WindowAction::FitChild;
        case msg::kActivate:
            return WindowAction::FocusChild;
        case msg::kDwmColorizationColorChanged:
            return WindowAction::ApplyTheme;
        default:
            return WindowAction::Default;
    }
}

}  // namespace host
