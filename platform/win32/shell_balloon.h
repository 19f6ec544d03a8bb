#pragma once
// The notification area's icon of this process and its balloon notifications, over
// Shell_NotifyIconW. Its messages go to a message-only window of its own. Free of Qt;
// compiled only on Windows.

#include <string>

#include "platform/notify/balloon_shell.h"

namespace platform::win32 {

// Shell_NotifyIconW as the shell exports it; tests put a recorder in front of it.
using ShellNotifyIconFn = int(__stdcall*)(unsigned long message, void* data);

class ShellBalloon : public notify::BalloonShell {
public:
    explicit ShellBalloon(ShellNotifyIconFn notify = nullptr);
    ~ShellBalloon() override;
    ShellBalloon(const ShellBalloon&) = delete;
    ShellBalloon& operator=(const ShellBalloon&) = delete;

    bool add(const std::string& tip) override;
    bool show(const std::string& title, const std::string& body) override;
    void remove() override;

    // The texts as the shell gets them: UTF-16, cut to its fields (tip 127, title 63,
    // body 255 units) without splitting a surrogate pair.
    static std::wstring fit(const std::string& text, std::size_t units);

private:
    ShellNotifyIconFn _notify;
    void* _window = nullptr;
    bool _added = false;
};

}  // namespace platform::win32
