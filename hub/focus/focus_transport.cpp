/*
 * Turns one "status.get" round trip into a yes or no by sorting the exceptions that call() may
 * throw.
 */
#include "hub/focus/focus_transport.h"

#include "hub/focus/focus_errors.h"

namespace focus {

QCoro::Task<bool> FocusTransport::present() {
    try {
        co_await call("status.get", nullptr);
        co_return true;
    } catch (const FocusServiceError&) {
        co_return true;
    } catch (const FocusUnavailable&) {
        co_return false;
    }
}

}  // namespace focus
