#pragma once
// The workspace's own hold on the notes and budget databases: it opens both files in the
// data directory, each on a worker of its own, hands the same database objects to the
// embedded apps, the sync and the workspace's pages, and offers the six repositories
// those pages read through. Kept open until the process ends. Radar's feed cache lives in
// the same folder, so a new or reset folder starts without one.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "budget/data/local/app_database.h"
#include "budget/data/repositories/account_repository.h"
#include "budget/data/repositories/category_repository.h"
#include "budget/data/repositories/transaction_repository.h"
#include "notes/data/app_database.h"
#include "notes/data/note_repository.h"
#include "notes/data/task_list_repository.h"
#include "notes/data/task_repository.h"
#include "platform/prefs/prefs.h"

namespace hub {

// What one database file says of the account whose data it holds.
struct FileOwner {
    std::optional<std::string> named;  // the account the file names
    bool holdsData = false;            // a row in any table, or any sync state
};

struct DataOwners {
    FileOwner notes;
    FileOwner budget;
};

// What a file holds, seen from account `ulid`: nothing; its own data; another account's;
// or data that names no account at all. A file that names none but holds data belongs to
// the account the other file names: builds before this one named it in notes alone.
enum class Holding { nothing, own, other, unknown };
Holding holdingOf(const FileOwner& file, const FileOwner& other, const std::string& ulid);

class HubData {
public:
    static constexpr const char* kNotesFile = "notes.sqlite";
    static constexpr const char* kBudgetFile = "budget.sqlite";
    static constexpr const char* kRadarCacheFile = "radar_cache.json";

    // Creates `dataDir` with its missing parents (the file system's error when it cannot
    // be made). The files and their schemas are made by each database on first use.
    static std::unique_ptr<HubData> open(const std::filesystem::path& dataDir);

    HubData(const HubData&) = delete;
    HubData& operator=(const HubData&) = delete;

    notes::AppDatabase& notesDb() { return *_notes; }
    budget::AppDatabase& budgetDb() { return *_budget; }
    platform::prefs::Prefs& radarCache() { return *_radarCache; }
    // The radar cache file was made by this open.
    bool madeRadarCache() const { return _madeRadarCache; }

    // Made on first use, then kept.
    notes::NoteRepository& noteRepo();
    notes::TaskListRepository& taskListRepo();
    notes::TaskRepository& taskRepo();
    budget::AccountRepository& accountRepo();
    budget::CategoryRepository& categoryRepo();
    budget::TransactionRepository& transactionRepo();

    // Deletes every row of the notes database, then of the budget database, each with its
    // sync state and the account it names; files and schemas stay. A failure in the budget
    // step leaves the notes rows already gone (the hub's wipe mark finishes it later).
    QCoro::Task<> wipe();

    // Whose data each file holds. A file that cannot be read counts as holding nothing:
    // its app shows it unavailable, so nothing of it can show.
    QCoro::Task<DataOwners> owners();
    // Names `ulid` as the account of both files. A file that cannot be written is left as
    // it is (logged): it names nobody, and the next check treats it by its rows.
    QCoro::Task<> claim(std::string ulid);

private:
    HubData(std::unique_ptr<notes::AppDatabase> notes, std::unique_ptr<budget::AppDatabase> budget,
            std::unique_ptr<platform::prefs::Prefs> radarCache, bool madeRadarCache);

    std::unique_ptr<notes::AppDatabase> _notes;
    std::unique_ptr<budget::AppDatabase> _budget;
    std::unique_ptr<platform::prefs::Prefs> _radarCache;
    bool _madeRadarCache;
    std::unique_ptr<notes::NoteRepository> _noteRepo;
    std::unique_ptr<notes::TaskListRepository> _taskListRepo;
    std::unique_ptr<notes::TaskRepository> _taskRepo;
    std::unique_ptr<budget::AccountRepository> _accountRepo;
    std::unique_ptr<budget::CategoryRepository> _categoryRepo;
    std::unique_ptr<budget::TransactionRepository> _transactionRepo;
};

}  // namespace hub
