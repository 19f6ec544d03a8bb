#include "platform/sql/value.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace platform::sql {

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
                statement.bind(index, encodeDateTime(v));
            }
        },
        value);
}

void bindAll(SQLite::Statement& statement, const std::vector<Value>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) bind(statement, static_cast<int>(i + 1), values[i]);
}

Value readValue(const SQLite::Column& column, Kind kind) {
    if (column.isNull()) return std::monostate{};
    switch (kind) {
    case Kind::Text: return column.getString();
    case Kind::Integer: return static_cast<std::int64_t>(column.getInt64());
    case Kind::Boolean: return column.getInt64() != 0;
    case Kind::DateTime: return decodeDateTime(column.getString());
    }
    return std::monostate{};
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
                    if (c == '\'') quoted += '\'';
                    quoted += c;
                }
                return quoted + "'";
            }
        },
        value);
}

}  // namespace platform::sql
