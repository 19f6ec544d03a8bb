#pragma once
// Local writes to the categories: each leaves the row dirty for the sync.

#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "budget/data/local/app_database.h"
#include "budget/data/repositories/database_handle.h"

namespace budget {

class CategoryRepository {
public:
    explicit CategoryRepository(AppDatabase& db) : _db(db) {}

    // Answers the new category's ulid.
    QCoro::Task<std::string> create(std::string name, std::string kind, std::string color, std::string icon);
    // Writes all four; is_default, archived and position stay.
    QCoro::Task<> update(std::string ulid, std::string name, std::string kind, std::string color, std::string icon);
    // Transactions naming the category keep it.
    QCoro::Task<> softDelete(std::string ulid);
    QCoro::Task<> setArchived(std::string ulid, bool archived);
    // Live categories; archived ones only with `includeArchived`.
    Watch<std::vector<CategoryRow>> watch(Listener<std::vector<CategoryRow>> onResult, bool includeArchived = false,
                                          ErrorListener onError = {});
    // Ends the writes in flight (sign-out); they write nothing afterwards.
    void cancel() { _db.cancel(); }

private:
    DatabaseLife _db;
};

}  // namespace budget
