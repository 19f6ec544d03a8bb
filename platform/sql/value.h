#pragma once
// Values as records hold them and statements bind them.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/sql/date_time.h"

namespace SQLite {
class Column;
class Statement;
}  // namespace SQLite
struct sqlite3_stmt;

namespace platform::sql {

// How a column's values are stored: text as TEXT, integer as a 64-bit INTEGER, boolean as
// INTEGER 0/1 with a CHECK, date-time as TEXT in the stored date-time form.
enum class Kind { Text, Integer, Boolean, DateTime };

// std::monostate is SQL NULL.
using Value = std::variant<std::monostate, std::string, std::int64_t, bool, DateTime>;

inline bool isNull(const Value& value) { return std::holds_alternative<std::monostate>(value); }

// Whether `value` is NULL or of the alternative that `kind` stores.
bool fitsKind(const Value& value, Kind kind);

// Length as UTF-16 code units, the unit of the text length limits.
std::size_t utf16Length(std::string_view utf8);

// Binds one value (1-based index): booleans as 1/0, date-times as their stored text.
void bind(SQLite::Statement& statement, int index, const Value& value);
// Binds `values` to parameters 1..n.
void bindAll(SQLite::Statement& statement, const std::vector<Value>& values);

// Reads a result column as `kind`: NULL stays NULL, any non-zero integer is true,
// date-time texts are decoded (MappingError when they do not parse).
Value readValue(const SQLite::Column& column, Kind kind);

// The same straight from a stepped statement's column, for queries that map many rows:
// no column objects, no intermediate Value.
Value readValue(sqlite3_stmt* statement, int index, Kind kind);
bool columnIsNull(sqlite3_stmt* statement, int index);
void readColumn(sqlite3_stmt* statement, int index, std::string& out);
void readColumn(sqlite3_stmt* statement, int index, std::int64_t& out);
void readColumn(sqlite3_stmt* statement, int index, bool& out);
void readColumn(sqlite3_stmt* statement, int index, DateTime& out);
// Binds one value to a raw statement, as bind() does; throws SQLite::Exception on failure.
void bindRaw(sqlite3_stmt* statement, int index, const Value& value);

// The value as an SQL literal, for DEFAULT clauses: integers in decimal, booleans 1/0,
// texts in single quotes with quotes doubled.
std::string sqlLiteral(const Value& value);

}  // namespace platform::sql
