// Seeded random runs of the budget sync against the fake budget server: local edits of
// folios, categories, transactions with receipt photos, shared expenses and settle-ups;
// ledger and shared runs of two service sets on one database (the workspace's and the
// pane's), left overlapping; the other member's expenses; dropped, failing, refused-token,
// malformed and slow answers; the pane closing mid-run; sign-out mid-run. After every step
// no change the user made is silently gone or brought back, and after one clean pass the
// device holds what the server holds.
//
// ZAVRIK_SYNC_SEEDS (how many, default 30: about five seconds), ZAVRIK_SYNC_FIRST_SEED (default 1) and
// ZAVRIK_SYNC_SEED (replay one seed, printing each operation).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "budget/data/repositories/account_repository.h"
#include "budget/data/repositories/category_repository.h"
#include "budget/data/repositories/shared_repository.h"
#include "budget/data/repositories/transaction_repository.h"
#include "budget/data/sync/shared_sync_service.h"
#include "budget/data/sync/wire.h"
#include "budget/tests/budget_sync_support.h"
#include "platform/async/shared.h"
#include "testkit/temp_dir.h"

using namespace std::chrono_literals;
using namespace budget;
using namespace budgettest;
using testkit::FakeBudgetServer;
using testkit::Reply;
using Json = nlohmann::ordered_json;

namespace {

// Seeds that once failed; each stays a case of its own. The choices of a seed are fixed;
// the timing of its runs is real, so a replay may take another interleaving.
const std::vector<std::uint32_t> kFixedSeeds = {12, 52, 2185, 3027, 11604};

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
};

struct Photo {
    std::optional<std::string> bytes;  // none: removed
};

// One service set over the device's database: what a runner (the workspace's or the
// pane's) builds.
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

class Interleaving {
public:
    Interleaving(std::uint32_t seed, bool verbose) : _random(seed), _verbose(verbose) {
        server.addAccount(person(kAnna, "Anna"));
        server.addAccount(person(kBen, "Ben"));
        anna = std::make_unique<Device>(server, kAnna);
        ben = std::make_unique<Device>(server, kBen);
        benRunner = std::make_unique<Runner>(*ben);
        _signIn();
        // A group Anna and Ben share, on the server and both devices.
        const std::string group = runLong(workspace->repo->createGroup("split", "Trip"));
        runLong(workspace->repo->invite(group, "ben"));
        runLong(benRunner->shared->pull());
        runLong(benRunner->repo->acceptInvite(text(*ben->db, "SELECT ulid FROM shared_invites")));
        runLong(workspace->shared->pull());
    }

    ~Interleaving() {
        workspace->cancel();
        pane->cancel();
        _awaitRuns();
    }

    void step() {
        const int pick = std::uniform_int_distribution<int>(0, 99)(_random);
        if (pick < 8) return _addFolioOrCategory();
        if (pick < 12) return _editFolioOrCategory();
        if (pick < 24) return _addTransaction();
        if (pick < 32) return _editOrDeleteTransaction();
        if (pick < 39) return _photo();
        if (pick < 47) return _sharedExpense();
        if (pick < 51) return _settleUp();
        if (pick < 53) return _createOrLeaveGroup();
        if (pick < 58) return _benAddsAnExpense();
        if (pick < 72) return _startRun();
        if (pick < 78) return _awaitRunsStep();
        if (pick < 90) return _fault();
        if (pick < 95) return _closePane();
        if (pick < 97) return _signOutMidRun();
        return _awaitRunsStep();
    }

