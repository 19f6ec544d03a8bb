#pragma once
// The live activity feed and local acknowledgements, which the sync sends later.

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "notes/data/app_database.h"

namespace notes {

class ActivityRepository {
public:
    explicit ActivityRepository(AppDatabase& db);

    // The newest 200 entries, newest first.
    platform::sql::Watch<std::vector<ActivityRow>> watch(std::function<void(const std::vector<ActivityRow>&)> onRows,
                                                         std::function<void(std::exception_ptr)> onError = {});
    // Counts the user's acknowledgement once and marks it for sending. An entry the user
    // already acknowledged, or one that is not there, is left alone without error.
    QCoro::Task<> acknowledge(std::string ulid);

private:
    AppDatabase* _db;
};

}  // namespace notes
