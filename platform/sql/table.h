#pragma once
// A table described once as a list of columns; everything a database needs from it
// (DDL, integrity check, row mapping, statements) is derived from that description.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sql/errors.h"
#include "platform/sql/value.h"

namespace platform::sql {

class Companion;
class Row;

// A table or column name as it stands in SQL text: double-quoted.
std::string quoteName(std::string_view identifier);

struct Column {
    std::string name;  // SQL name, snake_case
    Kind kind = Kind::Text;
    bool nullable = false;
    std::optional<Value> defaultValue;  // a constant; written as an SQL literal
    std::optional<std::size_t> minLength;  // UTF-16 code units, checked by the write path
    std::optional<std::size_t> maxLength;

    // Filled in by the table:
    std::string field;              // lower camel case of `name`
    bool requiredOnInsert = false;  // NOT NULL without a default (an INTEGER key aside)

    // "\"name\" TYPE NOT NULL DEFAULT x CHECK (...)", as CREATE TABLE and ADD COLUMN use it.
    std::string definition() const;
};

// Tables are long-lived constants: rows and companions keep a pointer to theirs.
class Table {
public:
    // Throws std::invalid_argument for an unusable description (bad identifier, unknown key
    // column, a default of the wrong kind).
    Table(std::string name, std::vector<Column> columns, std::vector<std::string> primaryKey);
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const std::string& name() const { return _name; }
    const std::vector<Column>& columns() const { return _columns; }
    // Indexes into columns(), in key order.
    const std::vector<std::size_t>& primaryKey() const { return _primaryKey; }

    std::optional<std::size_t> find(std::string_view column) const;
    // Throws std::invalid_argument for a column the table does not have.
    std::size_t indexOf(std::string_view column) const;
    const Column& column(std::string_view name) const { return _columns[indexOf(name)]; }

    std::string createSql() const;
    std::string addColumnSql(std::string_view column) const;

    // Failures of `record`, one per column, in column order.
    std::vector<IntegrityFailure> checkIntegrity(const Companion& record, bool inserting) const;
    // Throws ValidationError when checkIntegrity finds anything.
    void validate(const Companion& record, bool inserting) const;

    // Reads the current result row by column name ("prefix.column" with a prefix).
    // Throws MappingError for NULL in a NOT NULL column or an unreadable date-time.
    Row map(const SQLite::Statement& statement, std::string_view prefix = {}) const;
    // The same in two steps, so a query resolves the names once for all its rows.
    std::vector<int> resultIndexes(const SQLite::Statement& statement, std::string_view prefix = {}) const;
    Row mapAt(const SQLite::Statement& statement, const std::vector<int>& indexes) const;
    // The same on a raw statement, for the query functions.
    std::vector<int> resultIndexes(sqlite3_stmt* statement, std::string_view prefix = {}) const;
    Row mapAt(sqlite3_stmt* statement, const std::vector<int>& indexes) const;
    [[noreturn]] void throwNullIn(std::size_t column) const;

private:
    std::string _name;
    std::vector<Column> _columns;
    std::vector<std::size_t> _primaryKey;
    std::unordered_map<std::string, std::size_t> _byName;
};

// One result row, values in column order.
class Row {
public:
    Row(const Table& table, std::vector<Value> values) : _table(&table), _values(std::move(values)) {}

    const Table& table() const { return *_table; }
    const std::vector<Value>& values() const { return _values; }
    // The values themselves, for a record that takes them over.
    std::vector<Value> takeValues() && { return std::move(_values); }
    const Value& value(std::string_view column) const { return _values[_table->indexOf(column)]; }

    // One member per column keyed by field name, in column order; date-times as milliseconds
    // since 1970-01-01T00:00:00Z.
    nlohmann::ordered_json toJson() const;
    // "Name(field: value, ...)", for diagnostics.
    std::string describe(std::string_view recordName) const;

    bool operator==(const Row& other) const { return _table == other._table && _values == other._values; }

private:
    const Table* _table;
    std::vector<Value> _values;
};

// A partial-update record: each slot absent (std::nullopt), present with a value, or
// present with NULL (std::monostate). Inserts, updates and upserts write exactly the
// present slots.
class Companion {
public:
    explicit Companion(const Table& table) : _table(&table), _slots(table.columns().size()) {}

    const Table& table() const { return *_table; }
    const std::vector<std::optional<Value>>& slotList() const { return _slots; }
    const std::optional<Value>& slot(std::string_view column) const { return _slots[_table->indexOf(column)]; }
    bool has(std::string_view column) const { return slot(column).has_value(); }
    bool empty() const;

    // Throws std::invalid_argument for an unknown column or a value of another kind.
    Companion& set(std::string_view column, Value value);
    Companion& unset(std::string_view column);

    bool operator==(const Companion& other) const {
        return _table == other._table && _slots == other._slots;
    }

protected:
    const Table* _table;
    std::vector<std::optional<Value>> _slots;
};

}  // namespace platform::sql
