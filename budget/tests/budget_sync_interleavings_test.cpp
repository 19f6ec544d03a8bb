// Seeded random runs of the budget sync against the fake budget server: local edits of
// folios (deleted with their transactions), categories, transactions with receipt photos,
// shared expenses and settle-ups; groups created, deleted, joined and left; runs of the
// workspace's own service set, of the open pane's sync runner and of sync-now through the
// workspace's controller, left overlapping on one database; the other member's expenses;
// answers dropped before and after the server applied them, failing, refused-token,
// malformed and slow answers; the pane closing mid-run; sign-out mid-run. After every step
// no change the user made is silently gone or brought back, and after one clean pass the
// device holds what the server holds.
//
// ZAVRIK_SYNC_SEEDS (how many, default 300), ZAVRIK_SYNC_FIRST_SEED (default 1),
// ZAVRIK_SYNC_STEPS (steps per seed, default 12; scripts/sync-soak runs 40) and
// ZAVRIK_SYNC_SEED (replay one seed, printing each operation).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "budget/app/budget_prefs.h"
#include "budget/app/scope.h"
#include "budget/data/repositories/account_repository.h"
#include "budget/data/repositories/category_repository.h"
#include "budget/data/repositories/shared_repository.h"
#include "budget/data/repositories/transaction_repository.h"
#include "budget/data/sync/shared_sync_service.h"
#include "budget/data/sync/wire.h"
#include "budget/embed/budget_embed_controller.h"
#include "budget/tests/budget_sync_support.h"
#include "platform/async/shared.h"
#include "platform/connectivity/connectivity.h"
#include "platform/prefs/prefs.h"
#include "testkit/temp_dir.h"

using namespace std::chrono_literals;
using namespace budget;
using namespace budgettest;
using testkit::FakeBudgetServer;
using testkit::Reply;
using Json = nlohmann::ordered_json;

namespace {

// Seeds that once failed; each stays a case of its own, run with the steps it failed in.
// The choices of a seed are fixed; the timing of its runs is real, so a replay may take
// another interleaving.
const std::vector<std::uint32_t> kFixedSeeds = {12, 52, 167, 184, 1579, 2185, 3027, 11604};
constexpr int kFixedSteps = 40;

std::optional<long> envNumber(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text) return std::nullopt;
    return std::strtol(text, nullptr, 10);
}

// What the user last did to one of their rows.
struct Change {
    std::int64_t amount = 0;
    bool deleted = false;
    std::string group;  // shared rows
    // Gone with a group the user left: the server may keep it, the device must not.
    bool left = false;
};

struct Photo {
    std::optional<std::string> bytes;  // none: removed
};

// A row as the device holds it.
struct Local {
    bool unsent = false;  // dirty, or a photo change pending
    bool deleted = false;
    std::int64_t amount = 0;
};

// One service set over the device's database: the workspace's own budget run (and Ben's).
struct Runner {
    Runner(Device& device) {
        ledger = std::make_unique<SyncService>(nullptr, *device.db, device.api, device.reader(&device.ledgerCursor),
                                               device.writer(&device.ledgerCursor));
        shared = std::make_unique<SharedSyncService>(*device.db, device.api, device.reader(&device.sharedCursor),
                                                     device.writer(&device.sharedCursor));
        repo = std::make_unique<SharedRepository>(*device.db, device.api, *shared);
    }
    void cancel() {
        ledger->cancel();
        shared->cancel();
    }
    std::unique_ptr<SyncService> ledger;
    std::unique_ptr<SharedSyncService> shared;
    std::unique_ptr<SharedRepository> repo;
};

// The open budget pane: a scope over the device's database, tokens and client with the
// workspace's budget preferences, attached to the workspace's controller while open. Its
// runner's own timers are left out (no real waits): the steps start its runs.
struct Pane {
    Pane(Device& device, platform::prefs::Prefs& prefs, const std::string& folder, BudgetEmbedController& embed,
         std::shared_ptr<platform::connectivity::Connectivity> connection)
        : controller(&embed) {
        Scope::Overrides overrides;
        EmbedConfig config;
        config.embedded = true;
        config.hostOwnsTheme = true;
        config.onSessionExpired = [] {};
        overrides.embedConfig = config;
        overrides.database = device.db.get();
        overrides.budgetPrefs = std::make_shared<SharedPreferencesBudgetPrefs>(prefs, "budget.");
        overrides.tokenStore = device.tokens;
        overrides.apiClient = device.api;
        Scope::Options options;
        options.sharedPreferences = &prefs;
        options.documentsFolder = folder;
        options.connectivity = std::move(connection);
        options.syncDebounce = 1h;
        scope = std::make_unique<Scope>(std::move(overrides), std::move(options));
        runLong(scope->auth().restore());
        scope->sync();
        controller->_attach(scope.get());
    }
    ~Pane() {
        if (controller) controller->_detach(scope.get());
    }
    QPointer<BudgetEmbedController> controller;
    std::unique_ptr<Scope> scope;
};

