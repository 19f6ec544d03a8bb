/*
 * Runs one pass of two-way sync between the local SQLite ledger and a server: pending local
 * changes are pushed over HTTP first, then the server's rows are pulled and applied.
 * SyncService::sync drives the pass and keeps its state in a shared Run, which lets the coroutines
 * outlive the service; each wait is followed by a check of the cancel signal before the database
 * is used again. Pulled pages go through applyPulledPage inside a database transaction, where rows
 * with unsent local edits are left alone and rows that cannot be stored are skipped and remembered
 * by id. Folios and categories come before transactions in both directions, because transactions
 * refer to them. The cursor for the next pass is written last.
 */
#include "budget/data/sync/sync_service.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <unordered_set>

#include <QtCore/QDebug>

#include "budget/core/ulid.h"
#include "budget/data/sync/wire.h"
#include "platform/http/json_answer.h"
#include "platform/http/segment.h"
#include "platform/json/json_items.h"
#include "platform/json/json_reader.h"
#include "platform/sql/statements.h"
#include "platform/sql/sync_state.h"

namespace budget {

using platform::http::HttpError;
using platform::http::Json;
using platform::http::Request;
using platform::http::Response;
using platform::sql::Value;

namespace {

// How far a pull reaches back behind the stored cursor. A cursor of 12:10:00 asks for rows since
// 12:05:00, so a row stamped a little before the cursor but saved after the last pull still comes.
// Rows seen before come again, and the upsert writes them over themselves.
constexpr auto kOverlap = std::chrono::seconds(300);

// Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
std::int64_t truncated(double value) {
    // The cast below is undefined for a double outside the int64 range, whose limit is about
    // 9.22e18. NaN, the infinities and anything beyond the bound become 0 instead.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e18) return 0;
    return static_cast<std::int64_t>(std::trunc(value));
}

// What applying one page keeps between its rows.
struct PageWork {
    // The transactions that may have stored items (see transactionsWithItems).
    std::unordered_set<std::string> withItems;
    // Skipped ids, logged once the page is done: a page applied again after a failed row
    // does not log them twice.
    std::vector<std::string> skipped;
    // The stored transaction's flags, asked once per row: prepared once per page.
    std::optional<SQLite::Statement> storedTransaction;
    // Rows not applied because the ledger cannot hold them.
    int skippedRows = 0;
};

// Skipped ids are logged: a server that sends them is broken, and the row cannot be stored.
void logSkipped(PageWork& work, const std::string& what, const std::string& id) {
    work.skipped.push_back("budget sync: skipped a " + what + " whose id is not a ULID: " + id);
}

// A whole row skipped for its id.
void skipRow(PageWork& work, const std::string& what, const std::string& id) {
    logSkipped(work, what, id);
    ++work.skippedRows;
}

// The canonical "ulid" of a server row; a non-text is a format error.
std::string rowUlid(const Json& row) {
    const auto text = wire::text(row, "ulid");
    if (!text) throw wire::FormatError("a server row without a text \"ulid\"");
    // The result is not yet known to be a ULID: the apply functions test it with wire::isUlid
    // before it reaches a table.
    return canonicalUlid(*text);
}

// A missing "deleted_at" and a null one both mean a live row. Another value means deleted,
// whatever its type: the time itself is not read.
bool isDeleted(const Json& row) {
    const auto it = row.find("deleted_at");
    return it != row.end() && !it->is_null();
}

// A reference to another row; one whose id is not a ULID is skipped like such a row, since
// the id would later go into a request path.
std::optional<std::string> objectUlid(const Json& row, const char* key, PageWork& work) {
    const auto it = row.find(key);
    // A reference that is absent, null or without a text "ulid" is no reference and is not logged.
    // Only a text that fails the ULID test below is.
    if (it == row.end() || !it->is_object()) return std::nullopt;
    const auto ulid = it->find("ulid");
    if (ulid == it->end() || !ulid->is_string()) return std::nullopt;
    std::string canonical = canonicalUlid(ulid->get<std::string>());
    if (!wire::isUlid(canonical)) {
        // Only the reference is dropped, so this logs without raising skippedRows, which counts
        // whole rows.
        logSkipped(work, key, canonical);
        return std::nullopt;
    }
    return canonical;
}

// Lets callers read an absent member as JSON null without testing a pointer. The reference points
// into `row` or at the static null, so it must not outlive `row`.
const Json& memberOr(const Json& row, const char* key) {
    static const Json kNull;
    const Json* value = platform::json::member(row, key);
    return value ? *value : kNull;
}

// One server row by the apply rule; answers whether it was applied.
bool applyAccount(SQLite::Database& c, const Json& row, PageWork& work) {
    const std::string ulid = rowUlid(row);
    if (!wire::isUlid(ulid)) {
        skipRow(work, "folio", ulid);
        return false;
    }
    const auto local = ledger::accountByUlid(c, ulid);
    // Unsent local edits win: a dirty row is left as it is, even when the server has deleted it.
    // This test must therefore stay ahead of the deletion below.
    if (local && local->dirty) return false;
    if (isDeleted(row)) {
        // A deletion of a row that was not stored here changes nothing, so it is not counted as
        // applied.
        if (!local) return false;
        platform::sql::remove(c, tables::accounts, {Value(ulid)});
        return true;
    }
    AccountRow out;
    out.ulid = ulid;
    const auto name = wire::text(row, "name");
    // The name has no fallback, unlike the type, currency, color and icon. The throw reaches
    // applyRows, which decides whether the row alone is skipped or the page stops.
    if (!name) throw wire::FormatError("folio " + ulid + " without a text \"name\"");
    out.name = *name;
    out.type = wire::text(row, "type").value_or("other");
    out.startingBalanceMinor = wire::minor(memberOr(row, "starting_balance"));
    out.currency = wire::text(row, "currency").value_or("USD");
    out.color = wire::text(row, "color").value_or("#6C4BD8");
    out.icon = wire::text(row, "icon").value_or("🏦");
    out.tracked = wire::boolean(row, "tracked").value_or(true);
    out.archived = wire::boolean(row, "archived").value_or(false);
    out.position = truncated(wire::number(row, "position").value_or(0));
    out.system = wire::text(row, "system");
    out.updatedAt = wire::when(memberOr(row, "updated_at"));
    // The version is a local number and is carried over rather than read from the server.
    // markCleanOn compares it with the version that was sent.
    out.version = local ? local->version : 1;
    out.dirty = false;
    platform::sql::upsert(c, wire::wholeRow(tables::accounts, out));
    return true;
}

// Follows the same order as applyAccount: id test, unsent edits win, deletion, then an upsert
// built from the server's fields with fallbacks.
bool applyCategory(SQLite::Database& c, const Json& row, PageWork& work) {
    const std::string ulid = rowUlid(row);
    if (!wire::isUlid(ulid)) {
        skipRow(work, "category", ulid);
        return false;
    }
    const auto local = ledger::categoryByUlid(c, ulid);
    if (local && local->dirty) return false;
    if (isDeleted(row)) {
        if (!local) return false;
        platform::sql::remove(c, tables::categories, {Value(ulid)});
        return true;
    }
    CategoryRow out;
    out.ulid = ulid;
    const auto name = wire::text(row, "name");
    if (!name) throw wire::FormatError("category " + ulid + " without a text \"name\"");
    out.name = *name;
    out.kind = wire::text(row, "kind").value_or("expense");
    out.color = wire::text(row, "color").value_or("#7B8794");
    out.icon = wire::text(row, "icon").value_or("🔖");
    out.isDefault = wire::boolean(row, "is_default").value_or(false);
    out.archived = wire::boolean(row, "archived").value_or(false);
    out.position = truncated(wire::number(row, "position").value_or(0));
    out.updatedAt = wire::when(memberOr(row, "updated_at"));
    out.version = local ? local->version : 1;
    out.dirty = false;
    platform::sql::upsert(c, wire::wholeRow(tables::categories, out));
    return true;
}

// The transactions that have items, read once per page: the schema has no index on
// `transaction_ulid`, so deleting a row's old items scans the whole items table, and doing
// that for every pulled row made a large first pull quadratic. Rows outside the set have
// nothing to delete. The set may hold more than is stored, never less.
std::unordered_set<std::string> transactionsWithItems(SQLite::Database& c) {
    std::unordered_set<std::string> out;
    // Repeats are left to the set: DISTINCT would sort the whole items table first.
    SQLite::Statement statement(c, "SELECT transaction_ulid FROM transaction_items");
    std::string_view previous;  // a row's items mostly follow one another
    while (statement.executeStep()) {
        const SQLite::Column column = statement.getColumn(0);
        const std::string_view ulid(static_cast<const char*>(column.getText()), static_cast<std::size_t>(column.getBytes()));
        // `ulid` views SQLite's own buffer, which the next step may overwrite, so `previous` is
        // pointed at the string held by the set. Elements of an unordered_set stay in place when
        // it grows, which keeps that view valid.
        if (ulid != previous) previous = *out.emplace(ulid).first;
    }
    return out;
}

void deleteItems(SQLite::Database& c, const std::string& ulid, std::unordered_set<std::string>& withItems) {
    // The erase is both the test and the update. A transaction outside the set costs no table
    // scan, and one whose items are deleted here leaves the set until applyTransaction stores new
    // items for it.
    if (withItems.erase(ulid) == 0) return;
    SQLite::Statement items(c, "DELETE FROM transaction_items WHERE transaction_ulid = ?");
    items.bind(1, ulid);
    items.exec();
}

// What the apply rule needs of a stored transaction.
struct StoredTransaction {
    bool dirty = false;
    std::int64_t version = 1;
    std::optional<std::string> pendingImagePath;
    bool pendingImageRemoval = false;
};

// Reads only the four columns the apply rule needs. Gives nullopt when the transaction is not
// stored.
std::optional<StoredTransaction> storedTransaction(SQLite::Database& c, const std::string& ulid, PageWork& work) {
    if (!work.storedTransaction) {
        work.storedTransaction.emplace(
            c, "SELECT dirty, version, pending_image_path, pending_image_removal FROM transactions WHERE ulid = ?");
    }
    SQLite::Statement& query = *work.storedTransaction;
    // The early return below leaves the statement stepped, and SQLite refuses to bind to a
    // statement that has not been reset since its last step.
    query.reset();
    query.bind(1, ulid);
    if (!query.executeStep()) return std::nullopt;
    StoredTransaction out;
    out.dirty = query.getColumn(0).getInt64() != 0;
    out.version = query.getColumn(1).getInt64();
    if (!query.getColumn(2).isNull()) out.pendingImagePath = query.getColumn(2).getString();
    out.pendingImageRemoval = query.getColumn(3).getInt64() != 0;
    // A statement standing on a row keeps its read open. The values are copied out by now, so the
    // read is ended before the caller writes to the same table or a savepoint is rolled back.
    query.reset();
    return out;
}

// Replaces a transaction and its items with what the server sent. The pending photo fields are the
// exception, since they describe work this device still has to do. The function relies on its
// caller's savepoint: a throw between its writes is undone there.
bool applyTransaction(SQLite::Database& c, const Json& row, PageWork& work) {
    const std::string ulid = rowUlid(row);
    if (!wire::isUlid(ulid)) {
        skipRow(work, "transaction", ulid);
        return false;
    }
    const auto local = storedTransaction(c, ulid, work);
    if (local && local->dirty) return false;
    if (isDeleted(row)) {
        if (!local) return false;
        // Items sit in a table of their own and are deleted explicitly, along with the transaction
        // that owns them.
        deleteItems(c, ulid, work.withItems);
        platform::sql::remove(c, tables::transactions, {Value(ulid)});
        return true;
    }
    const auto account = objectUlid(row, "account", work);
    // A transaction cannot be stored without its account. Nothing has been written yet, so a row
    // already stored under this ulid stays as it was.
    if (!account) return false;

    TransactionRow out;
    out.ulid = ulid;
    out.accountUlid = *account;
    // A destination account or category that cannot be used becomes empty, and the transaction is
    // still stored.
    out.destAccountUlid = objectUlid(row, "dest_account", work);
    out.categoryUlid = objectUlid(row, "category", work);
    const auto type = wire::text(row, "type");
    if (!type) throw wire::FormatError("transaction " + ulid + " without a text \"type\"");
    out.type = *type;
    // A null amount is no amount: stored as 0 it would show an expense the server does not hold.
    if (const Json* amount = platform::json::member(row, "amount"); amount && amount->is_null()) {
        throw wire::FormatError("transaction " + ulid + " with a null \"amount\"");
    }
    out.amountMinor = wire::minor(memberOr(row, "amount"));
    out.currency = wire::text(row, "currency").value_or("USD");
    out.occurredOn = wire::day(memberOr(row, "occurred_on"), "transaction " + ulid, false);
    out.note = wire::text(row, "note");
    out.hasImage = wire::boolean(row, "has_image").value_or(false);
    if (const auto& split = memberOr(row, "split"); split.is_object()) {
        out.splitUlid = objectUlid(row, "split", work);
        out.splitPart = wire::text(split, "part");
    }
    if (const auto& paidBy = memberOr(row, "paid_by"); paidBy.is_object()) out.paidByName = wire::text(paidBy, "name");
    out.updatedAt = wire::when(memberOr(row, "updated_at"));
    out.version = local ? local->version : 1;
    out.dirty = false;
    // A photo (or removal) that has not gone up stays pending: the server does not know it yet.
    if (local) {
        // The upsert is given the whole row, so without these copies the empty defaults in `out`
        // would replace the pending values and the photo would not be sent.
        out.pendingImagePath = local->pendingImagePath;
        out.pendingImageRemoval = local->pendingImageRemoval;
    }

    std::vector<platform::sql::Companion> items;
    if (const auto& list = memberOr(row, "items"); list.is_array()) {
        std::int64_t index = 0;
        for (const auto& element : list) {
            // Counted before the checks below, so an element that is left out still uses up its
            // place: if the second of three is bad, the others get 0 and 2. The server's own
            // "position" takes precedence when it is a number.
            const std::int64_t position = index++;
            if (!element.is_object()) continue;
            const auto id = element.find("ulid");
            if (id == element.end() || !id->is_string()) continue;
            TransactionItemRow item;
            item.ulid = canonicalUlid(id->get<std::string>());
            if (!wire::isUlid(item.ulid)) {
                logSkipped(work, "receipt item", item.ulid);
                continue;
            }
            item.transactionUlid = ulid;
            item.name = wire::text(element, "name").value_or("");
            item.amountMinor = wire::minor(memberOr(element, "amount"));
            const auto pos = wire::number(element, "position");
            item.position = pos ? truncated(*pos) : position;
            items.push_back(wire::wholeRow(tables::transactionItems, item));
        }
    }
    platform::sql::upsert(c, wire::wholeRow(tables::transactions, out));
    // Items are replaced as a set, not merged. An "items" list that is absent or empty leaves the
    // transaction with none.
    deleteItems(c, ulid, work.withItems);
    if (!items.empty()) {
        platform::sql::insertAll(c, items);
        // Puts back the id that deleteItems just took out. If the same transaction comes twice in
        // a page, the second copy then finds the items of the first and deletes them.
        work.withItems.insert(ulid);
    }
    return true;
}

// Answers whether the row was cleaned. If version 3 was sent and the row has reached version 4
// meanwhile, no row matches, the answer is false and the next push sends it again. A table name
// cannot be bound as a parameter, so it is joined into the text; the callers pass fixed names.
bool markCleanOn(SQLite::Database& c, const std::string& table, const std::string& ulid, std::int64_t version) {
    // Only the version that was sent: an edit made while it was on its way stays dirty.
    SQLite::Statement statement(c, "UPDATE " + table + " SET dirty = 0 WHERE ulid = ? AND version = ? AND dirty = 1");
    statement.bind(1, ulid);
    statement.bind(2, version);
    return statement.exec() > 0;
}

// The balance goes out in major units. Currency, position and system are not sent, though a pull
// reads them from the server.
Json accountBody(const AccountRow& row) {
    Json body = Json::object();
    body["ulid"] = row.ulid;
    body["name"] = row.name;
    body["type"] = row.type;
    body["starting_balance"] = wire::major(row.startingBalanceMinor);
    body["color"] = row.color;
    body["icon"] = row.icon;
    body["tracked"] = row.tracked;
    body["archived"] = row.archived;
    return body;
}

// Leaves out is_default and position, which a pull reads but a push does not send.
Json categoryBody(const CategoryRow& row) {
    Json body = Json::object();
    body["ulid"] = row.ulid;
    body["name"] = row.name;
    body["kind"] = row.kind;
    body["color"] = row.color;
    body["icon"] = row.icon;
    body["archived"] = row.archived;
    return body;
}

// Sends an explicit null instead of leaving the key out, so that a cleared note or category is
// visible in the body.
Json nullable(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// References go out as plain ulid texts, whereas a pull receives them as objects with a "ulid"
// member. Item positions are not sent, only the order of the list, and "items" is present even
// when empty.
Json transactionBody(const TransactionRow& row, const std::vector<TransactionItemRow>& items) {
    Json body = Json::object();
    body["ulid"] = row.ulid;
    body["type"] = row.type;
    body["amount"] = wire::major(row.amountMinor);
    body["occurred_on"] = wire::dayText(row.occurredOn);
    body["note"] = nullable(row.note);
    body["account"] = row.accountUlid;
    body["dest_account"] = nullable(row.destAccountUlid);
    body["category"] = nullable(row.categoryUlid);
    Json list = Json::array();
    for (const auto& item : items) {
        Json entry = Json::object();
        entry["ulid"] = item.ulid;
        entry["name"] = item.name;
        entry["amount"] = wire::major(item.amountMinor);
        list.push_back(std::move(entry));
    }
    body["items"] = std::move(list);
    return body;
}

// Both a missing cursor and an unreadable one give nullopt, which makes _pull ask for everything.
// sync() treats only the missing one as a first pass.
std::optional<DateTime> parseCursor(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return platform::sql::parseIso8601(*text);
}

// The one entry to the apply functions. They look up members straight away, so a row that is not
// an object is turned away here.
bool applyRow(SQLite::Database& c, const Json& row, PulledKind kind, PageWork& work) {
    if (!row.is_object()) throw wire::FormatError("a server row that is not an object");
    switch (kind) {
    case PulledKind::folio: return applyAccount(c, row, work);
    case PulledKind::category: return applyCategory(c, row, work);
    case PulledKind::transaction: return applyTransaction(c, row, work);
    }
    return false;
}

}  // namespace

namespace {

const char* kindName(PulledKind kind) {
    switch (kind) {
    case PulledKind::folio: return "folio";
    case PulledKind::category: return "category";
    case PulledKind::transaction: return "transaction";
    }
    return "row";
}

// The id is shown as the server sent it, cut to 40 bytes so that an overlong one does not fill the
// log.
std::string rowIdForLog(const Json& row) {
    const Json* ulid = row.is_object() ? platform::json::member(row, "ulid") : nullptr;
    return ulid && ulid->is_string() ? ulid->get_ref<const std::string&>().substr(0, 40) : std::string("(no id)");
}

}  // namespace

namespace {

// `skippedIds` gains the canonical ids of rows that threw a row error. A row skipped because its
// id is not a ULID is only counted and logged.
PageOutcome applyRows(SQLite::Database& c, const Json& rows, PulledKind kind, std::set<std::string>& skippedIds) {
    // One savepoint for the whole page rather than one per row, which cost as much as the
    // rows' own writes. When a row fails, the page goes back to its start and is applied
    // again row by row, each under a savepoint of its own: a row that cannot be stored is
    // skipped whole and the others go in, so that one bad row never stops every later pass.
    PageOutcome outcome;
    PageWork work;
    // Building the set reads the whole items table, so it is done only for the kind that has
    // items.
    if (kind == PulledKind::transaction) work.withItems = transactionsWithItems(c);
    c.exec("SAVEPOINT apply_page");
    try {
        for (const auto& row : rows) {
            if (applyRow(c, row, kind, work)) ++outcome.applied;
        }
        c.exec("RELEASE apply_page");
        outcome.skipped = work.skippedRows;
        for (const auto& line : work.skipped) qWarning("%s", line.c_str());
        return outcome;
    } catch (const std::exception&) {
        // ROLLBACK TO undoes the writes but leaves the savepoint open. The second attempt runs
        // inside it, and the RELEASE near the end closes it.
        c.exec("ROLLBACK TO apply_page");
    }
    // The first attempt's counts describe work that was just undone. Had 30 rows gone in before
    // the failure, they would otherwise be counted twice.
    outcome = PageOutcome{};
    work.skipped.clear();
    work.skippedRows = 0;
    // The first attempt took ids out of the set as it deleted items, and the rollback brought
    // those items back. Going on with the old set would leave stale items beside the new ones.
    if (kind == PulledKind::transaction) work.withItems = transactionsWithItems(c);
    for (const auto& row : rows) {
        c.exec("SAVEPOINT apply_row");
        try {
            if (applyRow(c, row, kind, work)) ++outcome.applied;
            c.exec("RELEASE apply_row");
        } catch (const std::exception& error) {
            c.exec("ROLLBACK TO apply_row");
            // The rollback alone keeps the savepoint on the stack, so without this the next row's
            // savepoint would nest inside it.
            c.exec("RELEASE apply_row");
            // An error that isRowError accepts costs this row only. Another ends the loop and is
            // handed back in the outcome instead of being thrown.
            if (!wire::isRowError(error)) {
                // The rows before it stay; the cursor does not move, so they come again.
                outcome.error = error.what();
                break;
            }
            ++work.skippedRows;
            if (const Json* ulid = row.is_object() ? platform::json::member(row, "ulid") : nullptr; ulid && ulid->is_string())
                skippedIds.insert(canonicalUlid(ulid->get<std::string>()));
            work.skipped.push_back(std::string("budget sync: skipped a pulled ") + kindName(kind) + " " +
                                   rowIdForLog(row) + " the ledger cannot hold: " + error.what());
            // Its items may have been taken out of the set before the rollback put them back;
            // the set may hold more than is stored, never less.
            if (kind == PulledKind::transaction && row.is_object()) {
                const Json* ulid = platform::json::member(row, "ulid");
                if (ulid && ulid->is_string()) work.withItems.insert(canonicalUlid(ulid->get<std::string>()));
            }
        }
    }
    // Reached after the `break` too, which is how the rows applied before the error are kept.
    c.exec("RELEASE apply_page");
    outcome.skipped = work.skippedRows;
    for (const auto& line : work.skipped) qWarning("%s", line.c_str());
    return outcome;
}

// The sync state key that holds a kind's unshown ids. The page, the count and the reset all go
// through it; with a different text, the ids already stored under the old key would no longer be
// found.
const char* unshownKey(PulledKind kind) {
    switch (kind) {
    case PulledKind::folio: return "unshown.accounts";
    case PulledKind::category: return "unshown.categories";
    case PulledKind::transaction: return "unshown.transactions";
    }
    return "unshown";
}

}  // namespace

// Applies one page and keeps the stored list of unshown ids in step with it. For example, with
// three rows of which one cannot be held, plus one live row that is too long, the outcome is 2
// applied and 2 skipped.
PageOutcome applyPulledPage(SQLite::Database& c, const Json& rows, PulledKind kind, const std::vector<Json>& tooLong) {
    std::set<std::string> skippedIds;
    PageOutcome outcome = applyRows(c, rows, kind, skippedIds);
    // Leaves before the unshown list is touched. The pass fails and the cursor stays, so these
    // rows come again and are settled then.
    if (outcome.error) return outcome;
    // A deletion needs none of the long text: it is applied as any row.
    Json deletions = Json::array();
    for (const auto& row : tooLong) {
        if (row.is_object() && isDeleted(row)) {
            deletions.push_back(row);
            continue;
        }
        ++outcome.skipped;
        const Json* ulid = row.is_object() ? platform::json::member(row, "ulid") : nullptr;
        const std::string id = ulid && ulid->is_string() ? canonicalUlid(ulid->get<std::string>()) : std::string();
        // A row without a text id is counted and logged but not remembered, since no later row
        // could be matched to it to take it off the list.
        if (!id.empty()) skippedIds.insert(id);
        qWarning("budget sync: skipped a pulled %s %s that holds a text longer than this app keeps", kindName(kind),
                 id.empty() ? "(no id)" : id.c_str());
    }
    if (!deletions.empty()) {
        const PageOutcome more = applyRows(c, deletions, kind, skippedIds);
        outcome.applied += more.applied;
        outcome.skipped += more.skipped;
        outcome.error = more.error;
        if (outcome.error) return outcome;
    }
    // The rows this page brought right are unshown no more; those it could not keep are.
    std::set<std::string> unshown = platform::sql::readSyncIds(c, unshownKey(kind));
    const std::set<std::string> before = unshown;
    // The cast gives both pointers the same type, which the braced list needs in order to be
    // deduced.
    for (const Json* list : {&rows, static_cast<const Json*>(&deletions)}) {
        for (const auto& row : *list) {
            const Json* ulid = row.is_object() ? platform::json::member(row, "ulid") : nullptr;
            if (ulid && ulid->is_string()) unshown.erase(canonicalUlid(ulid->get<std::string>()));
        }
    }
    // Must follow the erasing: a row that failed is in `rows` as well, and in the other order it
    // would drop off the list. With {A, B} stored, a page that stores A and fails on C leaves {B,
    // C}.
    unshown.insert(skippedIds.begin(), skippedIds.end());
    if (unshown != before) platform::sql::writeSyncIds(c, unshownKey(kind), unshown);
    return outcome;
}

// Used before a pull without a cursor. An id the server no longer sends would otherwise stay on
// the list, as only a row that comes again can take it off.
void forgetUnshown(SQLite::Database& c) {
    for (const auto kind : {PulledKind::folio, PulledKind::category, PulledKind::transaction})
        platform::sql::writeSyncState(c, unshownKey(kind), std::nullopt);
}

// Counts distinct rows over all passes: one skipped in five passes counts once here, while
// Run::skippedRows counts the skips of the current pass.
int countUnshown(SQLite::Database& c) {
    int count = 0;
    for (const auto kind : {PulledKind::folio, PulledKind::category, PulledKind::transaction})
        count += static_cast<int>(platform::sql::readSyncIds(c, unshownKey(kind)).size());
    return count;
}

// Converts to UTC first, so stored cursors and "updated_since" values share one form whatever zone
// the instant came in.
std::string cursorText(const DateTime& instant) { return platform::sql::encodeDateTime(instant.toUtc()); }

// Reads an HTTP date such as "Thu, 05 Mar 2020 07:08:09 GMT" into 2020-03-05 07:08:09 UTC. The
// weekday is checked for its form only, not against the date. Text that does not fit throws
// FormatException, which serverDate turns into "no date".
DateTime HttpDate::parse(const std::string& text) {
    // Static because compiling a regex costs far more than matching a short header with it.
    static const std::regex kForm(R"(^\w{3}, (\d{2}) (\w{3}) (\d{4}) (\d{2}):(\d{2}):(\d{2}) GMT$)");
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    // Blank text becomes an empty string, which fails the match below and throws like other
    // malformed text.
    const std::string trimmed = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    std::smatch match;
    // The match holds iterators into `trimmed`, so that string has to live as long as the groups
    // are read.
    if (!std::regex_match(trimmed, match, kForm)) throw FormatException("Not an IMF-fixdate", text);
    unsigned month = 0;
    for (unsigned i = 0; i < 12; ++i) {
        // Month names are compared with their case: "mar" matches none of them, leaves `month` at
        // 0 and throws below.
        if (match[2] == kMonths[i]) month = i + 1;
    }
    if (month == 0) throw FormatException("Bad month", text);
    const date::year_month_day day{date::year{std::stoi(match[3])}, date::month{month},
                                   date::day{static_cast<unsigned>(std::stoi(match[1]))}};
    // The pattern lets through two-digit days that do not exist, such as 31 Feb; the calendar
    // check catches them.
    if (!day.ok()) throw FormatException("Not an IMF-fixdate", text);
    // The parts are added as durations, so a second of 60 rolls over into the next minute.
    const auto time = std::chrono::hours(std::stoi(match[4])) + std::chrono::minutes(std::stoi(match[5])) +
                      std::chrono::seconds(std::stoi(match[6]));
    return DateTime::utc(platform::sql::Micros{date::sys_days{day}} + time);
}

// The state of one pass, shared by its coroutines and therefore alive until the last of them ends.
// Its signal is the one current when the pass began, so a later cancel() of the service stops this
// pass but not the next.
struct SyncService::Run {
    std::shared_ptr<SyncSignal> signal;
    // Gone with the service, which cancels the signal; reached through database() only.
    AppDatabase* db;
    std::shared_ptr<ApiClient> api;
    CursorReader readCursor;
    CursorWriter writeCursor;
    ImageChanged onImageChanged;
    // Pulled rows left out so far.
    int skippedRows = 0;
    // The unshown rows of all kinds, those from earlier passes included. It is read from the
    // database once, at the end of the pull.
    int unshown = 0;

