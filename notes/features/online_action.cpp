#include "notes/features/online_action.h"

#include <optional>

#include "notes/data/app_database.h"
#include "notes/data/remote/api_exception.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/features/notices.h"
#include "notes/scope.h"
#include "platform/text/qtext.h"

namespace notes {

namespace {

int nothingToRead(SQLite::Database&) { return 0; }

}  // namespace

QCoro::Task<bool> runOnlineAction(Scope* scope, Notices* notices, std::shared_ptr<bool> shown, OnlineAction action) {
    const std::shared_ptr<const bool> scopeAlive = scope->alive();
    std::optional<ApiException> failure;
    try {
        QCoro::Task<> call = action.call();
        co_await std::move(call);
    } catch (const ApiException& e) {
        failure = e;
    }
    if (failure) {
        if (*shown)
            notices->showError(failure->statusCode() ? platform::qtext(failure->firstError())
                                                     : QString::fromUtf8(kNeedsConnection));
        co_return false;
    }
    if (action.afterCall && *shown) action.afterCall();
    if (*scopeAlive) {
        QCoro::Task<std::optional<SyncReport>> sync = scope->sync().syncNow();
        co_await std::move(sync);
        // The sync's writes queued the live queries' re-reads; a read behind them comes back
        // after the lists have the new rows, so the message never runs ahead of them.
        if (*shown && *scopeAlive) {
            std::shared_ptr<AppDatabase> db = scope->database();
            QCoro::Task<int> settled = db->executor().read(&nothingToRead);
            co_await std::move(settled);
        }
    }
    if (*shown && !action.success.isEmpty()) notices->show(action.success);
    co_return true;
}

}  // namespace notes
