/*
 * Builds the JSON a split is sent as, reads the server's answer back into a record, and keeps the
 * local ledger rows in step. A save sends its request first, may fall back to an update when a
 * repeated post is refused, then purges the replaced row and turns the answer into a record,
 * fetching the split again if the answer does not read. A removal likewise waits for the server
 * before it deletes local rows. The saving and removing coroutines copy the API pointer and the
 * database handle before their first wait and use those copies afterwards.
 */
#include "budget/data/repositories/split_repository.h"

#include <QtCore/QDebug>

#include "budget/core/ulid.h"
#include "budget/data/sync/wire.h"

namespace budget {

using platform::http::HttpError;
using platform::http::Json;
using platform::http::Request;
using platform::http::Response;

namespace {

// "me" or null stays "me"; anything else is a canonical key.
std::string person(const Json& value) {
    if (value.is_null()) return "me";
    const std::string text = wire::textForm(value);
    if (text == "me") return "me";
    return canonicalUlid(text);
}

// Accepts a plain text key or an object carrying one under "ulid". Null, numbers and other shapes
// give none instead of an error, so an odd reference does not fail the whole record.
std::optional<std::string> ulidRule(const Json& value) {
    if (value.is_string()) {
        const std::string text = canonicalUlid(value.get<std::string>());
        if (!text.empty()) return text;
        return std::nullopt;
    }
    if (value.is_object()) {
        const auto it = value.find("ulid");
        if (it != value.end() && it->is_string()) return canonicalUlid(it->get<std::string>());
    }
    return std::nullopt;
}

// A missing key reads as null, so callers have one absent case to test. The result refers into the
// object or to a static null, so the object must outlive it.
const Json& at(const Json& object, const char* key) {
    static const Json kNull;
    const auto it = object.find(key);
    return it == object.end() ? kNull : *it;
}

// Absent and null both mean none, but any other non-text value throws and so fails the whole
// record.
std::optional<std::string> textOrNull(const Json& object, const char* key, const char* what) {
    const Json& value = at(object, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) throw wire::FormatError(std::string("split answer: \"") + what + "\" is not a text");
    return value.get<std::string>();
}

// Deletes whatever the row's dirty flag says, unlike the purge below, because the saved split
// takes this transaction's place.
void purgeReplacedOn(SQLite::Database& c, const std::string& ulid) {
    SQLite::Statement items(c, "DELETE FROM transaction_items WHERE transaction_ulid = ?");
    items.bind(1, ulid);
    items.exec();
    SQLite::Statement row(c, "DELETE FROM transactions WHERE ulid = ?");
    row.bind(1, ulid);
    row.exec();
}

// The items must go first: their subselect finds them through the transaction rows, and once those
// were deleted it would match nothing and leave the items orphaned.
void purgeCleanSplitRowsOn(SQLite::Database& c, const std::string& splitUlid) {
    SQLite::Statement items(c,
                            "DELETE FROM transaction_items WHERE transaction_ulid IN (SELECT ulid FROM transactions "
                            "WHERE split_ulid = ? AND dirty = 0)");
    items.bind(1, splitUlid);
    items.exec();
    SQLite::Statement rows(c, "DELETE FROM transactions WHERE split_ulid = ? AND dirty = 0");
    rows.bind(1, splitUlid);
    rows.exec();
}

// Both parameters are taken by value, so the coroutine frame keeps them alive across the wait even
// when the caller's copies are gone.
QCoro::Task<SplitRecord> findWith(std::shared_ptr<ApiClient> api, std::string ulid) {
    const std::string target = wire::path({"/splits", ulid});
    const Response answer = co_await guard(api->http().get(target));
    co_return SplitRecord::fromJson(wire::data(answer));
}

}  // namespace

// Optional fields that are not set are left out of the body, not sent as null.
Json SplitRequest::toJson(const std::string& ulid) const {
    Json out = Json::object();
    out["v"] = 3;
    out["ulid"] = ulid;
    out["amount"] = wire::major(amountMinor);
    out["occurred_on"] = wire::dayText(occurredOn);
    // A note of blanks only is dropped like a missing one.
    if (note) {
        const std::string trimmed = trimText(*note);
        if (!trimmed.empty()) out["note"] = trimmed;
    }
    if (category) out["category"] = *category;
    if (account) out["account"] = *account;
    // A group takes precedence: friends set beside it are not sent. Without a group the friends
    // list is sent even when empty.
    if (group) {
        out["with"] = Json{{"group", *group}};
    } else {
        Json list = Json::array();
        for (const auto& f : friends) list.push_back(f);
        out["with"] = Json{{"friends", std::move(list)}};
    }
    Json split = Json::object();
    split["mode"] = mode;
    if (!parts.empty()) {
        Json list = Json::array();
        for (const auto& part : parts) {
            Json entry = Json::object();
            entry["who"] = part.who;
            // In "equal" mode an entry carries only who takes part, even if the part still holds a
            // value.
            if (mode != "equal" && part.value) entry["value"] = *part.value;
            list.push_back(std::move(entry));
        }
        split["parts"] = std::move(list);
    }
    // Who shares which item goes inside the split, with "who" as the key for people; the separate
    // list below carries names and amounts at the top level and does not depend on the mode.
    if (mode == "items") {
        ItemsSplit shares;
        if (itemShares) shares.items = *itemShares;
        split["items"] = shares.toJson("who")["items"];
    }
    out["split"] = std::move(split);
    out["paid_by"] = payersPayload(paidBy, payers.value_or(PersonMinor{}), "who");
    if (items) {
        Json list = Json::array();
        for (const auto& item : *items) {
            Json entry = Json::object();
            entry["name"] = item.name;
            entry["amount"] = wire::major(item.amountMinor);
            list.push_back(std::move(entry));
        }
        out["items"] = std::move(list);
    }
    return out;
}

// The "ulid" must be a text for the answer to count as a split, though the record does not keep
// it.
SplitRecord SplitRecord::fromJson(const Json& json) {
    if (!json.is_object() || !at(json, "ulid").is_string()) throw wire::FormatError("split answer without a text \"ulid\"");
    SplitRecord out;
    out.amountMinor = wire::minor(at(json, "amount"));
    out.occurredOn = wire::day(at(json, "occurred_on"), "split");
    out.note = textOrNull(json, "note", "note");
    out.categoryUlid = ulidRule(at(json, "category"));
    out.accountUlid = ulidRule(at(json, "account"));
    if (const Json& with = at(json, "with"); with.is_object()) {
        out.groupUlid = ulidRule(at(with, "group"));
        if (const Json& friends = at(with, "friends"); friends.is_array()) {
            for (const auto& f : friends) {
                if (auto ulid = ulidRule(f)) out.friends.push_back(std::move(*ulid));
            }
        }
    }
    out.mode = textOrNull(json, "mode", "mode").value_or("equal");
    out.paidBy = person(at(json, "paid_by"));
    // Numbers may come as JSON numbers or as text. A value that parses as neither is skipped, and
    // when two keys name the same person the later one wins.
    if (const Json& input = at(json, "input"); input.is_object()) {
        for (const auto& [key, value] : input.items()) {
            std::optional<double> number;
            if (value.is_number()) {
                number = value.get<double>();
            } else {
                number = parseNumber(trimText(wire::textForm(value)));
            }
            if (number) out.input.insertOrAssign(person(Json(key)), *number);
        }
    }
    if (const Json& people = at(json, "people"); people.is_array()) {
        for (const auto& entry : people) {
            if (!entry.is_object()) continue;
            const Json& name = at(entry, "name");
            // Only a real boolean true marks the user; a missing flag, 1 or "true" gives false.
            out.people.push_back({wire::minor(at(entry, "amount")), at(entry, "is_me") == Json(true),
                                  name.is_null() ? std::string() : wire::textForm(name), person(at(entry, "who"))});
        }
    }
    if (const Json& payers = at(json, "payers"); payers.is_array()) {
        for (const auto& entry : payers) {
            if (!entry.is_object()) continue;
            const Json& name = at(entry, "name");
            out.payers.push_back({wire::minor(at(entry, "amount")), name.is_null() ? std::string() : wire::textForm(name),
                                  person(at(entry, "who"))});
        }
    }
    // In this mode "input" is read a second time as item shares. Its people pass through the same
    // key rule as the other lists, so they can be matched against them.
    if (out.mode == "items") {
        if (auto items = ItemsSplit::fromJson(at(json, "input"))) {
            for (auto& member : items->members) member = person(Json(member));
            for (auto& item : items->items) {
                for (auto& who : item.people) who = person(Json(who));
            }
            out.items = std::move(items);
        }
    }
    // Stays none unless a boolean was sent, which keeps "not told" apart from false.
    if (const Json& covers = at(json, "funder_covers"); covers.is_boolean()) out.funderCovers = covers.get<bool>();
    return out;
}

// One amount is kept per person: entries of 500 and then 300 for the same key give 300, not 800.
PersonMinor SplitRecord::payersByWho() const {
    PersonMinor out;
    for (const auto& payer : payers) out.insertOrAssign(payer.who, payer.amountMinor);
    return out;
}

QCoro::Task<std::optional<SplitRecord>> SplitRepository::save(SplitRequest request, std::optional<std::string> replaces,
                                                              std::optional<std::string> ulid,
                                                              std::optional<std::string> postAs) {
    auto api = _api;
    const DatabaseHandle db = _db.handle();
    const bool existing = ulid.has_value();
    // The id is fixed before the request goes out, so the body, the fallback lookup and the final
    // fetch all name the same split.
    const std::string splitUlid = ulid ? *ulid : postAs ? canonicalUlid(*postAs) : newUlid();
    std::optional<std::string> replaced;
    if (replaces) replaced = canonicalUlid(*replaces);

    Json body = request.toJson(splitUlid);
    Request call(existing ? "PUT" : "POST", existing ? wire::path({"/splits", splitUlid}) : std::string("/splits"));
    if (!existing && replaced) body["replaces"] = *replaced;
    // Copied, not moved, because the fallback update below may need the body again.
    call.body = body;
    std::optional<Response> answer;
    std::exception_ptr refused;
    try {
        answer = co_await guard(api->http().fetch(std::move(call)));
    } catch (const ApiException& error) {
        // A post under an id given again (a retry whose first answer was lost) may find the
        // split there already; any other refusal stands.
        if (existing || !postAs || !error.statusCode() || *error.statusCode() >= 500) throw;
        // Held until the handler is left, since C++ does not allow co_await inside a catch block.
        // With a given post id, a 409 gets here, while a 503 or a failure without a status has
        // already been rethrown.
        refused = std::current_exception();
    }
    if (refused) {
        bool held = false;
        try {
            co_await findWith(api, splitUlid);
            held = true;
        } catch (const std::exception&) {
        }
        // When the lookup fails for whatever reason, the caller gets the first refusal, not the
        // lookup's own error.
        if (!held) std::rethrow_exception(refused);
        // The first post made it: this one brings it to what is sent now, never a second split.
        body.erase("replaces");
        Request again("PUT", wire::path({"/splits", splitUlid}));
        again.body = std::move(body);
        answer = co_await guard(api->http().fetch(std::move(again)));
    }

    // The server has the split now: whatever follows must not read as a failed save, or a
    // retry would send it again. A replaced row left here goes with the next pull, which
    // brings its deletion.
    if (replaced) {
        try {
            co_await db->connection().transaction({tables::transactions.name(), tables::transactionItems.name()},
                                                  &purgeReplacedOn, *replaced);
        } catch (const std::exception& error) {
            qWarning("budget: the row a saved split replaces was not removed here: %s", error.what());
        }
    }
    const Json object = wire::data(*answer);
    // An answer without a text "ulid" goes straight to the fetch below; one that has it but breaks
    // another reading rule is logged first.
    if (at(object, "ulid").is_string()) {
        try {
            co_return SplitRecord::fromJson(object);
        } catch (const wire::FormatError& error) {
            qWarning("budget: a saved split's answer did not read (%s); fetching it", error.what());
        }
    }
    try {
        co_return co_await findWith(api, splitUlid);
    } catch (const std::exception& error) {
        qWarning("budget: a saved split could not be read back: %s", error.what());
    }
    // None means saved but not readable, so callers must not treat it as a failure.
    co_return std::nullopt;
}

// Here a failed request or an unreadable answer reaches the caller, whereas a save swallows both
// when it reads its split back.
QCoro::Task<SplitRecord> SplitRepository::find(std::string ulid) { return findWith(_api, std::move(ulid)); }

QCoro::Task<> SplitRepository::remove(std::string splitUlid) {
    auto api = _api;
    const DatabaseHandle db = _db.handle();
    std::optional<HttpError> failure;
    try {
        const std::string target2 = wire::path({"/splits", splitUlid});
        co_await api->http().del(target2);
    } catch (const HttpError& error) {
        // A 404 falls through to the local purge, so removing the same split twice still succeeds.
        // Any other status is thrown before the database is touched, and the local rows stay.
        if (error.status() != 404) failure = error;
    }
    if (failure) throw ApiException::from(*failure);
    // Items and rows go in one transaction, so a failure between the two deletes cannot leave only
    // half of them done.
    co_await db->connection().transaction({tables::transactions.name(), tables::transactionItems.name()},
                                          &purgeCleanSplitRowsOn, splitUlid);
}

}  // namespace budget