// The server, Anna's and Ben's devices and the workspace's preferences, built once per
// test: a group Anna owns and Ben joined, Anna's ledger seeded, on the server and both
// devices. Each seed starts from that state again: the server's state is loaded back, the
// devices are wiped and pull it afresh.
class World {
public:
    World() {
        server.addAccount(person(kAnna, "Anna"));
        server.addAccount(person(kBen, "Ben"));
        anna = std::make_unique<Device>(server, kAnna);
        ben = std::make_unique<Device>(server, kBen);
        // The fake server's brotli compression of each answer would cost more than the sync.
        for (Device* device : {anna.get(), ben.get()}) {
            device->api->http().options().headers.set("Accept-Encoding", "identity");
        }
        prefs = std::make_unique<platform::prefs::Prefs>(dir.file("prefs.json"));
        Runner annaRunner(*anna);
        Runner benRunner(*ben);
        const std::string group = runLong(annaRunner.repo->createGroup("split", "Trip"));
        runLong(annaRunner.repo->invite(group, "ben"));
        runLong(benRunner.shared->pull());
        const auto invites = runLong(ben->db->connection().read([](SQLite::Database& c) {
            return c.execAndGet("SELECT ulid FROM shared_invites").getString();
        }));
        runLong(benRunner.repo->acceptInvite(invites));
        runLong(annaRunner.ledger->sync("EUR"));
        _start = server.saveState();
    }

    // Back to the start: what a seed did is gone from the server, the devices, their
    // cursors and the preferences; both devices hold what the server holds.
    void reset() {
        server.clearScripts();
        server.clearRequests();
        server.loadState(_start);
        for (Device* device : {anna.get(), ben.get()}) {
            runLong(device->db->clearAll());
            device->ledgerCursor.reset();
            device->sharedCursor.reset();
        }
        prefs->removeWithPrefix("budget.");
        Runner annaRunner(*anna);
        Runner benRunner(*ben);
        runLong(annaRunner.ledger->sync("EUR"));
        runLong(annaRunner.shared->pull());
        runLong(benRunner.shared->pull());
    }

    std::string folder() const { return dir.path(); }

    // A request its client cancelled may still be on its way through the server; a later
    // push overtaking it there would have the older change land last. The runs wait for it.
    void settle() { ASSERT_TRUE(testkit::waitUntil([this] { return server.http().idle(); }, 30s)); }

    testkit::TempDir dir;
    FakeBudgetServer server;
    std::unique_ptr<Device> anna;
    std::unique_ptr<Device> ben;
    std::unique_ptr<platform::prefs::Prefs> prefs;

private:
    Json _start;
};

class Interleaving {
public:
    Interleaving(World& world, std::uint32_t seed, bool verbose)
        : server(world.server),
          anna(world.anna.get()),
          ben(world.ben.get()),
          prefs(world.prefs.get()),
          _world(&world),
          _random(seed),
          _verbose(verbose) {
        world.reset();
        benRunner = std::make_unique<Runner>(*ben);
        _signIn();
    }

    ~Interleaving() {
        workspace->cancel();
        pane.reset();
        _awaitRuns();
    }

    void step() {
        const int pick = std::uniform_int_distribution<int>(0, 99)(_random);
        if (pick < 7) return _addFolioOrCategory();
        if (pick < 12) return _editOrDeleteFolioOrCategory();
        if (pick < 23) return _addTransaction();
        if (pick < 30) return _editOrDeleteTransaction();
        if (pick < 36) return _photo();
        if (pick < 43) return _sharedExpense();
        if (pick < 47) return _settleUp();
        if (pick < 49) return _createOrDeleteGroup();
        if (pick < 51) return _joinOrLeaveBensGroup();
        if (pick < 55) return _benAddsAnExpense();
        if (pick < 70) return _startRun();
        if (pick < 75) return _awaitRunsStep();
        if (pick < 88) return _fault();
        if (pick < 94) return _closePane();
        if (pick < 96) return _signOutMidRun();
        return _awaitRunsStep();
    }

