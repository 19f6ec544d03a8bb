#pragma once
// The one way the shared screens run an action that needs the budget server: check the
// connection, run it, and word the outcome as a short message.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "platform/connectivity/connectivity.h"

namespace budget {

inline constexpr char kOfflineActionMessage[] = "You're offline. Connect to the internet to do this.";
inline constexpr char kUnexpectedFailureMessage[] = "Something went wrong.";

struct OnlineRun {
    // Shows one plain line that hides by itself; empty when there is no snack bar.
    std::function<void(const std::string&)> showMessage;
    // Null: proceed as online.
    platform::connectivity::Connectivity* connectivity = nullptr;
    // How long an unanswered connectivity check may take before the action runs anyway.
    std::chrono::milliseconds connectivityWait = std::chrono::seconds(1);
};

// True when the action ran and completed. A server failure shows its first error (the
// offline text when no answer came); any other failure is logged and worded briefly, so a
// detached caller never ends the program and its busy flags always clear.
QCoro::Task<bool> runOnline(OnlineRun run, std::function<QCoro::Task<>()> action,
                            std::optional<std::string> done = std::nullopt);

}  // namespace budget