    // After any wait the service may be gone: every use of the database checks first.
    AppDatabase& database() const {
        signal->check();
        return *db;
    }
};

namespace {

using RunPtr = std::shared_ptr<SyncService::Run>;

}  // namespace

// Sends through the client with the run's cancel token; after a cancel neither the
// answer nor the failure comes back, only SyncCancelled.
static QCoro::Task<Response> send(std::shared_ptr<SyncSignal> signal, std::shared_ptr<ApiClient> api, Request request) {
    signal->attach(request);
    std::optional<HttpError> failure;
    try {
        Response answer = co_await api->http().fetch(std::move(request));
        // A cancel can arrive while the answer is on its way. Checking here keeps the caller from
        // acting on an answer whose pass is over.
        signal->check();
        co_return answer;
    } catch (const HttpError& error) {
        failure = error;
    }
    signal->check();
    throw *failure;
}

SyncService::SyncService(ImageChanged onImageChanged, AppDatabase& db, std::shared_ptr<ApiClient> api,
                         CursorReader readCursor, CursorWriter writeCursor)
    : _onImageChanged(std::move(onImageChanged)),
      _db(&db),
      _api(std::move(api)),
      _readCursor(std::move(readCursor)),
      _writeCursor(std::move(writeCursor)),
      _seeder(db),
      _signal(std::make_shared<SyncSignal>()) {}

// Passes still waiting hold only a plain pointer to the database. The cancelled token makes their
// next check throw before that pointer is used.
SyncService::~SyncService() { _signal->token.cancel(); }

void SyncService::cancel() {
    _signal->token.cancel();
    // Running passes keep the old, cancelled signal through their Run. Without a new one, each
    // later sync() would be cancelled from the start.
    _signal = std::make_shared<SyncSignal>();
}

// Pushes, pulls and, for a ledger empty on both sides, seeds the defaults. Refused rows are listed
// in the report, while other failures leave as exceptions.
QCoro::Task<SyncReport> SyncService::sync(std::string currency) {
    // Everything the run needs is copied: after a wait it touches only the run.
    auto run = std::make_shared<Run>(Run{_signal, _db, _api, _readCursor, _writeCursor, _onImageChanged});
    FinanceDefaultsSeeder seeder = _seeder;
    std::vector<std::string> rejected;

    // Held until the coroutine ends, so that passes over the same database take turns. The cursor
    // is read only after this, and so includes what the pass ahead has written.
    const auto turn = co_await run->database().syncTurns().take(run->signal->token);
    run->signal->check();
    const auto stored = co_await run->readCursor();
    run->signal->check();
    const bool first = !stored.has_value();
    // Pushing first lets local edits reach the server before its rows are read. In the other order
    // the pull would pass over each dirty row, and the server's answer would predate the edits.
    co_await _push(run, &rejected);
    co_await _pull(run);
    if (first) {
        const auto accounts = co_await run->database().allAccounts();
        const auto categories = co_await run->database().allCategories();
        run->signal->check();
        // Defaults are made only when no cursor was stored and the pull brought neither folios nor
        // categories, so an account that already has data on the server does not get a second set.
        // The extra push sends the new rows in the same pass.
        if (accounts.empty() && categories.empty()) {
            co_await seeder.ensureSeeded(currency);
            run->signal->check();
            co_await _push(run, &rejected);
        }
    }
    co_return SyncReport{std::move(rejected), localNow(), run->skippedRows, run->unshown};
}

namespace {

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

// 1 when the change reached the server, 0 when the server refused it (422).
QCoro::Task<int> pushRow(RunPtr run, std::string collection, Json body, bool deleted, std::string label,
                         std::vector<std::string>* rejected, std::string ulid, bool* restored) {
    // New and changed rows alike are posted to the collection, with the ulid in the body. Only a
    // deletion names the row in its path.
    Request request(deleted ? "DELETE" : "POST", deleted ? collection + wire::path({ulid}) : collection);
    if (!deleted) request.body = std::move(body);
    std::optional<HttpError> failure;
    try {
        co_await send(run->signal, run->api, std::move(request));
        co_return 1;
    } catch (const HttpError& error) {
        failure = error;
    }
    // A row the server does not have is as good as deleted. Counting it as pushed lets the caller
    // purge the local row instead of sending the deletion in each pass.
    if (deleted && failure->status() == 404) co_return 1;
    if (failure->status() == 422) {
        // A refusal concerns this row alone, so it is noted for the report and the pass goes on.
        // The row is not marked clean and stays pending.
        rejected->push_back(label + ": " + ApiException::from(*failure).firstError());
        if (restored) *restored = true;
        co_return 0;
    }
    // Other failures end the whole pass, before the pull and before the cursor is written.
    throw ApiException::from(*failure);
}

// Sends a picked photo, or else a pending removal; a picked file takes precedence over the removal
// flag. Answers 1 when the server took the change, and 0 when nothing was pending, the file was
// gone or the server refused.
QCoro::Task<int> pushImage(RunPtr run, TransactionRow row, std::vector<std::string>* rejected) {
    const std::string label = "photo for transaction on " + wire::dayText(row.occurredOn);
    const std::string ulid = row.ulid;
    // C++ does not allow co_await inside a catch handler, so the error is carried out and dealt
    // with after the try block.
    std::optional<HttpError> failure;
    if (!row.pendingImagePath) {
        if (!row.pendingImageRemoval) co_return 0;
        try {
            const std::string target1 = wire::path({"/transactions", ulid, "/image"});
            co_await send(run->signal, run->api, Request("DELETE", target1));
        } catch (const HttpError& error) {
            // No image on the server is what the removal wanted, so 404 goes on as success.
            if (error.status() != 404) failure = error;
        }
        if (!failure) {
            co_await run->database().clearPendingImage(ulid, std::nullopt, false);
            run->signal->check();
            if (run->onImageChanged) run->onImageChanged(ulid);
            co_return 1;
        }
    } else {
        const std::filesystem::path file(*row.pendingImagePath);
        std::error_code missing;
        // Trying again cannot bring the file back, so the pending mark is cleared and the user is
        // told. The error_code overload makes a failed lookup answer false instead of throwing.
        if (!std::filesystem::is_regular_file(file, missing)) {
            if (co_await run->database().clearPendingImage(ulid, row.pendingImagePath, std::nullopt)) {
                rejected->push_back(label + ": the picked file is no longer on this device");
            }
            co_return 0;
        }
        std::ifstream in(file, std::ios::binary);
        // The whole file is read into memory before it is sent. Binary mode keeps the image bytes
        // unchanged.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        platform::http::Multipart form;
        form.addFile("image", file.filename().string(), std::move(bytes));
        Request request("POST", wire::path({"/transactions", ulid, "/image"}));
        request.body = std::move(form);
        try {
            co_await send(run->signal, run->api, std::move(request));
        } catch (const HttpError& error) {
            failure = error;
        }
        if (!failure) {
            co_await run->database().clearPendingImage(ulid, row.pendingImagePath, true);
            run->signal->check();
            if (run->onImageChanged) run->onImageChanged(ulid);
            std::error_code ignored;
            // Deleted last, when the server has the photo and the row no longer points at the
            // file. Done earlier, a failed upload would have nothing left to send. A failed delete
            // is ignored, since it does not affect the sync.
            std::filesystem::remove(file, ignored);
            co_return 1;
        }
    }
    if (failure->status() == 422) {
        rejected->push_back(label + ": " + ApiException::from(*failure).firstError());
        // A refused photo is dropped, whereas a refused row stays dirty: the same file would be
        // refused again in each pass.
        co_await run->database().clearPendingImage(ulid, row.pendingImagePath, std::nullopt);
        co_return 0;
    }
    throw ApiException::from(*failure);
}

// The answer's Date header in cursor form. A missing or unreadable header gives nullopt, and _pull
// then falls back to the local clock.
std::optional<std::string> serverDate(const Response& answer) {
    const auto header = answer.headers.get("Date");
    if (!header) return std::nullopt;
    try {
        return cursorText(HttpDate::parse(*header));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

PulledPage readPulledPage(Response answer, const std::string& path) {
    PulledPage page;
    page.serverDate = serverDate(answer);
    // Kept as text by the request: read here, a row at a time, only by the bounded reader,
    // so that a row holding a text longer than it takes is that row's fault, not the page's.
    Json rest(Json::value_t::discarded);
    if (platform::http::labelledJson(answer)) {
        rest = platform::json::readOrderedItems(
            answer.body, "data", [&](Json&& row) { page.rows.push_back(std::move(row)); },
            [&](Json&& row) { page.tooLong.push_back(std::move(row)); });
    }
    if (rest.is_discarded()) throw wire::FormatError("GET " + path + " answered without a \"data\" list");
    return page;
}

namespace {

// The row's "updated_at" as an instant. A missing, non-text or unreadable time gives nullopt
// without an error, and such a row takes no part in the paging.
std::optional<platform::sql::Micros> updatedAt(const Json& row) {
    if (!row.is_object()) return std::nullopt;
    const auto it = row.find("updated_at");
    if (it == row.end() || !it->is_string()) return std::nullopt;
    const auto time = platform::sql::parseIso8601(it->get<std::string>());
    if (!time) return std::nullopt;
    return time->instant();
}

}  // namespace

// Looks at every row and so does not depend on their order. Gives nullopt for an empty list or
// when no row has a readable time.
std::optional<platform::sql::Micros> newestUpdate(const Json& rows) {
    std::optional<platform::sql::Micros> newest;
    for (const auto& row : rows) {
        const auto time = updatedAt(row);
        if (time && (!newest || *time > *newest)) newest = time;
    }
    return newest;
}

namespace {

// Any HTTP failure ends the pass here: going on without a page would move the cursor past rows
// that were not read. The parameters are taken by value because a reference could dangle once the
// coroutine waits.
QCoro::Task<PulledPage> get(RunPtr run, std::string path, platform::http::QueryParams query) {
    Request request("GET", path);
    request.query = std::move(query);
    request.responseType = platform::http::ResponseType::Bytes;
    std::optional<HttpError> failure;
    std::optional<Response> answer;
    try {
        answer = co_await send(run->signal, run->api, std::move(request));
    } catch (const HttpError& error) {
        failure = error;
    }
    if (failure) throw ApiException::from(*failure);
    co_return readPulledPage(std::move(*answer), path);
}

QCoro::Task<int> applyPage(RunPtr run, Json rows, PulledKind kind, std::vector<Json> tooLong) {
    run->signal->check();
    // Names the ledger tables this kind's apply function writes; a transaction page writes two.
    platform::sql::TableSet touched{tables::accounts.name()};
    if (kind == PulledKind::category) touched = {tables::categories.name()};
    if (kind == PulledKind::transaction) touched = {tables::transactions.name(), tables::transactionItems.name()};
    const PageOutcome outcome =
        co_await run->database().connection().transaction(touched, &applyPulledPage, std::move(rows), kind,
                                                          std::move(tooLong));
    run->skippedRows += outcome.skipped;
    // Thrown here, once the database transaction is over. Thrown inside it, the error would also
    // undo the rows that applyRows chose to keep.
    if (outcome.error) throw wire::FormatError(*outcome.error);
    co_return outcome.applied;
}

}  // namespace

// Folios and categories go up before transactions, whose bodies refer to them by ulid. The pending
// rows are read once at the start, so an edit made during the push waits for the next pass.
QCoro::Task<int> SyncService::_push(std::shared_ptr<Run> run, std::vector<std::string>* rejected) {
    const PendingChanges pending = co_await run->database().pendingChanges();
    run->signal->check();
    int sent = 0;
    for (const auto& row : pending.accounts) {
        const bool deleted = row.deletedAt.has_value();
        bool refused = false;
        const int n = co_await pushRow(run, "/accounts", accountBody(row), deleted, "folio " + inQuotes(row.name),
                                       rejected, row.ulid, &refused);
        run->signal->check();
        if (n == 1) {
            if (deleted) {
                // A locally deleted row is kept with its deletion time until the server has taken
                // the deletion. Only then can it go for good, as nothing is left to send.
                co_await run->database().purgeAccount(row.ulid);
            } else {
                co_await run->database().connection().write({tables::accounts.name()}, &markCleanOn, std::string("accounts"),
                                                     row.ulid, row.version);
            }
        } else if (deleted && refused) {
            // The server keeps the folio, so it comes back here too.
            co_await run->database().restoreAccount(row.ulid);
        }
        sent += n;
    }
    for (const auto& row : pending.categories) {
        const bool deleted = row.deletedAt.has_value();
        const int n = co_await pushRow(run, "/categories", categoryBody(row), deleted, "category " + inQuotes(row.name),
                                       rejected, row.ulid, nullptr);
        run->signal->check();
        if (n == 1) {
            if (deleted) {
                co_await run->database().purgeCategory(row.ulid);
            } else {
                co_await run->database().connection().write({tables::categories.name()}, &markCleanOn,
                                                     std::string("categories"), row.ulid, row.version);
            }
        }
        sent += n;
    }
    for (const auto& row : pending.transactions) {
        if (!row.dirty) {
            // The row went up before; only its photo (or the photo's removal) did not.
            sent += co_await pushImage(run, row, rejected);
            run->signal->check();
            continue;
        }
        const bool deleted = row.deletedAt.has_value();
        std::vector<TransactionItemRow> items;
        // A deletion sends no body, so its items are not read.
        if (!deleted) items = co_await run->database().itemsFor(row.ulid);
        run->signal->check();
        const int n = co_await pushRow(run, "/transactions", transactionBody(row, items), deleted,
                                       "transaction on " + wire::dayText(row.occurredOn), rejected, row.ulid, nullptr);
        run->signal->check();
        if (n == 1) {
            if (deleted) {
                co_await run->database().purgeItemsFor(row.ulid);
                co_await run->database().purgeTransaction(row.ulid);
            } else {
                co_await run->database().connection().write({tables::transactions.name()}, &markCleanOn,
                                                     std::string("transactions"), row.ulid, row.version);
                run->signal->check();
                // The photo's path names the transaction on the server, so it is sent only after
                // the transaction has been accepted. If it fails, the row is already clean, and
                // the next pass sends the photo alone.
                sent += co_await pushImage(run, row, rejected);
                run->signal->check();
            }
        }
        // Added to what pushImage has answered: a new transaction with a photo counts as 2.
        sent += n;
    }
    co_return sent;
}

// Brings in what changed since the cursor and answers the number of applied rows. Folios and
// categories come in one answer each, transactions in pages.
QCoro::Task<int> SyncService::_pull(std::shared_ptr<Run> run) {
    const auto stored = co_await run->readCursor();
    run->signal->check();
    std::optional<std::string> since;
    if (const auto cursor = parseCursor(stored)) {
        since = cursorText(DateTime::utc(cursor->instant() - std::chrono::duration_cast<std::chrono::microseconds>(kOverlap)));
    }
    auto query = [&](bool archived) {
        platform::http::QueryParams params;
        if (archived) params.emplace_back("archived", "1");
        // Without this a row deleted on the server would just be missing from the answer, and the
        // local copy would stay.
        params.emplace_back("include_deleted", "1");
        return params;
    };
    int applied = 0;

    auto folioQuery = query(true);
    if (since) folioQuery.emplace_back("updated_since", *since);
    PulledPage folios = co_await get(run, "/accounts", folioQuery);
    // The time of the first answer becomes the next cursor. A later one would be wrong: a folio
    // changed after this request but before the last page would then lie behind the cursor and
    // might be missed.
    const std::optional<std::string> serverTime = folios.serverDate;
    // Every row comes again: those unshown so far are counted anew.
    if (!since) co_await run->database().connection().write({}, &forgetUnshown);
    // Applied before the transactions are asked for, so that the folios and categories they refer
    // to are already stored.
    applied += co_await applyPage(run, std::move(folios.rows), PulledKind::folio, std::move(folios.tooLong));

    PulledPage categories = co_await get(run, "/categories", folioQuery);
    applied += co_await applyPage(run, std::move(categories.rows), PulledKind::category, std::move(categories.tooLong));

    // Transactions come a page at a time in ascending updated_at. The server reads
    // updated_since as inclusive; should one read it strictly, rows sharing the newest time
    // of a full page but not fitting in it would never come. So the next page is asked from
    // one instant before that time, and the rows at that time it sends again are skipped.
    std::optional<std::string> pageSince = since;
    std::optional<platform::sql::Micros> previous;
    std::unordered_set<std::string> atPrevious;  // the ulids applied at `previous`
    for (;;) {
        auto params = query(false);
        params.emplace_back("limit", std::to_string(kTransactionPage));
        if (pageSince) params.emplace_back("updated_since", *pageSince);
        PulledPage page = co_await get(run, "/transactions", params);
        // A row too long to keep is still a row of the page: it counts for its paging.
        const std::size_t count = page.rows.size() + page.tooLong.size();
        auto newest = newestUpdate(page.rows);
        // Rows that are too long move the time forward too. Otherwise a full page made up of them
        // would have no newest time and end in the error below.
        if (const auto longest = newestUpdate(Json(page.tooLong)); longest && (!newest || *longest > *newest))
            newest = longest;
        std::unordered_set<std::string> atNewest;
        Json fresh = Json::array();
        for (auto& row : page.rows) {
            const auto when = updatedAt(row);
            const auto ulid = row.is_object() ? row.find("ulid") : row.end();
            const bool hasUlid = row.is_object() && ulid != row.end() && ulid->is_string();
            if (hasUlid && when && newest && *when == *newest) atNewest.insert(ulid->get<std::string>());
            // Both the id and the time must match: a row changed again since the last page has a
            // newer time and goes through. Rows without an id or time are passed on as well, for
            // applyPage to judge.
            if (hasUlid && when && previous && *when == *previous && atPrevious.contains(ulid->get<std::string>())) {
                continue;
            }
            // Moves the row's contents away, so everything read from the row has to come before
            // this.
            fresh.push_back(std::move(row));
        }
        applied += co_await applyPage(run, std::move(fresh), PulledKind::transaction, std::move(page.tooLong));
        // Compares what the server sent, repeats included. Counting `fresh` instead would take a
        // full page with dropped repeats for the last one and end the pull early.
        if (count < static_cast<std::size_t>(kTransactionPage)) break;
        // Without a newer time the next request would bring the same page again, without end. The
        // page is already applied, but the throw keeps the cursor where it was.
        if (!newest || (previous && *newest <= *previous)) {
            throw wire::FormatError("a full page of transactions without a newer updated_at");
        }
        previous = newest;
        atPrevious = std::move(atNewest);
        // Suppose a page holds four rows and brings times 10, 15, 20, 20 in microseconds. The next
        // request starts at 19 and gets both rows at 20 again, a third one at 20 and one at 30.
        // The two known rows are dropped and the other two applied.
        pageSince = cursorText(DateTime::utc(*newest - std::chrono::microseconds(1)));
    }

    run->signal->check();
    if (run->skippedRows > 0) {
        qWarning("budget sync: %d pulled rows were skipped: the ledger cannot hold them", run->skippedRows);
    }
    run->unshown = co_await run->database().connection().read(&countUnshown);
    run->signal->check();
    const std::string cursor = serverTime.value_or(cursorText(DateTime::utc(localNow().instant())));
    // Reached only when each page went in and no cancel came. After a failure the old cursor
    // stands, and the next pass asks for the same span again.
    co_await run->writeCursor(cursor);
    co_return applied;
}

}  // namespace budget
