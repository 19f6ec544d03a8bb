#include "notes/features/online_action.h"

#include <optional>

#include "notes/data/remote/api_exception.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/features/notices.h"
#include "notes/scope.h"
#include "platform/text/qtext.h"

namespace notes {

QCoro::Task<bool> runOnlineAction(Scope& scope, Notices& notices, std::shared_ptr<bool> shown, OnlineAction action) {
    std::optional<ApiException> failure;
    try {
        QCoro::Task<> call = action.call();
        co_await std::move(call);
    } catch (const ApiException& e) {
        failure = e;
    }
    if (failure) {
        if (*shown)
            notices.showError(failure->statusCode() ? platform::qtext(failure->firstError())
                                                    : QString::fromUtf8(kNeedsConnection));
        co_return false;
    }
    if (action.afterCall && *shown) action.afterCall();
    if (!scope.isDisposed()) {
        QCoro::Task<std::optional<SyncReport>> sync = scope.sync().syncNow();
        co_await std::move(sync);
    }
    if (*shown && !action.success.isEmpty()) notices.show(action.success);
    co_return true;
}

}  // namespace notes