    // Every change is on the server or still counted as unsynced; nothing deleted is back.
    void checkKept(const std::string& when) {
        SCOPED_TRACE(when);
        // The device first, then the server: runs go on while the device is read, and a row
        // marked clean is on the server before the mark.
        std::map<std::string, std::optional<TransactionRow>> localTxns;
        for (const auto& [ulid, change] : _transactions) localTxns[ulid] = runLong(anna->db->transactionByUlid(ulid));
        std::map<std::string, std::optional<SharedExpenseRow>> localExpenses;
        for (const auto& [ulid, change] : _expenses) {
            localExpenses[ulid] = runLong(SharedStore(*anna->db).sharedExpenseByUlid(ulid));
        }
        const auto serverTxns = byUlid(server.ledgerRows(kAnna, "transactions"));
        for (const auto& [ulid, change] : _transactions) {
            const auto& local = localTxns[ulid];
            if (local && !local->deletedAt && change.deleted) ADD_FAILURE() << "transaction " << ulid << " came back";
            if (local && (local->dirty || local->pendingImagePath || local->pendingImageRemoval)) continue;
            const auto remote = serverTxns.find(ulid);
            const bool live = remote != serverTxns.end() && remote->second["deleted_at"].is_null();
            if (change.deleted) {
                if (live) ADD_FAILURE() << "deleted transaction " << ulid << " is live on the server and clean here";
                continue;
            }
            if (!local) ADD_FAILURE() << "transaction " << ulid << " is gone from the device";
            if (!live) {
                ADD_FAILURE() << "transaction " << ulid << " is clean here but not on the server";
            } else if (wire::minor(remote->second["amount"]) != change.amount) {
                ADD_FAILURE() << "transaction " << ulid << " is clean here with an amount the server lacks";
            }
            const auto photo = _photos.find(ulid);
            if (photo != _photos.end() && server.image(kAnna, ulid) != photo->second.bytes) {
                ADD_FAILURE() << "the photo of " << ulid << " is not on the server and not pending";
            }
        }
        for (const auto& [ulid, change] : _expenses) {
            const auto& local = localExpenses[ulid];
            if (local && !local->deletedAt && change.deleted) ADD_FAILURE() << "shared expense " << ulid << " came back";
            if (local && local->dirty) continue;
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
            if (!local) ADD_FAILURE() << "shared expense " << ulid << " is gone from the device";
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
        for (int pass = 0; pass < 2; ++pass) {
            const SyncReport ledger = runLong(workspace->ledger->sync("EUR"));
            const SharedSyncReport shared = runLong(workspace->shared->sync());
            for (const auto& line : ledger.rejected) note("    refused by the server: " + line);
            for (const auto& line : shared.rejected) note("    refused by the server: " + line);
            if (shared.links > 0) runLong(workspace->ledger->sync("EUR"));
        }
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
            const std::string amount = std::string(table) == "transactions" ? "amount_minor" : "0";
            runLong(anna->db->connection().read(
                [](SQLite::Database& c, const std::string& sql, std::map<std::string, std::int64_t>* out) {
                    SQLite::Statement statement(c, sql);
                    while (statement.executeStep()) (*out)[statement.getColumn(0).getString()] = statement.getColumn(1).getInt64();
                    return 0;
                },
                "SELECT ulid, " + amount + " FROM " + table + " WHERE deleted_at IS NULL", &here));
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

    FakeBudgetServer server;
    std::unique_ptr<Device> anna;
    std::unique_ptr<Device> ben;
    std::unique_ptr<Runner> benRunner;
    std::unique_ptr<Runner> workspace;
    std::unique_ptr<Runner> pane;

private:
    using Rows = std::map<std::string, Json>;

    static Rows byUlid(const std::vector<Json>& rows) {
        Rows out;
        for (const auto& row : rows) out[row["ulid"].get<std::string>()] = row;
        return out;
    }

    std::int64_t count(const std::string& sql) {
        return runLong(anna->db->connection().read(
            [](SQLite::Database& c, const std::string& s) { return c.execAndGet(s).getInt64(); }, sql));
    }
    // Empty when there is no row: a run in flight may have just removed it.
    static std::string text(AppDatabase& db, const std::string& sql) {
        return runLong(db.connection().read(
            [](SQLite::Database& c, const std::string& s) {
                SQLite::Statement statement(c, s);
                return statement.executeStep() ? statement.getColumn(0).getString() : std::string();
            },
            sql));
    }
    std::vector<std::string> column(const std::string& sql) {
        return runLong(anna->db->connection().read(
            [](SQLite::Database& c, const std::string& s) {
                std::vector<std::string> out;
                SQLite::Statement statement(c, s);
                while (statement.executeStep()) out.push_back(statement.getColumn(0).getString());
                return out;
            },
            sql));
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
        pane = std::make_unique<Runner>(*anna);
    }

    void _addFolioOrCategory() {
        if (upTo(1) == 0) {
            note("add folio");
            attempt(AccountRepository(*anna->db).create("Folio " + std::to_string(upTo(99)), "card", "EUR", "x", 0, true));
        } else {
            note("add category");
            attempt(CategoryRepository(*anna->db).create("Cat " + std::to_string(upTo(99)), "expense", "#123456", "x"));
        }
    }

    void _editFolioOrCategory() {
        if (upTo(2) == 0) {
            const auto folios = column("SELECT ulid FROM accounts WHERE deleted_at IS NULL");
            if (folios.empty()) return;
            const std::string ulid = any(folios);
            note("rename folio " + ulid);
            attempt(AccountRepository(*anna->db).update(ulid, "Renamed " + std::to_string(upTo(99)), "y"));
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
            attempt(CategoryRepository(*anna->db).softDelete(ulid));
        }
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
            _transactions[*ulid] = Change{amount, false, {}};
        }
    }

    std::vector<std::string> liveTransactions() {
        std::vector<std::string> out;
        for (const auto& [ulid, change] : _transactions) {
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
                _transactions[ulid].amount = amount;
            }
        } else {
            note("delete transaction " + ulid);
            if (attempt(TransactionRepository(*anna->db).softDelete(ulid))) {
                _transactions[ulid].deleted = true;
                _photos.erase(ulid);
            }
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
            const std::string me = text(*anna->db, "SELECT my_member_ulid FROM shared_groups WHERE ulid = '" + group + "'");
            if (me.empty()) return;
            SharedExpenseInput input;
            input.amountMinor = 100 + upTo(9900);
            input.occurredOn = localNow();
            input.paidBy = me;
            input.members = {me};
            note("add shared expense of " + std::to_string(input.amountMinor) + " in " + group);
            const std::int64_t amount = input.amountMinor;
            const auto ulid = attempt(pane->repo->saveExpense(group, input));
            if (ulid) {
                note("    as " + *ulid);
                _expenses[*ulid] = Change{amount, false, group};
            }
            return;
        }
        const std::string ulid = any(live);
        const auto row = runLong(SharedStore(*anna->db).sharedExpenseByUlid(ulid));
        if (!row || row->deletedAt) return;
        if (kind == 1) {
            const std::string me = text(*anna->db, "SELECT my_member_ulid FROM shared_groups WHERE ulid = '" + row->groupUlid + "'");
            if (me.empty()) return;
            SharedExpenseInput input;
            input.amountMinor = 100 + upTo(9900);
            input.occurredOn = localNow();
            input.paidBy = me;
            input.members = {me};
            note("edit shared expense " + ulid + " to " + std::to_string(input.amountMinor));
            const std::int64_t amount = input.amountMinor;
            if (attempt(pane->repo->saveExpense(row->groupUlid, input, ulid))) _expenses[ulid].amount = amount;
        } else {
            note("delete shared expense " + ulid);
            if (attempt(pane->repo->deleteExpense(ulid))) _expenses[ulid].deleted = true;
        }
    }

