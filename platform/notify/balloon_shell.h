#pragma once
// The shell's notification area as the Windows reminders use it: one icon of this process
// and the balloons it shows (current Windows shows them as toasts). Free of Qt; the
// Windows implementation is platform::win32::ShellBalloon.

#include <string>

namespace platform::notify {

class BalloonShell {
public:
    virtual ~BalloonShell() = default;
    // Puts the icon in the notification area; false when the shell refused.
    virtual bool add(const std::string& tip) = 0;
    // Shows one balloon (UTF-8); false when the shell refused.
    virtual bool show(const std::string& title, const std::string& body) = 0;
    // Takes the icon, and with it a showing balloon, away.
    virtual void remove() = 0;
};

}  // namespace platform::notify