    // Every change is on the server or still counted as unsynced; nothing deleted is back.
    void checkKept(const std::string& when) {
        SCOPED_TRACE(when);
        // The device first, then the server: runs go on while the device is read, and a row
        // marked clean is on the server before the mark.
        std::map<std::string, std::map<std::string, Local>> local;
        for (const auto& [table, rows] : _ledger) local[table] = _localRows(table);
        const auto localExpenses = _localRows("shared_expenses");
        for (const auto& [table, rows] : _ledger) {
            const auto there = byUlid(server.ledgerRows(kAnna, table));
            for (const auto& [ulid, change] : rows) {
                const std::string what = table + " row " + ulid;
                const auto here = local[table].find(ulid);
                const bool held = here != local[table].end();
                if (held && !here->second.deleted && change.deleted) ADD_FAILURE() << what << " came back";
                if (held && here->second.unsent) continue;
                const auto remote = there.find(ulid);
                const bool live = remote != there.end() && remote->second["deleted_at"].is_null();
                if (change.deleted) {
                    if (live) ADD_FAILURE() << "deleted " << what << " is live on the server and clean here";
                    continue;
                }
                if (!held) ADD_FAILURE() << what << " is gone from the device";
                if (!live) {
                    ADD_FAILURE() << what << " is clean here but not on the server";
                } else if (table == "transactions" && wire::minor(remote->second["amount"]) != change.amount) {
                    ADD_FAILURE() << what << " is clean here with an amount the server lacks";
                }
                const auto photo = _photos.find(ulid);
                if (photo != _photos.end() && server.image(kAnna, ulid) != photo->second.bytes) {
                    ADD_FAILURE() << "the photo of " << ulid << " is not on the server and not pending";
                }
            }
        }
        for (const auto& [ulid, change] : _expenses) {
            const auto here = localExpenses.find(ulid);
            const bool held = here != localExpenses.end();
            if (held && !here->second.deleted && change.deleted) ADD_FAILURE() << "shared expense " << ulid << " came back";
            if (held && here->second.unsent) continue;
            if (change.left) continue;  // the server keeps it for the others
            // A deleted group takes its expenses with it.
            const auto group = server.group(change.group);
            std::optional<Json> remote;
            for (const auto& row : server.expenses(change.group)) {
                if (group && (*group)["deleted_at"].is_null() && row.value("ulid", "") == ulid &&
                    row.value("deleted_at", Json()).is_null()) {
                    remote = row;
                }
            }
            if (change.deleted) {
                if (remote) ADD_FAILURE() << "deleted shared expense " << ulid << " is live on the server and clean here";
                continue;
            }
            if (!held) ADD_FAILURE() << "shared expense " << ulid << " is gone from the device";
            if (!remote) {
                ADD_FAILURE() << "shared expense " << ulid << " is clean here but not on the server";
            } else if (wire::minor((*remote)["amount"]) != change.amount) {
                ADD_FAILURE() << "shared expense " << ulid << " is clean here with an amount the server lacks";
            }
        }
    }

    // No faults, no runs left: one clean pass leaves the device equal to the server.
    void finish() {
        server.clearScripts();
        _awaitRuns();
        workspace->cancel();  // a fresh signal for the clean pass
        _world->settle();
        const SyncReport ledger = runLong(workspace->ledger->sync("EUR"));
        const SharedSyncReport shared = runLong(workspace->shared->sync());
        for (const auto& line : ledger.rejected) note("    refused by the server: " + line);
        for (const auto& line : shared.rejected) note("    refused by the server: " + line);
        if (shared.links > 0) runLong(workspace->ledger->sync("EUR"));
        checkKept("after the clean pass");
        EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE dirty = 1 OR pending_image_path IS NOT NULL OR "
                        "pending_image_removal = 1"),
                  0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM shared_expenses WHERE dirty = 1") +
                      count("SELECT COUNT(*) FROM shared_settlements WHERE dirty = 1"),
                  0);
        for (const char* table : {"accounts", "categories", "transactions"}) {
            std::map<std::string, std::int64_t> there;
            for (const auto& row : server.ledgerRows(kAnna, table)) {
                if (!row["deleted_at"].is_null()) continue;
                there[row["ulid"].get<std::string>()] = std::string(table) == "transactions" ? wire::minor(row["amount"]) : 0;
            }
            std::map<std::string, std::int64_t> here;
            for (const auto& [ulid, row] : _localRows(table)) {
                if (!row.deleted) here[ulid] = row.amount;
            }
            EXPECT_EQ(here, there) << table << " differ from the server's";
        }
        for (const auto& group : groups()) {
            std::map<std::string, std::int64_t> there;
            for (const auto& row : server.expenses(group)) {
                if (row.value("deleted_at", Json()).is_null()) there[row["ulid"].get<std::string>()] = wire::minor(row["amount"]);
            }
            std::map<std::string, std::int64_t> here;
            runLong(anna->db->connection().read(
                [](SQLite::Database& c, const std::string& g, std::map<std::string, std::int64_t>* out) {
                    SQLite::Statement statement(
                        c, "SELECT ulid, amount_minor FROM shared_expenses WHERE deleted_at IS NULL AND group_ulid = ?");
                    statement.bind(1, g);
                    while (statement.executeStep()) (*out)[statement.getColumn(0).getString()] = statement.getColumn(1).getInt64();
                    return 0;
                },
                group, &here));
            EXPECT_EQ(here, there) << "the expenses of group " << group << " differ from the server's";
        }
    }

    std::string log() const { return _log.str(); }

    FakeBudgetServer& server;
    Device* anna;
    Device* ben;
    platform::prefs::Prefs* prefs;
    std::unique_ptr<Runner> benRunner;
    std::shared_ptr<platform::connectivity::FakeConnectivity> connection =
        std::make_shared<platform::connectivity::FakeConnectivity>();
    // The workspace's own budget run and its handle on the pane, per signed-in session.
    std::unique_ptr<Runner> workspace;
    std::unique_ptr<BudgetEmbedController> embed;
    std::unique_ptr<Pane> pane;