    void _settleUp() {
        const auto settled = column("SELECT ulid FROM shared_settlements WHERE deleted_at IS NULL");
        if (!settled.empty() && upTo(1) == 0) {
            note("delete settle-up " + settled.front());
            attempt(pane->repo->deleteSettlement(settled.front()));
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
        attempt(pane->repo->addSettlement(group, 100 + upTo(900), me, other, std::nullopt, "", localNow()));
    }

    void _createOrLeaveGroup() {
        const auto mine = column("SELECT ulid FROM shared_groups WHERE my_role = 'owner'");
        if (upTo(1) == 0 || mine.size() < 2) {
            note("create group");
            attempt(pane->repo->createGroup("split", "Group " + std::to_string(upTo(99))));
            return;
        }
        const std::string group = mine.back();
        note("delete group " + group);
        if (attempt(pane->repo->deleteGroup(group))) {
            for (auto& [ulid, change] : _expenses) {
                if (change.group == group) change.deleted = true;
            }
        }
    }

    void _benAddsAnExpense() {
        const auto all = runLong(ben->db->connection().read([](SQLite::Database& c) {
            std::vector<std::string> out;
            SQLite::Statement statement(c, "SELECT ulid || ' ' || my_member_ulid FROM shared_groups");
            while (statement.executeStep()) out.push_back(statement.getColumn(0).getString());
            return out;
        }));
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

    void _startRun() {
        Runner& runner = upTo(1) == 0 ? *workspace : *pane;
        const bool ledger = upTo(1) == 0;
        note(std::string("start ") + (ledger ? "ledger" : "shared") + " run of the " +
             (&runner == workspace.get() ? "workspace" : "pane"));
        if (ledger) {
            _runs.emplace_back([](QCoro::Task<SyncReport> t) -> QCoro::Task<> { co_await std::move(t); }(
                runner.ledger->sync("EUR")));
        } else {
            _runs.emplace_back([](QCoro::Task<SharedSyncReport> t) -> QCoro::Task<> { co_await std::move(t); }(
                runner.shared->sync()));
        }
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
        };
        static const std::vector<Fault> faults = {
            {"drop a transaction push", "POST", "/transactions", [] { return Reply::drop(); }},
            {"fail a transaction push with 503", "POST", "/transactions", [] { return Reply::json(503, {{"message", "Busy."}}); }},
            {"drop a photo upload", "POST", "/transactions/.*/image", [] { return Reply::drop(); }},
            {"fail a photo upload with 500", "POST", "/transactions/.*/image", [] { return Reply::json(500, {{"message", "Oops."}}); }},
            {"fail a photo removal with 502", "DELETE", "/transactions/.*/image", [] { return Reply::json(502, {{"message", "Oops."}}); }},
            {"drop a shared expense push", "POST", "/shared/groups/.*/expenses", [] { return Reply::drop(); }},
            {"fail a shared update with 500", "PUT", "/shared/expenses/.*", [] { return Reply::json(500, {{"message", "Oops."}}); }},
            {"answer a shared pull with an empty body", "GET", "/shared/changes", [] { return Reply::text(200, "", "application/json"); }},
            {"answer a shared pull with a list", "GET", "/shared/changes", [] { return Reply::json(200, {{"data", Json::array()}}); }},
            {"answer a ledger pull without data", "GET", "/transactions", [] { return Reply::json(200, Json::object()); }},
            {"fail a folio pull with 500", "GET", "/accounts", [] { return Reply::json(500, {{"message", "Oops."}}); }},
            {"slow the next transaction pull", "GET", "/transactions", [] { return Reply::json(200, {{"data", Json::array()}}).after(150ms); }},
        };
        const int pick = upTo(static_cast<int>(faults.size()));
        if (pick == static_cast<int>(faults.size())) {
            note("revoke the access tokens (refresh on 401)");
            server.auth().revokeAccessTokens();
            return;
        }
        const Fault& fault = faults[pick];
        note(fault.what);
        server.scriptOnce(fault.method, fault.path, fault.reply());
    }

    void _closePane() {
        note("close and reopen the pane");
        pane.reset();  // its runs in flight end with it
        pane = std::make_unique<Runner>(*anna);
    }

    void _signOutMidRun() {
        note("sign out mid-run, then sign in again");
        if (_runs.empty()) _startRun();
        // The rows go while the runs may still be waiting for answers: what they get later
        // must write nothing.
        workspace->cancel();
        pane->cancel();
        runLong(anna->db->clearAll());
        anna->ledgerCursor.reset();
        anna->sharedCursor.reset();
        _awaitRuns();
        testkit::drainEvents();
        for (const auto* table : AppDatabase::allSchemaEntities()) {
            EXPECT_EQ(count("SELECT COUNT(*) FROM " + table->name()), 0) << table->name() << " has rows after sign-out";
        }
        EXPECT_FALSE(anna->ledgerCursor.has_value()) << "a cursor was written after sign-out";
        EXPECT_FALSE(anna->sharedCursor.has_value()) << "a cursor was written after sign-out";
        // What was left unsent was given up with the sign-out; the rest comes back with the
        // next full pull.
        _transactions.clear();
        _photos.clear();
        _expenses.clear();
        workspace.reset();
        pane.reset();
        _signIn();
    }

    std::mt19937 _random;
    bool _verbose;
    std::ostringstream _log;
    testkit::TempDir _dir;
    int _photoCount = 0;
    std::map<std::string, Change> _transactions;
    std::map<std::string, Photo> _photos;
    std::map<std::string, Change> _expenses;
    std::vector<platform::async::Shared<void>> _runs;
};

constexpr int kSteps = 40;

// One seed: its steps with the checks after each, then the clean pass. False when it failed.
// The callers stop at the first failing seed, so a failure seen here is this seed's.
bool runSeed(std::uint32_t seed, bool verbose) {
    if (verbose) std::printf("seed %u\n", seed);
    Interleaving run(seed, verbose);
    try {
        for (int i = 0; i < kSteps && !::testing::Test::HasFailure(); ++i) {
            run.step();
            run.checkKept("after step " + std::to_string(i + 1));
        }
        if (!::testing::Test::HasFailure()) run.finish();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "a step threw: " << error.what();
    }
    if (!::testing::Test::HasFailure()) return true;
    ADD_FAILURE() << "seed " << seed << " failed; replay with ZAVRIK_SYNC_SEED=" << seed << "; its operations:\n"
                  << run.log();
    return false;
}

TEST(BudgetSyncInterleavings, FixedSeeds) {
    for (const std::uint32_t seed : kFixedSeeds) {
        if (!runSeed(seed, false)) return;
    }
}

TEST(BudgetSyncInterleavings, RandomSeeds) {
    if (const auto one = envNumber("ZAVRIK_SYNC_SEED")) {
        runSeed(static_cast<std::uint32_t>(*one), true);
        return;
    }
    const long seeds = envNumber("ZAVRIK_SYNC_SEEDS").value_or(30);
    const long first = envNumber("ZAVRIK_SYNC_FIRST_SEED").value_or(1);
    const auto started = std::chrono::steady_clock::now();
    long ran = 0;
    for (long seed = first; seed < first + seeds; ++seed) {
        ++ran;
        if (!runSeed(static_cast<std::uint32_t>(seed), false)) break;
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::printf("budget sync interleavings: %ld seeds from %ld in %lld ms\n", ran, first,
                static_cast<long long>(took.count()));
}

}  // namespace
