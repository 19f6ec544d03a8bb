/*
 * Opens the notes and budget databases and the Radar cache in one folder, and tells whose rows the
 * two databases hold. Each database keeps its account under an owner key in its own sync state:
 * claim() writes it, owners() reads it back along with whether the file holds anything, and
 * holdingOf() judges one file with the help of the other. The repositories work over the same two
 * database objects.
 */
#include "hub/src/data/hub_data.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <QtCore/QDebug>

#include "platform/files/private_files.h"
#include "platform/sql/sync_state.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

// SQLite takes UTF-8 paths whatever the system's narrow code page is.
std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

using Tables = const std::vector<const platform::sql::Table*>*;

// Sync state alone counts as data, so tables are asked only without it, and the loop ends at the
// first one with a row. `tables` is a bare pointer: the list must outlive the queued read.
FileOwner fileOwnerOn(SQLite::Database& c, const std::string& ownerKey, Tables tables) {
    FileOwner out;
    out.named = platform::sql::readSyncState(c, ownerKey);
    out.holdsData = platform::sql::holdsSyncState(c);
    for (const platform::sql::Table* table : *tables) {
        if (out.holdsData) break;
        // The name is the schema's constant.
        out.holdsData = c.execAndGet("SELECT EXISTS (SELECT 1 FROM " + table->name() + ")").getInt() != 0;
    }
    return out;
}

// A failed read becomes a default FileOwner, which holdingOf() judges as nothing, so one
// unreadable file does not keep owners() from answering for the other.
QCoro::Task<FileOwner> readableOwner(QCoro::Task<FileOwner> read, const char* file) {
    try {
        co_return co_await std::move(read);
    } catch (const std::exception& error) {
        qWarning("the account of %s could not be read: %s", file, error.what());
    }
    co_return FileOwner{};
}

QCoro::Task<> writtenOwner(QCoro::Task<> write, const char* file) {
    try {
        co_await std::move(write);
    } catch (const std::exception& error) {
        qWarning("the account of %s could not be stored: %s", file, error.what());
    }
}

}  // namespace

// The empty test comes first, so a file without data is never given the other file's account. Say
// `file` names none but holds rows and `other` names A: the answer is own for A and other for B.
// If neither names one, it is unknown.
Holding holdingOf(const FileOwner& file, const FileOwner& other, const std::string& ulid) {
    std::optional<std::string> owner = file.named;
    if (!owner && !file.holdsData) return Holding::nothing;
    if (!owner) owner = other.named;
    if (!owner) return Holding::unknown;
    return *owner == ulid ? Holding::own : Holding::other;
}

std::unique_ptr<HubData> HubData::open(const fs::path& dataDir) {
    platform::files::createPrivateFolders(dataDir);
    // Made private before SQLite opens them; its journals take the same mode.
    platform::files::createPrivateFile(dataDir / kNotesFile);
    platform::files::createPrivateFile(dataDir / kBudgetFile);
    auto notesDb = std::make_unique<notes::AppDatabase>(utf8(dataDir / kNotesFile));
    auto budgetDb = std::make_unique<budget::AppDatabase>(utf8(dataDir / kBudgetFile));
    // Asked before the cache is opened and written, after which the file would exist either way.
    const bool madeRadarCache = !fs::exists(dataDir / kRadarCacheFile);
    auto radarCache = std::make_unique<platform::prefs::Prefs>(dataDir / kRadarCacheFile);
    // Written at once, so that a later open knows this folder had its own cache from the start.
    if (madeRadarCache) radarCache->clear();
    return std::unique_ptr<HubData>(
        new HubData(std::move(notesDb), std::move(budgetDb), std::move(radarCache), madeRadarCache));
}

HubData::HubData(std::unique_ptr<notes::AppDatabase> notes, std::unique_ptr<budget::AppDatabase> budget,
                 std::unique_ptr<platform::prefs::Prefs> radarCache, bool madeRadarCache)
    : _notes(std::move(notes)),
      _budget(std::move(budget)),
      _radarCache(std::move(radarCache)),
      _madeRadarCache(madeRadarCache) {}

// The repository refers to the database object and is declared after it in the class, so it is
// destroyed first. The check takes no lock: calls must not race.
notes::NoteRepository& HubData::noteRepo() {
    if (!_noteRepo) _noteRepo = std::make_unique<notes::NoteRepository>(*_notes);
    return *_noteRepo;
}

notes::TaskListRepository& HubData::taskListRepo() {
    if (!_taskListRepo) _taskListRepo = std::make_unique<notes::TaskListRepository>(*_notes);
    return *_taskListRepo;
}

notes::TaskRepository& HubData::taskRepo() {
    if (!_taskRepo) _taskRepo = std::make_unique<notes::TaskRepository>(*_notes);
    return *_taskRepo;
}

budget::AccountRepository& HubData::accountRepo() {
    if (!_accountRepo) _accountRepo = std::make_unique<budget::AccountRepository>(*_budget);
    return *_accountRepo;
}

budget::CategoryRepository& HubData::categoryRepo() {
    if (!_categoryRepo) _categoryRepo = std::make_unique<budget::CategoryRepository>(*_budget);
    return *_categoryRepo;
}

budget::TransactionRepository& HubData::transactionRepo() {
    if (!_transactionRepo) _transactionRepo = std::make_unique<budget::TransactionRepository>(*_budget);
    return *_transactionRepo;
}

// Unlike owners(), this uses the object again after its first wait, so the object must live until
// the budget step has begun.
QCoro::Task<> HubData::wipe() {
    co_await _notes->clearAll();
    co_await _budget->clearAll();
}

QCoro::Task<DataOwners> HubData::owners() {
    // Both reads are queued before the first wait: nothing of this object is touched after it.
    auto notesOwner = readableOwner(_notes->executor().read(&fileOwnerOn, std::string(notes::AppDatabase::kOwnerKey),
                                                            &notes::tables::all),
                                    kNotesFile);
    auto budgetOwner = readableOwner(_budget->connection().read(&fileOwnerOn, std::string(budget::AppDatabase::kOwnerKey),
                                                                &budget::AppDatabase::allSchemaEntities()),
                                     kBudgetFile);
    DataOwners out;
    out.notes = co_await std::move(notesOwner);
    out.budget = co_await std::move(budgetOwner);
    co_return out;
}

// QCoro tasks start when called, so both writes are under way before the first wait; each failure
// is caught in its own wrapper and cannot hold back the other file.
QCoro::Task<> HubData::claim(std::string ulid) {
    auto notesWrite = writtenOwner(_notes->setSyncValue(notes::AppDatabase::kOwnerKey, ulid), kNotesFile);
    auto budgetWrite = writtenOwner(_budget->setSyncValue(budget::AppDatabase::kOwnerKey, ulid), kBudgetFile);
    co_await std::move(notesWrite);
    co_await std::move(budgetWrite);
}

}  // namespace hub