private:
    using Rows = std::map<std::string, Json>;

    static Rows byUlid(const std::vector<Json>& rows) {
        Rows out;
        for (const auto& row : rows) out[row["ulid"].get<std::string>()] = row;
        return out;
    }

    // Every row of a ledger or shared-expense table, deleted ones included.
    std::map<std::string, Local> _localRows(const std::string& table) {
        std::string sql = "SELECT ulid, dirty, deleted_at IS NOT NULL, ";
        if (table == "transactions") {
            sql += "amount_minor, pending_image_path IS NOT NULL OR pending_image_removal = 1 FROM transactions";
        } else if (table == "shared_expenses") {
            sql += "amount_minor, 0 FROM shared_expenses";
        } else {
            sql += "0, 0 FROM " + table;
        }
        return runLong(anna->db->connection().read(
            [](SQLite::Database& c, const std::string& q) {
                std::map<std::string, Local> out;
                SQLite::Statement statement(c, q);
                while (statement.executeStep()) {
                    out[statement.getColumn(0).getString()] =
                        Local{statement.getColumn(1).getInt() != 0 || statement.getColumn(4).getInt() != 0,
                              statement.getColumn(2).getInt() != 0, statement.getColumn(3).getInt64()};
                }
                return out;
            },
            sql));
    }

    std::int64_t count(const std::string& sql) {
        return runLong(anna->db->connection().read(
            [](SQLite::Database& c, const std::string& s) { return c.execAndGet(s).getInt64(); }, sql));
    }
    // The first column of the rows, with `param` bound to the one "?" when given.
    static std::vector<std::string> column(AppDatabase& db, const std::string& sql,
                                           std::optional<std::string> param = std::nullopt) {
        return runLong(db.connection().read(
            [](SQLite::Database& c, const std::string& s, const std::optional<std::string>& p) {
                std::vector<std::string> out;
                SQLite::Statement statement(c, s);
                if (p) statement.bind(1, *p);
                while (statement.executeStep()) out.push_back(statement.getColumn(0).getString());
                return out;
            },
            sql, std::move(param)));
    }
    std::vector<std::string> column(const std::string& sql, std::optional<std::string> param = std::nullopt) {
        return column(*anna->db, sql, std::move(param));
    }
    // Empty when there is no row: a run in flight may have just removed it.
    static std::string text(AppDatabase& db, const std::string& sql, std::optional<std::string> param = std::nullopt) {
        const auto rows = column(db, sql, std::move(param));
        return rows.empty() ? std::string() : rows.front();
    }
    std::string myMember(const std::string& group) {
        return text(*anna->db, "SELECT my_member_ulid FROM shared_groups WHERE ulid = ?", group);
    }
    template <class T>
    const T& any(const std::vector<T>& items) {
        return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(_random)];
    }
    int upTo(int n) { return std::uniform_int_distribution<int>(0, n)(_random); }
    void note(const std::string& operation) {
        _log << operation << "\n";
        if (_verbose) std::printf("  %s\n", operation.c_str());
    }

    // A local write may meet a rule (a folio gone meanwhile): that is the user's problem, not lost data.
    template <class T>
    std::optional<T> attempt(QCoro::Task<T> task) {
        try {
            return runLong(std::move(task));
        } catch (const std::exception& error) {
            note(std::string("    refused: ") + error.what());
            return std::nullopt;
        }
    }
    bool attempt(QCoro::Task<> task) {
        try {
            runLong(std::move(task));
            return true;
        } catch (const std::exception& error) {
            note(std::string("    refused: ") + error.what());
            return false;
        }
    }

    void _signIn() {
        workspace = std::make_unique<Runner>(*anna);
        embed = std::make_unique<BudgetEmbedController>();
        _openPane();
    }

    void _openPane() { pane = std::make_unique<Pane>(*anna, *prefs, _world->folder(), *embed, connection); }

    SharedRepository& paneRepo() { return pane->scope->sharedRepository(); }

    void _addFolioOrCategory() {
        if (upTo(1) == 0) {
            note("add folio");
            const auto ulid =
                attempt(AccountRepository(*anna->db).create("Folio " + std::to_string(upTo(99)), "card", "EUR", "x", 0, true));
            if (ulid) _ledger["accounts"][*ulid] = Change{};
        } else {
            note("add category");
            const auto ulid =
                attempt(CategoryRepository(*anna->db).create("Cat " + std::to_string(upTo(99)), "expense", "#123456", "x"));
            if (ulid) _ledger["categories"][*ulid] = Change{};
        }
    }

    void _editOrDeleteFolioOrCategory() {
        if (upTo(2) == 0) {
            const auto folios = column("SELECT ulid FROM accounts WHERE deleted_at IS NULL");
            if (folios.empty()) return;
            const std::string ulid = any(folios);
            if (upTo(1) == 0) {
                note("rename folio " + ulid);
                attempt(AccountRepository(*anna->db).update(ulid, "Renamed " + std::to_string(upTo(99)), "y"));
                return;
            }
            // As the user does it: the folio's transactions first, then the folio.
            note("delete folio " + ulid + " with its transactions");
            for (const auto& txn :
                 column("SELECT ulid FROM transactions WHERE deleted_at IS NULL AND (account_ulid = ?1 OR "
                        "dest_account_ulid = ?1)",
                        ulid)) {
                note("    delete transaction " + txn);
                if (attempt(TransactionRepository(*anna->db).softDelete(txn))) _deleted(_ledger["transactions"][txn], txn);
            }
            if (attempt(AccountRepository(*anna->db).softDelete(ulid))) _deleted(_ledger["accounts"][ulid], ulid);
            return;
        }
        const auto categories = column("SELECT ulid FROM categories WHERE deleted_at IS NULL");
        if (categories.empty()) return;
        const std::string ulid = any(categories);
        if (upTo(1) == 0) {
            note("rename category " + ulid);
            attempt(CategoryRepository(*anna->db).update(ulid, "Renamed " + std::to_string(upTo(99)), "expense", "#654321", "y"));
        } else {
            note("delete category " + ulid);
            if (attempt(CategoryRepository(*anna->db).softDelete(ulid))) _deleted(_ledger["categories"][ulid], ulid);
        }
    }

    void _deleted(Change& change, const std::string& ulid) {
        change.deleted = true;
        _photos.erase(ulid);
    }

    void _addTransaction() {
        const auto folios = column("SELECT ulid FROM accounts WHERE deleted_at IS NULL");
        const auto categories =
            column("SELECT ulid FROM categories WHERE deleted_at IS NULL AND archived = 0 AND kind = 'expense'");
        if (folios.empty() || categories.empty()) return _addFolioOrCategory();
        const std::int64_t amount = 100 + upTo(9900);
        note("add transaction of " + std::to_string(amount));
        const auto ulid = attempt(TransactionRepository(*anna->db).create(any(folios), amount, any(categories), "EUR",
                                                                          std::nullopt, localNow(), TxnType::expense));
        if (ulid) {
            note("    as " + *ulid);
            _ledger["transactions"][*ulid].amount = amount;
        }
    }

    std::vector<std::string> liveTransactions() {
        std::vector<std::string> out;
        for (const auto& [ulid, change] : _ledger["transactions"]) {
            if (!change.deleted) out.push_back(ulid);
        }
        return out;
    }

    void _editOrDeleteTransaction() {
        const auto live = liveTransactions();
        if (live.empty()) return _addTransaction();
        const std::string ulid = any(live);
        const auto row = runLong(anna->db->transactionByUlid(ulid));
        if (!row || row->deletedAt) return;
        if (upTo(2) > 0) {
            const std::int64_t amount = 100 + upTo(9900);
            note("edit transaction " + ulid + " to " + std::to_string(amount));
            if (attempt(TransactionRepository(*anna->db).update(ulid, row->accountUlid, amount, row->categoryUlid,
                                                                std::nullopt, row->note, row->occurredOn,
                                                                TxnType::expense))) {
                _ledger["transactions"][ulid].amount = amount;
            }
        } else {
            note("delete transaction " + ulid);
            if (attempt(TransactionRepository(*anna->db).softDelete(ulid))) _deleted(_ledger["transactions"][ulid], ulid);
        }
    }

    void _photo() {
        const auto live = liveTransactions();
        if (live.empty()) return;
        const std::string ulid = any(live);
        if (upTo(2) > 0) {
            const std::string bytes = "PHOTO" + std::to_string(++_photoCount);
            const std::string path = _dir.file("photo" + std::to_string(_photoCount) + ".jpg");
            std::ofstream(path, std::ios::binary) << bytes;
            note("pick photo " + bytes + " for " + ulid);
            if (attempt(TransactionRepository(*anna->db).attachImage(ulid, path))) _photos[ulid] = Photo{bytes};
        } else {
            note("remove photo of " + ulid);
            if (attempt(TransactionRepository(*anna->db).removeImage(ulid))) _photos[ulid] = Photo{std::nullopt};
        }
    }

    std::vector<std::string> groups() { return column("SELECT ulid FROM shared_groups"); }

    void _sharedExpense() {
        const auto live = [&] {
            std::vector<std::string> out;
            for (const auto& [ulid, change] : _expenses) {
                if (!change.deleted) out.push_back(ulid);
            }
            return out;
        }();
        const int kind = upTo(2);
        if (kind == 0 || live.empty()) {
            const auto all = groups();
            if (all.empty()) return;
            const std::string group = any(all);
            const std::string me = myMember(group);
            if (me.empty()) return;
            SharedExpenseInput input;
            input.amountMinor = 100 + upTo(9900);
            input.occurredOn = localNow();
            input.paidBy = me;
            input.members = {me};
            note("add shared expense of " + std::to_string(input.amountMinor) + " in " + group);
            const std::int64_t amount = input.amountMinor;
            const auto ulid = attempt(paneRepo().saveExpense(group, input));
            if (ulid) {
                note("    as " + *ulid);
                _expenses[*ulid].amount = amount;
                _expenses[*ulid].group = group;
            }
            return;
        }
        const std::string ulid = any(live);
        const auto row = runLong(SharedStore(*anna->db).sharedExpenseByUlid(ulid));
        if (!row || row->deletedAt) return;
        if (kind == 1) {
            const std::string me = myMember(row->groupUlid);
            if (me.empty()) return;
            SharedExpenseInput input;
            input.amountMinor = 100 + upTo(9900);
            input.occurredOn = localNow();
            input.paidBy = me;
            input.members = {me};
            note("edit shared expense " + ulid + " to " + std::to_string(input.amountMinor));
            const std::int64_t amount = input.amountMinor;
            if (attempt(paneRepo().saveExpense(row->groupUlid, input, ulid))) _expenses[ulid].amount = amount;
        } else {
            note("delete shared expense " + ulid);
            if (attempt(paneRepo().deleteExpense(ulid))) _expenses[ulid].deleted = true;
        }
    }

    void _settleUp() {
        const auto settled = column("SELECT ulid FROM shared_settlements WHERE deleted_at IS NULL");
        if (!settled.empty() && upTo(1) == 0) {
            note("delete settle-up " + settled.front());
            attempt(paneRepo().deleteSettlement(settled.front()));
            return;
        }
        const auto pairs = column(
            "SELECT g.my_member_ulid || ' ' || m.ulid || ' ' || g.ulid FROM shared_groups g JOIN shared_members m ON "
            "m.group_ulid = g.ulid AND m.ulid <> g.my_member_ulid");
        if (pairs.empty()) return;
        std::istringstream words(any(pairs));
        std::string me, other, group;
        words >> me >> other >> group;
        note("settle up in " + group);
        attempt(paneRepo().addSettlement(group, 100 + upTo(900), me, other, std::nullopt, "", localNow()));
    }

    void _createOrDeleteGroup() {
        const auto mine = column("SELECT ulid FROM shared_groups WHERE my_role = 'owner'");
        if (upTo(1) == 0 || mine.size() < 2) {
            note("create group");
            attempt(paneRepo().createGroup("split", "Group " + std::to_string(upTo(99))));
            return;
        }
        const std::string group = mine.back();
        note("delete group " + group);
        if (attempt(paneRepo().deleteGroup(group))) {
            for (auto& [ulid, change] : _expenses) {
                if (change.group == group) change.deleted = true;
            }
        }
    }

    // Anna as a plain member: Ben's group, joined by invitation and left again.
    void _joinOrLeaveBensGroup() {
        const auto joined = column("SELECT ulid FROM shared_groups WHERE my_role <> 'owner'");
        if (!joined.empty() && upTo(1) == 0) {
            const std::string group = any(joined);
            note("leave Ben's group " + group);
            if (attempt(paneRepo().leave(group))) {
                for (auto& [ulid, change] : _expenses) {
                    if (change.group == group) change.deleted = change.left = true;
                }
            }
            return;
        }
        note("Ben invites Anna to a new group; she accepts");
        const auto group = attempt(benRunner->repo->createGroup("split", "Ben's " + std::to_string(upTo(99))));
        if (!group || !attempt(benRunner->repo->invite(*group, "anna"))) return;
        if (!attempt(pane->scope->sharedSyncService().pull())) return;
        const std::string invite = text(*anna->db, "SELECT ulid FROM shared_invites WHERE group_ulid = ?", *group);
        if (!invite.empty()) attempt(paneRepo().acceptInvite(invite));
    }

    void _benAddsAnExpense() {
        const auto all = column(*ben->db, "SELECT ulid || ' ' || my_member_ulid FROM shared_groups");
        if (all.empty()) return;
        std::istringstream words(any(all));
        std::string group, me;
        words >> group >> me;
        SharedExpenseInput input;
        input.amountMinor = 100 + upTo(900);
        input.occurredOn = localNow();
        input.paidBy = me;
        input.members = {me};
        note("Ben adds an expense in " + group);
        attempt(benRunner->repo->saveExpense(group, input));
        attempt(benRunner->shared->sync());
    }

    // A run of the workspace's own service set, of the pane's runner, or a sync-now that
    // the workspace hands to the open pane through its controller.
    void _startRun() {
        const int who = upTo(3);
        if (who == 0) {
            note("start a run of the pane's runner");
            _runs.emplace_back(_ignore(pane->scope->sync().syncNow()));
            return;
        }
        if (who == 1) {
            note("sync now from the workspace");
            _runs.emplace_back(embed->syncNow());
            return;
        }
        const bool ledger = upTo(1) == 0;
        note(std::string("start a workspace ") + (ledger ? "ledger" : "shared") + " run");
        if (ledger) {
            _runs.emplace_back(_ignore(workspace->ledger->sync("EUR")));
        } else {
            _runs.emplace_back(_ignore(workspace->shared->sync()));
        }
    }

    template <class T>
    static QCoro::Task<> _ignore(QCoro::Task<T> run) {
        co_await std::move(run);
    }

    void _awaitRuns() {
        for (auto& run : _runs) {
            try {
                runLong(run.get());
            } catch (const std::exception& error) {
                note(std::string("    run ended: ") + error.what());
            }
        }
        _runs.clear();
    }

    void _awaitRunsStep() {
        note("await the runs");
        _awaitRuns();
    }

    void _fault() {
        struct Fault {
            const char* what;
            const char* method;
            const char* path;
            std::function<Reply()> reply;
            bool applied = false;  // the server acts on the request before the answer goes wrong
            bool slow = false;     // the right answer, late
        };
        static const std::vector<Fault> faults = {
            {"drop a transaction push", "POST", "/transactions", [] { return Reply::drop(); }},
            {"drop a transaction push after the server applied it", "POST", "/transactions", [] { return Reply::drop(); }, true},
            {"drop a deletion after the server applied it", "DELETE", "/(transactions|accounts|categories)/[^/]*", [] { return Reply::drop(); }, true},
            {"drop a folio or category push after the server applied it", "POST", "/(accounts|categories)", [] { return Reply::drop(); }, true},
            {"fail a transaction push with 503", "POST", "/transactions", [] { return Reply::json(503, {{"message", "Busy."}}); }},
            {"drop a photo upload", "POST", "/transactions/.*/image", [] { return Reply::drop(); }},
            {"drop a photo upload after the server applied it", "POST", "/transactions/.*/image", [] { return Reply::drop(); }, true},
            {"fail a photo upload with 500", "POST", "/transactions/.*/image", [] { return Reply::json(500, {{"message", "Oops."}}); }},
            {"fail a photo removal with 502", "DELETE", "/transactions/.*/image", [] { return Reply::json(502, {{"message", "Oops."}}); }},
            {"drop a shared expense push", "POST", "/shared/groups/.*/expenses", [] { return Reply::drop(); }},
            {"drop a shared expense push after the server applied it", "POST", "/shared/groups/.*/expenses", [] { return Reply::drop(); }, true},
            {"drop a shared update after the server applied it", "PUT", "/shared/expenses/.*", [] { return Reply::drop(); }, true},
            {"drop a shared deletion after the server applied it", "DELETE", "/shared/(expenses|settlements)/.*", [] { return Reply::drop(); }, true},
            {"drop a settle-up push after the server applied it", "POST", "/shared/groups/.*/settlements", [] { return Reply::drop(); }, true},
            {"fail a shared update with 500", "PUT", "/shared/expenses/.*", [] { return Reply::json(500, {{"message", "Oops."}}); }},
            {"answer a shared pull with an empty body", "GET", "/shared/changes", [] { return Reply::text(200, "", "application/json"); }},
            {"answer a shared pull with a list", "GET", "/shared/changes", [] { return Reply::json(200, {{"data", Json::array()}}); }},
            {"answer a ledger pull without data", "GET", "/transactions", [] { return Reply::json(200, Json::object()); }},
            {"fail a folio pull with 500", "GET", "/accounts", [] { return Reply::json(500, {{"message", "Oops."}}); }},
            {"slow the next transaction pull", "GET", "/transactions", {}, false, true},
            {"slow the next shared pull", "GET", "/shared/changes", {}, false, true},
            {"slow the next shared expense push", "POST", "/shared/groups/.*/expenses", {}, false, true},
        };
        const int pick = upTo(static_cast<int>(faults.size()));
        if (pick == static_cast<int>(faults.size())) {
            note("revoke the access tokens (refresh on 401)");
            server.auth().revokeAccessTokens();
            return;
        }
        const Fault& fault = faults[pick];
        note(fault.what);
        if (fault.slow) {
            server.delayOnce(fault.method, fault.path, 5ms);
        } else if (fault.applied) {
            server.scriptOnceAfterApplying(fault.method, fault.path, fault.reply());
        } else {
            server.scriptOnce(fault.method, fault.path, fault.reply());
        }
    }

    void _closePane() {
        note("close and reopen the pane");
        pane.reset();  // its runs in flight end with it
        _world->settle();
        _openPane();
    }

    // As the workspace signs out: its own run and the pane's are cancelled and awaited, the
    // pane closes, the budget preferences and the data go; then the next sign-in.
    void _signOutMidRun() {
        note("sign out mid-run, then sign in again");
        if (_runs.empty()) _startRun();
        workspace->cancel();
        attempt(embed->cancelSync());
        pane.reset();
        embed->dispose();
        prefs->removeWithPrefix("budget.");
        runLong(anna->db->clearAll());
        anna->ledgerCursor.reset();
        anna->sharedCursor.reset();
        // What the runs get from here on must write nothing.
        _awaitRuns();
        _world->settle();
        testkit::drainEvents();
        for (const auto* table : AppDatabase::allSchemaEntities()) {
            EXPECT_EQ(count("SELECT COUNT(*) FROM " + table->name()), 0) << table->name() << " has rows after sign-out";
        }
        EXPECT_FALSE(anna->ledgerCursor.has_value()) << "a cursor was written after sign-out";
        EXPECT_FALSE(anna->sharedCursor.has_value()) << "a cursor was written after sign-out";
        // What was left unsent was given up with the sign-out; the rest comes back with the
        // next full pull.
        _ledger.clear();
        _photos.clear();
        _expenses.clear();
        workspace.reset();
        embed.reset();
        _signIn();
        EXPECT_FALSE(pane->scope->sync().state().lastSyncedAt) << "the pane's cursor was written after sign-out";
    }

    World* _world;
    std::mt19937 _random;
    bool _verbose;
    std::ostringstream _log;
    testkit::TempDir _dir;
    int _photoCount = 0;
    // Ledger rows by table ("accounts", "categories", "transactions").
    std::map<std::string, std::map<std::string, Change>> _ledger;
    std::map<std::string, Photo> _photos;
    std::map<std::string, Change> _expenses;
    std::vector<platform::async::Shared<void>> _runs;
};

