// The Windows zone lookup: the registry key name is stable across display languages,
// unlike the standard and daylight names.
#ifdef _WIN32

#include <cwchar>

#include <windows.h>

#include "hub/focus/local_timezone.h"

namespace focus {

namespace {

// The array's size comes from its type, and wcsnlen stops there, so a name that fills the array
// without a terminator is not read past its end.
template <std::size_t N>
std::string utf8(const WCHAR (&text)[N]) {
    const int length = static_cast<int>(wcsnlen(text, N));
    if (length == 0) return {};
    // This call only measures. The length excludes the terminator, so the result has no trailing
    // null character either.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

class WindowsZoneSource final : public LocalZoneSource {
public:
    LocalZoneInfo read() const override {
        LocalZoneInfo info;
        DYNAMIC_TIME_ZONE_INFORMATION zone{};
        const DWORD period = GetDynamicTimeZoneInformation(&zone);
        // On failure the names stay empty and the offset stays zero.
        if (period == TIME_ZONE_ID_INVALID) return info;
        const bool daylight = period == TIME_ZONE_ID_DAYLIGHT;
        info.windowsKeyName = utf8(zone.TimeZoneKeyName);
        info.displayName = utf8(daylight ? zone.DaylightName : zone.StandardName);
        // For Berlin in summer, Bias -60 plus DaylightBias -60 makes -120, which becomes an offset
        // of +120. A zone without seasons reports neither period and keeps the plain Bias.
        LONG bias = zone.Bias;
        if (daylight) bias += zone.DaylightBias;
        else if (period == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
        // The bias is UTC minus local time.
        info.utcOffset = std::chrono::minutes(-bias);
        // Month 0 means the zone has no change dates; the user may also have switched the
        // automatic change off.
        info.observesDaylightSaving = !zone.DynamicDaylightTimeDisabled && zone.DaylightDate.wMonth != 0;
        return info;
    }
};

}  // namespace

const LocalZoneSource& systemZoneSource() {
    static const WindowsZoneSource source;
    return source;
}

}  // namespace focus

#endif
