/*
 * Serves the live friends lists straight from the database, either whole or cut down to accepted
 * friends by a filter inside the query function.
 */
#include "notes/data/friend_repository.h"

#include "notes/data/statements.h"

namespace notes {

FriendRepository::FriendRepository(AppDatabase& db) : _db(&db) {}

platform::sql::Watch<std::vector<FriendRow>> FriendRepository::watch(
    std::function<void(const std::vector<FriendRow>&)> onRows, std::function<void(std::exception_ptr)> onError) {
    return _db->watchFriends(std::move(onRows), std::move(onError));
}

platform::sql::Watch<std::vector<FriendRow>> FriendRepository::watchAccepted(
    std::function<void(const std::vector<FriendRow>&)> onRows, std::function<void(std::exception_ptr)> onError) {
    // The function captures nothing, so the watch can run it again without this repository.
    return {_db->executor(), {"friends"},
            [](SQLite::Database& c) {
                std::vector<FriendRow> accepted;
                for (auto& row : statements::allFriends(c)) {
                    // Requests with another status are dropped; appending in turn keeps the
                    // query's order.
                    if (row.status == "accepted") accepted.push_back(std::move(row));
                }
                return accepted;
            },
            std::move(onRows), std::move(onError)};
}

}  // namespace notes
