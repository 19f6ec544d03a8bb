#pragma once
// Tests only: a function run on a database's worker before each of its jobs, so a test
// can hold a job there (and count the jobs) while it ends the caller's owner.

#include <functional>

namespace platform::sql {

class Database;

// `hook(writes)` runs on the worker before each job of `db` (`writes`: the job may change
// data) and may hold the worker there. None removes it.
void setJobHook(const Database& db, std::function<void(bool writes)> hook);

}  // namespace platform::sql
