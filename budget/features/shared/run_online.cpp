/*
 * Runs an action behind a connectivity check and turns the outcome into a bool and a message. The
 * action starts only once the check gives true, and exceptions it throws are caught here and
 * reported as false.
 */
#include "budget/features/shared/run_online.h"

#include <exception>

#include <QtCore/QPointer>
#include <QtCore/QtGlobal>
#include <qcoro/qcorosignal.h>

#include "budget/data/remote/api_exception.h"

namespace budget {

namespace {

void showRunMessage(const OnlineRun& run, const std::string& text) {
    if (run.showMessage) run.showMessage(text);
}

QCoro::Task<bool> readOnline(OnlineRun run) {
    // The QPointer turns null if the object is destroyed during the wait, hence the second test
    // after co_await.
    QPointer<platform::connectivity::Connectivity> source = run.connectivity;
    if (!source) co_return true;
    if (auto known = source->online()) co_return *known;
    auto answered = qCoro(source.data(), &platform::connectivity::Connectivity::changed, run.connectivityWait);
    co_await answered;
    if (!source) co_return true;
    // A state still unknown after the wait counts as online, so the action gets its try.
    co_return source->online().value_or(true);
}

}  // namespace

QCoro::Task<bool> runOnline(OnlineRun run, std::function<QCoro::Task<>()> action, std::optional<std::string> done) {
    try {
        auto check = readOnline(run);
        const bool online = co_await check;
        if (!online) {
            showRunMessage(run, kOfflineActionMessage);
            co_return false;
        }
        auto task = action();
        co_await task;
        if (done) showRunMessage(run, *done);
        co_return true;
    } catch (const ApiException& error) {
        // An API error without a status code is reported as being offline.
        showRunMessage(run, error.statusCode() ? error.firstError() : std::string(kOfflineActionMessage));
        co_return false;
    } catch (const std::exception& error) {
        qWarning("budget: an online action failed: %s", error.what());
    } catch (...) {
        qWarning("budget: an online action failed");
    }
    showRunMessage(run, kUnexpectedFailureMessage);
    co_return false;
}

}  // namespace budget