// One seed: its steps with the checks after each, then the clean pass. False when it failed.
// The callers stop at the first failing seed, so a failure seen here is this seed's.
bool runSeed(World& world, std::uint32_t seed, int steps, bool verbose) {
    if (verbose) std::printf("seed %u, %d steps\n", seed, steps);
    Interleaving run(world, seed, verbose);
    try {
        for (int i = 0; i < steps && !::testing::Test::HasFailure(); ++i) {
            run.step();
            run.checkKept("after step " + std::to_string(i + 1));
        }
        if (!::testing::Test::HasFailure()) run.finish();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "a step threw: " << error.what();
    }
    if (!::testing::Test::HasFailure()) return true;
    ADD_FAILURE() << "seed " << seed << " failed; replay with ZAVRIK_SYNC_SEED=" << seed
                  << " ZAVRIK_SYNC_STEPS=" << steps << "; its operations:\n"
                  << run.log();
    return false;
}

TEST(BudgetSyncInterleavings, FixedSeeds) {
    World world;
    for (const std::uint32_t seed : kFixedSeeds) {
        if (!runSeed(world, seed, kFixedSteps, false)) return;
    }
}

TEST(BudgetSyncInterleavings, RandomSeeds) {
    const int steps = static_cast<int>(envNumber("ZAVRIK_SYNC_STEPS").value_or(12));
    if (const auto one = envNumber("ZAVRIK_SYNC_SEED")) {
        World world;
        runSeed(world, static_cast<std::uint32_t>(*one), steps, true);
        return;
    }
    const long seeds = envNumber("ZAVRIK_SYNC_SEEDS").value_or(300);
    const long first = envNumber("ZAVRIK_SYNC_FIRST_SEED").value_or(1);
    const auto started = std::chrono::steady_clock::now();
    long ran = 0;
    // Every request is a connection of its own, and each closed one holds its port pair
    // for a minute: a fresh server (on another port) every so many seeds keeps a long soak
    // clear of running out of them.
    constexpr long kSeedsPerServer = 100;
    std::unique_ptr<World> world;
    for (long seed = first; seed < first + seeds; ++seed) {
        if ((seed - first) % kSeedsPerServer == 0) {
            world.reset();
            world = std::make_unique<World>();
        }
        ++ran;
        if (!runSeed(*world, static_cast<std::uint32_t>(seed), steps, false)) break;
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::printf("budget sync interleavings: %ld seeds of %d steps from %ld in %lld ms\n", ran, steps, first,
                static_cast<long long>(took.count()));
}

}  // namespace
