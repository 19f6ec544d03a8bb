/*
 * Carries `Value` variants into SQLite parameters, back out of result columns, and into SQL text.
 * Writing dispatches on the alternative the variant holds, while reading needs a `Kind`, because
 * SQLite has no boolean or date-time storage class to tell them apart. Both directions exist
 * twice, for SQLiteCpp objects and for raw `sqlite3_stmt` handles, and the two versions must keep
 * the same encoding. Date-times pass through `encodeDateTime` and `decodeDateTime` in all of them.
 */
#include "platform/sql/value.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace platform::sql {

// Compares the held alternative exactly and converts nothing: an integer 1 does not fit
// `Kind::Boolean`. NULL fits each kind, so nullability has to be checked separately.
bool fitsKind(const Value& value, Kind kind) {
    switch (kind) {
    case Kind::Text: return isNull(value) || std::holds_alternative<std::string>(value);
    case Kind::Integer: return isNull(value) || std::holds_alternative<std::int64_t>(value);
    case Kind::Boolean: return isNull(value) || std::holds_alternative<bool>(value);
    case Kind::DateTime: return isNull(value) || std::holds_alternative<DateTime>(value);
    }
    return false;
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes have the form 10xxxxxx and are skipped. The count presumes
        // well-formed UTF-8: C3 A9 gives 1 unit, F0 9F 98 80 gives 1 + 1 = 2.
        if ((byte & 0xC0) != 0x80) ++units;  // a lead byte starts a code point
        if (byte >= 0xF0) ++units;           // four-byte sequences need a surrogate pair
    }
    return units;
}

void bind(SQLite::Statement& statement, int index, const Value& value) {
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                statement.bind(index);
            } else if constexpr (std::is_same_v<V, std::string>) {
                statement.bind(index, v);
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                statement.bind(index, static_cast<int64_t>(v));
            } else if constexpr (std::is_same_v<V, bool>) {
                statement.bind(index, v ? 1 : 0);
            } else {
                // The final branch is reached by `DateTime` alone; an alternative added to `Value`
                // would land here too and need its own branch.
                statement.bind(index, encodeDateTime(v));
            }
        },
        value);
}

void bindAll(SQLite::Statement& statement, const std::vector<Value>& values) {
    // SQLite numbers parameters from 1, so `values[0]` goes to parameter 1.
    for (std::size_t i = 0; i < values.size(); ++i) bind(statement, static_cast<int>(i + 1), values[i]);
}

Value readValue(const SQLite::Column& column, Kind kind) {
    // Tested first because SQLite converts NULL to 0 for integer reads, which would make it look
    // like a stored 0 or false.
    if (column.isNull()) return std::monostate{};
    switch (kind) {
    case Kind::Text: return column.getString();
    case Kind::Integer: return static_cast<std::int64_t>(column.getInt64());
    case Kind::Boolean: return column.getInt64() != 0;
    case Kind::DateTime: return decodeDateTime(column.getString());
    }
    return std::monostate{};
}

// Ask this before `readColumn`: once a read has converted the column, the type SQLite reports is
// undefined.
bool columnIsNull(sqlite3_stmt* statement, int index) { return sqlite3_column_type(statement, index) == SQLITE_NULL; }

void readColumn(sqlite3_stmt* statement, int index, std::string& out) {
    // The text first, then its length: asking for the length first may convert twice.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    const int bytes = sqlite3_column_bytes(statement, index);
    if (text) {
        // The explicit length keeps text after an embedded NUL character.
        out.assign(text, static_cast<std::size_t>(bytes));
    } else {
        out.clear();
    }
}

// NULL arrives here as 0, so callers that must tell them apart test `columnIsNull` first, as
// `readValue` does.
void readColumn(sqlite3_stmt* statement, int index, std::int64_t& out) {
    out = static_cast<std::int64_t>(sqlite3_column_int64(statement, index));
}

void readColumn(sqlite3_stmt* statement, int index, bool& out) { out = sqlite3_column_int64(statement, index) != 0; }

void readColumn(sqlite3_stmt* statement, int index, DateTime& out) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    const int bytes = sqlite3_column_bytes(statement, index);
    // The view points into SQLite's own buffer, which lasts only until the statement is stepped,
    // reset or finalized or the column is converted again, so it is decoded at once.
    out = decodeDateTime(text ? std::string_view(text, static_cast<std::size_t>(bytes)) : std::string_view());
}

Value readValue(sqlite3_stmt* statement, int index, Kind kind) {
    if (columnIsNull(statement, index)) return std::monostate{};
    switch (kind) {
    case Kind::Text: {
        std::string text;
        readColumn(statement, index, text);
        return text;
    }
    case Kind::Integer: {
        std::int64_t number = 0;
        readColumn(statement, index, number);
        return number;
    }
    case Kind::Boolean: {
        bool flag = false;
        readColumn(statement, index, flag);
        return flag;
    }
    case Kind::DateTime: {
        DateTime time;
        readColumn(statement, index, time);
        return time;
    }
    }
    return std::monostate{};
}

void bindRaw(sqlite3_stmt* statement, int index, const Value& value) {
    const int rc = std::visit(
        [&](const auto& v) -> int {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return sqlite3_bind_null(statement, index);
            } else if constexpr (std::is_same_v<V, std::string>) {
                // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the value need
                // not outlive the binding.
                return sqlite3_bind_text(statement, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                return sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(v));
            } else if constexpr (std::is_same_v<V, bool>) {
                return sqlite3_bind_int(statement, index, v ? 1 : 0);
            } else {
                // This local string is gone before the statement is stepped, so the transient copy
                // is required here.
                const std::string text = encodeDateTime(v);
                return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                                         SQLITE_TRANSIENT);
            }
        },
        value);
    // The connection handle lets the exception carry SQLite's message as well as the code.
    if (rc != SQLITE_OK) throw SQLite::Exception(sqlite3_db_handle(statement), rc);
}

std::string sqlLiteral(const Value& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return "NULL";
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<V, bool>) {
                return v ? "1" : "0";
            } else {
                std::string text;
                if constexpr (std::is_same_v<V, std::string>) {
                    text = v;
                } else {
                    text = encodeDateTime(v);
                }
                std::string quoted = "'";
                for (const char c : text) {
                    // Doubling keeps a quote from ending the literal: It's becomes 'It''s'.
                    if (c == '\'') quoted += '\'';
                    quoted += c;
                }
                return quoted + "'";
            }
        },
        value);
}

}  // namespace platform::sql
