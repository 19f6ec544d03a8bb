#include "notes/data/activity_repository.h"

#include "notes/data/statements.h"

namespace notes {

ActivityRepository::ActivityRepository(AppDatabase& db) : _db(&db) {}

platform::sql::Watch<std::vector<ActivityRow>> ActivityRepository::watch(
    std::function<void(const std::vector<ActivityRow>&)> onRows, std::function<void(std::exception_ptr)> onError) {
    return _db->watchActivities(std::move(onRows), std::move(onError));
}

QCoro::Task<> ActivityRepository::acknowledge(std::string ulid) {
    // One conditional update rather than read-then-write, so two calls count once.
    co_await _db->executor().write({"activities"}, &statements::acknowledge, std::move(ulid));
}

}  // namespace notes
