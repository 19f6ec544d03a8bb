/*
 * Keeps the store functions of open editors and runs them all on demand.
 */
#include "notes/data/pending_edits.h"

#include <exception>
#include <vector>

namespace notes {

std::shared_ptr<void> PendingEdits::add(Store store) {
    const int id = _next++;
    _stores->emplace(id, std::move(store));
    std::weak_ptr<std::map<int, Store>> stores = _stores;
    // The deleter runs even for a null pointer, so dropping the last handle removes the entry. The
    // weak pointer lets a handle outlive this object.
    return std::shared_ptr<void>(nullptr, [stores, id](void*) {
        if (auto live = stores.lock()) live->erase(id);
    });
}

QCoro::Task<> PendingEdits::storeAll() {
    // Copied: an editor that goes while the others store takes only its own entry away.
    const std::map<int, Store> stores = *_stores;
    std::vector<QCoro::Task<>> running;
    running.reserve(stores.size());
    // All are started before any is awaited.
    for (const auto& [id, store] : stores) running.push_back(store());
    std::exception_ptr failure;
    for (auto& task : running) {
        try {
            co_await std::move(task);
        } catch (...) {
            // The first failure waits until every task has finished.
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace notes
