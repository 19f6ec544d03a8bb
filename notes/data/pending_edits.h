#pragma once
// What the open editors hold and have not stored yet. The workspace has it stored before it
// counts the unsynced changes at sign-out, so the count (and the warning) includes it.

#include <functional>
#include <map>
#include <memory>

#include <qcoro/qcorotask.h>

namespace notes {

class PendingEdits {
public:
    // Stores one editor's pending edits; completes once they are in the database.
    using Store = std::function<QCoro::Task<>()>;

    // Registered for as long as the answer is held; it may outlive this registry.
    [[nodiscard]] std::shared_ptr<void> add(Store store);
    // Runs every editor's store at once and completes when all are done; the first failure
    // is rethrown after that, so edits that could not be stored are never passed over.
    QCoro::Task<> storeAll();

private:
    std::shared_ptr<std::map<int, Store>> _stores = std::make_shared<std::map<int, Store>>();
    int _next = 0;
};

}  // namespace notes
