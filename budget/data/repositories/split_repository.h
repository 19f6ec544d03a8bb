#pragma once
// Splits of ledger expenses, kept on the budget server: save (create or replace), find and
// delete, with the local ledger rows that a save or a deletion makes obsolete.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "budget/data/local/app_database.h"
#include "budget/data/remote/api_client.h"
#include "budget/data/repositories/database_handle.h"
#include "budget/domain/split_allocation.h"

namespace budget {

struct SplitPart {
    std::string who;  // "me" or a person's key
    std::optional<double> value;
};

struct SplitItem {
    std::int64_t amountMinor = 0;
    std::string name;
};

struct SplitRequest {
    std::int64_t amountMinor = 0;
    DateTime occurredOn;
    std::string mode;  // "funder", "solo", "equal", "exact", "percent", "shares", "adjust", "items"
    std::vector<SplitPart> parts;
    std::string paidBy = "me";
    std::optional<PersonMinor> payers;
    std::optional<std::vector<SplitItemShare>> itemShares;
    std::optional<std::vector<SplitItem>> items;
    std::optional<std::string> group;
    std::vector<std::string> friends;
    std::optional<std::string> account;
    std::optional<std::string> category;
    std::optional<std::string> note;

    // The wire form, keys in the server's order.
    platform::http::Json toJson(const std::string& ulid) const;
};

struct SplitRecordPerson {
    std::int64_t amountMinor = 0;
    bool isMe = false;
    std::string name;
    std::string who;
    bool operator==(const SplitRecordPerson&) const = default;
};

struct SplitRecordPayer {
    std::int64_t amountMinor = 0;
    std::string name;
    std::string who;
    bool operator==(const SplitRecordPayer&) const = default;
};

struct SplitRecord {
    std::int64_t amountMinor = 0;
    DateTime occurredOn;
    std::optional<std::string> note;
    std::optional<std::string> categoryUlid;
    std::optional<std::string> accountUlid;
    std::optional<std::string> groupUlid;
    std::vector<std::string> friends;
    std::string mode = "equal";
    std::string paidBy = "me";
    OrderedMap<std::string, double> input;
    std::vector<SplitRecordPerson> people;
    std::vector<SplitRecordPayer> payers;
    std::optional<ItemsSplit> items;
    std::optional<bool> funderCovers;

    // Throws wire::FormatError when the answer breaks the reading rules.
    static SplitRecord fromJson(const platform::http::Json& json);
    PersonMinor payersByWho() const;
};

class SplitRepository {
public:
    SplitRepository(AppDatabase& db, std::shared_ptr<ApiClient> api) : _db(db), _api(std::move(api)) {}

    // Creates the split (POST, with the replaced ledger transaction) or replaces it (PUT),
    // then removes the replaced transaction and its items. Once the server accepted the
    // split the call succeeds: an answer that does not read as a split is fetched again,
    // and when that fails too the result is none; a local step that fails is left to the
    // next pull. Server failures throw ApiException.
    // `postAs`: the id a new split is posted under (a new one when none). A caller that
    // may try again passes the same id each time: when the server already holds a split
    // under it (an earlier answer was lost), that one is updated, never made twice.
    QCoro::Task<std::optional<SplitRecord>> save(SplitRequest request, std::optional<std::string> replaces = std::nullopt,
                                                 std::optional<std::string> ulid = std::nullopt,
                                                 std::optional<std::string> postAs = std::nullopt);
    QCoro::Task<SplitRecord> find(std::string ulid);
    // A split the server no longer knows counts as deleted. The split's clean ledger rows
    // go (with their items); rows with unsent edits stay.
    QCoro::Task<> remove(std::string splitUlid);
    // Ends the calls in flight (sign-out): once their answer comes they write nothing.
    void cancel() { _db.cancel(); }

private:
    DatabaseLife _db;
    std::shared_ptr<ApiClient> _api;
};

}  // namespace budget
