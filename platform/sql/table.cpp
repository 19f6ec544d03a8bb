/*
 * Describes tables and carries values between records, SQL text and result rows. The Table
 * constructor checks names, defaults and key once and fills in what is derived from them, which
 * the other methods then use unchecked. Slots, row values and result indexes run parallel to the
 * column list, so position i means the same column in each. Reading has two steps: resultIndexes()
 * finds where a query put the columns, and mapAt() converts one row with those positions. For
 * writing, Companion::set() checks a value's kind, and validate() checks required columns, NULLs
 * and lengths.
 */
#include "platform/sql/table.h"

#include <stdexcept>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace platform::sql {

namespace {

// ASCII letters, digits and underscores, not starting with a digit. The rule is narrower than
// SQLite's own, and quoteName() and the cache keys of statements depend on it.
bool isIdentifier(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Turns created_at into createdAt. Leading underscores vanish (_id gives id), repeated ones count
// as one, and a digit after an underscore uses up the capital: line_2b gives line2b.
std::string lowerCamel(std::string_view snake) {
    std::string out;
    bool upper = false;
    for (const char c : snake) {
        if (c == '_') {
            upper = !out.empty();
            continue;
        }
        out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        upper = false;
    }
    return out;
}

const char* sqlType(Kind kind) {
    switch (kind) {
    case Kind::Integer:
    // SQLite has no boolean type; Column::definition() adds a CHECK that limits the column to 0
    // and 1.
    case Kind::Boolean: return "INTEGER";
    case Kind::Text:
    case Kind::DateTime: return "TEXT";
    }
    return "TEXT";
}

const char* reasonText(IntegrityFailure::Reason reason) {
    switch (reason) {
    case IntegrityFailure::Reason::Missing: return "is required";
    case IntegrityFailure::Reason::Null: return "must not be null";
    case IntegrityFailure::Reason::TooShort: return "is too short";
    case IntegrityFailure::Reason::TooLong: return "is too long";
    }
    return "is invalid";
}

// Joins the failures into one line, such as "invalid data for users: name is too short; email is
// required". The first is set off by a space, later ones by a semicolon.
std::string describeFailures(const std::string& record, const std::vector<IntegrityFailure>& failures) {
    std::string message = "invalid data for " + record + ":";
    for (std::size_t i = 0; i < failures.size(); ++i) {
        message += (i ? "; " : " ") + failures[i].field + " " + reasonText(failures[i].reason);
    }
    return message;
}

}  // namespace

// Adds quotes without escaping any inside, so it must be given a checked identifier. The names a
// Table holds have passed isIdentifier().
std::string quoteName(std::string_view identifier) { return "\"" + std::string(identifier) + "\""; }

// The base class is initialized before the members, so the message is built while `record` and
// `failures` still hold their contents; the moves come after.
ValidationError::ValidationError(std::string record, std::vector<IntegrityFailure> failures)
    : std::runtime_error(describeFailures(record, failures)), _record(std::move(record)),
      _failures(std::move(failures)) {}

// Accepts either spelling, so createdAt and created_at find the same failure.
bool ValidationError::names(const std::string& field) const {
    for (const auto& failure : _failures) {
        if (failure.field == field || failure.column == field) return true;
    }
    return false;
}

// A required Boolean column named done, without default, gives "done" INTEGER NOT NULL CHECK
// ("done" IN (0, 1)). createSql() and addColumnSql() both use this text, so a column is defined
// alike whether created with its table or added later.
std::string Column::definition() const {
    std::string text = quoteName(name) + " " + sqlType(kind) + (nullable ? " NULL" : " NOT NULL");
    if (defaultValue) text += " DEFAULT " + sqlLiteral(*defaultValue);
    // A nullable column still takes NULL: the comparison then yields NULL, and a CHECK fails just
    // on a false result.
    if (kind == Kind::Boolean) text += " CHECK (" + quoteName(name) + " IN (0, 1))";
    return text;
}

// Throws std::invalid_argument for a bad description, so a constructed table has valid, distinct
// column names, fitting defaults and a primary key of known columns.
Table::Table(std::string name, std::vector<Column> columns, std::vector<std::string> primaryKey)
    : _name(std::move(name)), _columns(std::move(columns)) {
    if (!isIdentifier(_name)) throw std::invalid_argument("bad table name: " + _name);
    for (std::size_t i = 0; i < _columns.size(); ++i) {
        Column& column = _columns[i];
        if (!isIdentifier(column.name)) throw std::invalid_argument("bad column name in " + _name);
        // emplace() leaves an existing entry alone and reports false, which is how a repeated name
        // shows. The stored number is the column's position.
        if (!_byName.emplace(column.name, i).second) {
            throw std::invalid_argument("column " + column.name + " appears twice in " + _name);
        }
        // A NULL default is refused as well: a nullable column without a default already gets NULL
        // when left out.
        if (column.defaultValue && (isNull(*column.defaultValue) || !fitsKind(*column.defaultValue, column.kind))) {
            throw std::invalid_argument("default of " + _name + "." + column.name + " does not fit its kind");
        }
        column.field = lowerCamel(column.name);
    }
    // Must follow the loop above, since indexOf() searches the map it fills, and throws for an
    // unknown name. The order given by the caller is kept and decides the order of key values in
    // updates and deletes.
    for (const auto& key : primaryKey) _primaryKey.push_back(indexOf(key));
    if (_primaryKey.empty()) throw std::invalid_argument("table " + _name + " has no primary key");
    for (auto& column : _columns) column.requiredOnInsert = !column.nullable && !column.defaultValue;
    // A single INTEGER key is SQLite's row id, which an insert may leave to SQLite.
    if (_primaryKey.size() == 1 && _columns[_primaryKey[0]].kind == Kind::Integer) {
        // SQLite does this for a key column whose type is spelled exactly INTEGER, as sqlType()
        // spells it. In a key of two integers both stay required, and so does a Boolean key,
        // although its SQL type is the same.
        _columns[_primaryKey[0]].requiredOnInsert = false;
    }
}

std::optional<std::size_t> Table::find(std::string_view column) const {
    const auto it = _byName.find(std::string(column));
    if (it == _byName.end()) return std::nullopt;
    return it->second;
}

// The throwing form of find(), for callers to whom an unknown column is a mistake in the program.
std::size_t Table::indexOf(std::string_view column) const {
    if (const auto index = find(column)) return *index;
    throw std::invalid_argument("table " + _name + " has no column " + std::string(column));
}

std::string Table::createSql() const {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + quoteName(_name) + " (";
    for (std::size_t i = 0; i < _columns.size(); ++i) {
        if (i) sql += ", ";
        sql += _columns[i].definition();
    }
    // The key is a table constraint rather than part of a column, so keys of one and of several
    // columns take the same form, for example PRIMARY KEY ("a", "b").
    sql += ", PRIMARY KEY (";
    for (std::size_t i = 0; i < _primaryKey.size(); ++i) {
        if (i) sql += ", ";
        sql += quoteName(_columns[_primaryKey[i]].name);
    }
    return sql + "));";
}

std::string Table::addColumnSql(std::string_view column) const {
    return "ALTER TABLE " + quoteName(_name) + " ADD COLUMN " + _columns[indexOf(column)].definition();
}

std::vector<IntegrityFailure> Table::checkIntegrity(const Companion& record, bool inserting) const {
    // Slots are matched to columns by position, so the record must belong to this very object; a
    // second table with the same name is refused too.
    if (&record.table() != this) throw std::invalid_argument("record of another table than " + _name);
    std::vector<IntegrityFailure> failures;
    for (std::size_t i = 0; i < _columns.size(); ++i) {
        const Column& column = _columns[i];
        const auto& slot = record.slotList()[i];
        // Notes a failure and goes on, so the caller learns of all columns at once. The branches
        // below give a column at most one failure.
        auto fail = [&](IntegrityFailure::Reason reason) { failures.push_back({column.field, column.name, reason}); };
        // An absent slot matters just for an insert. In an update it means that the stored value
        // stays.
        if (!slot) {
            if (inserting && column.requiredOnInsert) fail(IntegrityFailure::Reason::Missing);
            continue;
        }
        if (isNull(*slot)) {
            // This applies to a row id key as well: it may be left out of an insert, but not set
            // to NULL if declared NOT NULL.
            if (!column.nullable) fail(IntegrityFailure::Reason::Null);
            continue;
        }
        if (!column.minLength && !column.maxLength) continue;
        if (const auto* text = std::get_if<std::string>(&*slot)) {
            const std::size_t length = utf16Length(*text);
            // Both limits are inclusive. With a minimum of 2 and a maximum of 4, lengths 2 and 4
            // pass, 1 is too short and 5 too long.
            if (column.minLength && length < *column.minLength) {
                fail(IntegrityFailure::Reason::TooShort);
            } else if (column.maxLength && length > *column.maxLength) {
                fail(IntegrityFailure::Reason::TooLong);
            }
        }
    }
    return failures;
}

void Table::validate(const Companion& record, bool inserting) const {
    auto failures = checkIntegrity(record, inserting);
    if (!failures.empty()) throw ValidationError(_name, std::move(failures));
}

std::vector<int> Table::resultIndexes(const SQLite::Statement& statement, std::string_view prefix) const {
    // A joined query names its result columns with the prefix and a dot: prefix u and column id
    // look for "u.id". Without a prefix the bare name is used.
    const std::string lead = prefix.empty() ? std::string() : std::string(prefix) + ".";
    std::vector<int> indexes;
    indexes.reserve(_columns.size());
    for (const auto& column : _columns) indexes.push_back(statement.getColumnIndex((lead + column.name).c_str()));
    return indexes;
}

Row Table::mapAt(const SQLite::Statement& statement, const std::vector<int>& indexes) const {
    std::vector<Value> values;
    values.reserve(_columns.size());
    for (std::size_t i = 0; i < _columns.size(); ++i) {
        const Column& column = _columns[i];
        values.push_back(readValue(statement.getColumn(indexes[i]), column.kind));
        // The schema does not rule this out: an outer join without a match gives NULL for a NOT
        // NULL column.
        if (!column.nullable && isNull(values.back())) {
            throw MappingError("NULL read from NOT NULL column " + _name + "." + column.name);
        }
    }
    return Row(*this, std::move(values));
}

// The same lookup on a bare SQLite handle, as ReadCursor gives it. The answer holds one position
// for each table column, in table order, whatever the order in the SELECT.
std::vector<int> Table::resultIndexes(sqlite3_stmt* statement, std::string_view prefix) const {
    const int count = sqlite3_column_count(statement);
    std::vector<int> indexes;
    indexes.reserve(_columns.size());
    for (const auto& column : _columns) {
        // As SQLiteCpp resolves names: the last result column of that name.
        int found = -1;
        // Walks from the last column back and stops at the first hit. If a query returns two
        // columns named id, the later one is taken, so joins need distinct names or a prefix.
        for (int i = count - 1; i >= 0 && found < 0; --i) {
            const char* name = sqlite3_column_name(statement, i);
            // SQLite gives null here when it runs out of memory.
            if (!name) continue;
            const std::string_view text(name);
            if (prefix.empty()) {
                if (text == column.name) found = i;
            } else if (text.size() == prefix.size() + 1 + column.name.size() && text.substr(0, prefix.size()) == prefix &&
                       text[prefix.size()] == '.' && text.substr(prefix.size() + 1) == column.name) {
                found = i;
            }
        }
        if (found < 0) throw SQLite::Exception("Unknown column name.");
        indexes.push_back(found);
    }
    return indexes;
}

// `indexes` must come from resultIndexes() of this table for the same statement, and the statement
// must stand on a row.
Row Table::mapAt(sqlite3_stmt* statement, const std::vector<int>& indexes) const {
    std::vector<Value> values;
    values.reserve(_columns.size());
    for (std::size_t i = 0; i < _columns.size(); ++i) {
        const Column& column = _columns[i];
        values.push_back(readValue(statement, indexes[i], column.kind));
        if (!column.nullable && isNull(values.back())) throwNullIn(i);
    }
    return Row(*this, std::move(values));
}

void Table::throwNullIn(std::size_t column) const {
    throw MappingError("NULL read from NOT NULL column " + _name + "." + _columns[column].name);
}

// Looks the names up on each call. A loop over many rows does better to call resultIndexes() once
// and mapAt() for each row.
Row Table::map(const SQLite::Statement& statement, std::string_view prefix) const {
    return mapAt(statement, resultIndexes(statement, prefix));
}

nlohmann::ordered_json Row::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    const auto& columns = _table->columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Indexing creates the member, and the ordered object keeps insertion order, so members
        // appear in column order under their camel-case field names.
        auto& member = json[columns[i].field];
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::monostate>) {
                    member = nullptr;
                } else if constexpr (std::is_same_v<V, DateTime>) {
                    // Written as a number of milliseconds, so the instant survives but the value's
                    // UTC offset does not.
                    member = v.millisecondsSinceEpoch();
                } else {
                    member = v;
                }
            },
            _values[i]);
    }
    return json;
}

