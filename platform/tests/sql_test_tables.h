#pragma once
// Example tables written the way the app databases write theirs.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/sql/table_of.h"

namespace sqltest {

using platform::sql::column;
using platform::sql::DateTime;
using platform::sql::TableOf;

// An instant given as UTC calendar fields.
inline platform::sql::Micros utcAt(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    using namespace std::chrono;
    return platform::sql::Micros{date::sys_days{date::year{y} / mo / d}.time_since_epoch()} + hours{h} + minutes{mi} +
           seconds{s} + microseconds{us};
}

struct FolioRow {
    std::string ulid;
    std::string name;
    std::int64_t startingBalanceMinor = 0;
    std::string currency;
    bool tracked = true;
    std::optional<std::string> system;
    DateTime updatedAt;
    std::optional<DateTime> deletedAt;

    bool operator==(const FolioRow&) const = default;
};

inline const TableOf<FolioRow> folios{"folios", {"ulid"},
    column("ulid", &FolioRow::ulid),
    column("name", &FolioRow::name).length(1, 80),
    column("starting_balance_minor", &FolioRow::startingBalanceMinor).defaultsTo(0),
    column("currency", &FolioRow::currency).length(3, 3),
    column("tracked", &FolioRow::tracked).defaultsTo(true),
    column("system", &FolioRow::system),
    column("updated_at", &FolioRow::updatedAt),
    column("deleted_at", &FolioRow::deletedAt)};

// Two-column key and a text default that needs quoting.
struct ShareRow {
    std::string expenseUlid;
    std::string memberUlid;
    std::int64_t amountMinor = 0;
    std::string role;

    bool operator==(const ShareRow&) const = default;
};

inline const TableOf<ShareRow> shares{"shares", {"expense_ulid", "member_ulid"},
    column("expense_ulid", &ShareRow::expenseUlid),
    column("member_ulid", &ShareRow::memberUlid),
    column("amount_minor", &ShareRow::amountMinor),
    column("role", &ShareRow::role).defaultsTo("owner's")};

// An INTEGER key is SQLite's row id: an insert may leave it out.
struct PalRow {
    std::int64_t id = 0;
    std::string name;

    bool operator==(const PalRow&) const = default;
};

inline const TableOf<PalRow> pals{"pals", {"id"},
    column("id", &PalRow::id),
    column("name", &PalRow::name)};

}  // namespace sqltest
