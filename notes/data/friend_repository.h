#pragma once
// The live friends list, which the sync replaces whole on every pull.

#include <exception>
#include <functional>
#include <vector>

#include "notes/data/app_database.h"

namespace notes {

class FriendRepository {
public:
    explicit FriendRepository(AppDatabase& db);

    // Every friend and request: accepted before pending, then by name.
    platform::sql::Watch<std::vector<FriendRow>> watch(std::function<void(const std::vector<FriendRow>&)> onRows,
                                                       std::function<void(std::exception_ptr)> onError = {});
    // The same with only accepted friends, order kept.
    platform::sql::Watch<std::vector<FriendRow>> watchAccepted(
        std::function<void(const std::vector<FriendRow>&)> onRows,
        std::function<void(std::exception_ptr)> onError = {});

private:
    AppDatabase* _db;
};

}  // namespace notes