// Gives text such as User(id: 7, name: Ann). Strings are written without quotes or escaping, so
// the text "null" looks the same as a NULL; the result is for people, not for parsing.
std::string Row::describe(std::string_view recordName) const {
    std::string text = std::string(recordName) + "(";
    const auto& columns = _table->columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) text += ", ";
        text += columns[i].field + ": ";
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::monostate>) {
                    text += "null";
                } else if constexpr (std::is_same_v<V, std::string>) {
                    text += v;
                } else if constexpr (std::is_same_v<V, bool>) {
                    text += v ? "true" : "false";
                } else if constexpr (std::is_same_v<V, std::int64_t>) {
                    text += std::to_string(v);
                } else {
                    // Diagnostics only: show the instant even when the offset could not be stored.
                    text += encodeDateTime(v.isUtc() || v.offset()->count() % 60 == 0 ? v : v.toUtc());
                }
            },
            _values[i]);
    }
    return text + ")";
}

// A slot set to NULL is still a set slot, so a record holding just that is not empty.
bool Companion::empty() const {
    for (const auto& slot : _slots) {
        if (slot) return false;
    }
    return true;
}

Companion& Companion::set(std::string_view column, Value value) {
    // Column and kind are both checked before the slot is touched, so a failed call leaves the
    // record unchanged. Length limits wait for checkIntegrity().
    const std::size_t index = _table->indexOf(column);
    if (!fitsKind(value, _table->columns()[index].kind)) {
        throw std::invalid_argument("value of the wrong kind for " + _table->name() + "." + std::string(column));
    }
    _slots[index] = std::move(value);
    return *this;
}

Companion& Companion::unset(std::string_view column) {
    // Makes the column absent, which differs from setting it to NULL: an insert then uses the
    // default, and an update leaves the stored value alone.
    _slots[_table->indexOf(column)].reset();
    return *this;
}

}  // namespace platform::sql
