#pragma once
// Typed tables: a row struct plus one column list that names each SQL column with the
// struct member it fills. Kind and nullability follow from the member's type:
// std::string = text, std::int64_t = integer, bool = boolean, DateTime = date-time, and
// std::optional<...> = nullable.
//
//   struct AccountRow { std::string ulid; std::int64_t startingBalanceMinor = 0; ... };
//   const TableOf<AccountRow> accounts{"accounts", {"ulid"},
//       column("ulid", &AccountRow::ulid),
//       column("starting_balance_minor", &AccountRow::startingBalanceMinor).defaultsTo(0), ...};

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/sql/table.h"

namespace platform::sql {

template <class M>
struct FieldTraits;
template <>
struct FieldTraits<std::string> {
    using Base = std::string;
    static constexpr Kind kind = Kind::Text;
    static constexpr bool nullable = false;
};
template <>
struct FieldTraits<std::int64_t> {
    using Base = std::int64_t;
    static constexpr Kind kind = Kind::Integer;
    static constexpr bool nullable = false;
};
template <>
struct FieldTraits<bool> {
    using Base = bool;
    static constexpr Kind kind = Kind::Boolean;
    static constexpr bool nullable = false;
};
template <>
struct FieldTraits<DateTime> {
    using Base = DateTime;
    static constexpr Kind kind = Kind::DateTime;
    static constexpr bool nullable = false;
};
template <class T>
struct FieldTraits<std::optional<T>> {
    using Base = T;
    static constexpr Kind kind = FieldTraits<T>::kind;
    static constexpr bool nullable = true;
};

// Reads a stepped statement's column into a member; false for NULL where none may be.
template <class M>
bool readMember(M& member, sqlite3_stmt* statement, int index) {
    if constexpr (FieldTraits<M>::nullable) {
        if (columnIsNull(statement, index)) {
            member.reset();
        } else {
            readColumn(statement, index, member.emplace());
        }
        return true;
    } else {
        if (columnIsNull(statement, index)) return false;
        readColumn(statement, index, member);
        return true;
    }
}

template <class M>
Value toValue(const M& member) {
    if constexpr (FieldTraits<M>::nullable) {
        return member ? Value(*member) : Value(std::monostate{});
    } else {
        return Value(member);
    }
}

template <class M>
M fromValue(const Value& value) {
    using Base = typename FieldTraits<M>::Base;
    if constexpr (FieldTraits<M>::nullable) {
        if (isNull(value)) return std::nullopt;
        return std::get<Base>(value);
    } else {
        if (isNull(value)) throw MappingError("NULL for a field that cannot hold null");
        return std::get<Base>(value);
    }
}

// The same, taking the value's text over instead of copying it.
template <class M>
M fromValue(Value&& value) {
    using Base = typename FieldTraits<M>::Base;
    if constexpr (FieldTraits<M>::nullable) {
        if (isNull(value)) return std::nullopt;
        return std::get<Base>(std::move(value));
    } else {
        if (isNull(value)) throw MappingError("NULL for a field that cannot hold null");
        return std::get<Base>(std::move(value));
    }
}

// One column of a typed table, as written in its column list.
template <class R, class M>
class FieldSpec {
public:
    using Base = typename FieldTraits<M>::Base;

    FieldSpec(std::string name, M R::*member) : _member(member) {
        _column.name = std::move(name);
        _column.kind = FieldTraits<M>::kind;
        _column.nullable = FieldTraits<M>::nullable;
    }

    // Inclusive limits in UTF-16 code units, checked before every write.
    FieldSpec length(std::size_t min, std::size_t max) const
        requires std::is_same_v<Base, std::string>
    {
        FieldSpec copy = *this;
        copy._column.minLength = min;
        copy._column.maxLength = max;
        return copy;
    }

    FieldSpec defaultsTo(Base value) const {
        FieldSpec copy = *this;
        copy._column.defaultValue = Value(std::move(value));
        return copy;
    }

    const Column& definition() const { return _column; }
    M R::*member() const { return _member; }

private:
    Column _column;
    M R::*_member;
};

template <class R, class M>
FieldSpec<R, M> column(std::string name, M R::*member) {
    return FieldSpec<R, M>(std::move(name), member);
}

template <class R>
class CompanionOf;

template <class R>
class TableOf : public Table {
public:
    template <class... Ms>
    TableOf(std::string name, std::vector<std::string> primaryKey, FieldSpec<R, Ms>... fields)
        : Table(std::move(name), std::vector<Column>{fields.definition()...}, std::move(primaryKey)),
          _fields{accessor(fields.member())...} {}

    using Table::indexOf;
    // Index of the column that fills `member`; std::invalid_argument when none does.
    template <class M>
    std::size_t indexOf(M R::*member) const {
        const std::ptrdiff_t offset = offsetOf(member);
        for (std::size_t i = 0; i < _fields.size(); ++i) {
            if (_fields[i].offset == offset) return i;
        }
        throw std::invalid_argument("no column of " + name() + " fills this member");
    }

    R record(const Row& row) const {
        R out{};
        for (std::size_t i = 0; i < _fields.size(); ++i) _fields[i].set(out, row.values()[i]);
        return out;
    }
    // A row read for this record alone: its texts move into the record.
    R record(Row&& row) const {
        std::vector<Value> values = std::move(row).takeValues();
        R out{};
        for (std::size_t i = 0; i < _fields.size(); ++i) _fields[i].take(out, std::move(values[i]));
        return out;
    }
    Row row(const R& record) const {
        std::vector<Value> values;
        values.reserve(_fields.size());
        for (const auto& field : _fields) values.push_back(field.get(record));
        return Row(*this, std::move(values));
    }

    // The row mapper: the current result row, read by column name.
    R map(const SQLite::Statement& statement, std::string_view prefix = {}) const {
        return record(Table::map(statement, prefix));
    }
    R mapAt(const SQLite::Statement& statement, const std::vector<int>& indexes) const {
        return record(Table::mapAt(statement, indexes));
    }
    // Fills `out` from the current row of a raw statement, member by member, with the
    // same checks as map(): MappingError for NULL in a NOT NULL column or a bad date-time.
    void readInto(R& out, sqlite3_stmt* statement, const std::vector<int>& indexes) const {
        for (std::size_t i = 0; i < _fields.size(); ++i) {
            if (!_fields[i].read(out, statement, indexes[i])) throwNullIn(i);
        }
    }

    CompanionOf<R> companion() const { return CompanionOf<R>(*this); }
    // A row as a write source: every field present, except nullable fields holding null,
    // so writing it leaves such stored values in place.
    CompanionOf<R> toColumns(const R& record) const {
        CompanionOf<R> out(*this);
        for (std::size_t i = 0; i < _fields.size(); ++i) {
            Value value = _fields[i].get(record);
            if (!isNull(value)) out.setAt(i, std::move(value));
        }
        return out;
    }
    // A row as a write source that writes every column, nulls included, so writing it
    // replaces a stored row whole.
    CompanionOf<R> allColumns(const R& record) const {
        CompanionOf<R> out(*this);
        for (std::size_t i = 0; i < _fields.size(); ++i) out.setAt(i, _fields[i].get(record));
        return out;
    }

    nlohmann::ordered_json toJson(const R& record) const { return row(record).toJson(); }
    std::string describe(const R& record, std::string_view recordName) const {
        return row(record).describe(recordName);
    }

private:
    struct Accessor {
        std::ptrdiff_t offset;
        std::function<Value(const R&)> get;
        std::function<void(R&, const Value&)> set;
        std::function<void(R&, Value&&)> take;
        // False when the column holds NULL for a member that cannot hold it.
        std::function<bool(R&, sqlite3_stmt*, int)> read;
    };

    static const R& probe() {
        static const R instance{};
        return instance;
    }
    template <class M>
    static std::ptrdiff_t offsetOf(M R::*member) {
        const R& object = probe();
        return reinterpret_cast<const char*>(&(object.*member)) - reinterpret_cast<const char*>(&object);
    }
    template <class M>
    static Accessor accessor(M R::*member) {
        return Accessor{offsetOf(member), [member](const R& r) { return toValue(r.*member); },
                        [member](R& r, const Value& v) { r.*member = fromValue<M>(v); },
                        [member](R& r, Value&& v) { r.*member = fromValue<M>(std::move(v)); },
                        [member](R& r, sqlite3_stmt* s, int index) { return readMember(r.*member, s, index); }};
    }

    std::vector<Accessor> _fields;
};

// A companion of a typed table, with slots addressed by the row struct's members:
//   accounts.companion().set(&AccountRow::name, "Cash").setNull(&AccountRow::deletedAt)
template <class R>
class CompanionOf : public Companion {
public:
    explicit CompanionOf(const TableOf<R>& table) : Companion(table) {}

    const TableOf<R>& table() const { return static_cast<const TableOf<R>&>(*_table); }

    using Companion::has;
    using Companion::set;
    using Companion::slot;
    using Companion::unset;

    // Present with `value`; a std::optional or std::nullopt also sets a nullable slot to NULL.
    template <class M, class V>
    CompanionOf& set(M R::*member, V&& value) {
        using Base = typename FieldTraits<M>::Base;
        Value stored;
        if constexpr (std::is_constructible_v<Base, V&&>) {
            stored = Value(Base(std::forward<V>(value)));
        } else {
            stored = toValue<M>(M(std::forward<V>(value)));
        }
        _slots[table().indexOf(member)] = std::move(stored);
        return *this;
    }
    // Present with NULL: writing it stores NULL.
    template <class T>
    CompanionOf& setNull(std::optional<T> R::*member) {
        _slots[table().indexOf(member)] = Value(std::monostate{});
        return *this;
    }
    template <class M>
    CompanionOf& unset(M R::*member) {
        _slots[table().indexOf(member)].reset();
        return *this;
    }
    template <class M>
    bool has(M R::*member) const {
        return _slots[table().indexOf(member)].has_value();
    }
    // The slot's value; empty when absent (a present NULL of a nullable field is an empty M).
    template <class M>
    std::optional<M> get(M R::*member) const {
        const auto& slot = _slots[table().indexOf(member)];
        if (!slot) return std::nullopt;
        return fromValue<M>(*slot);
    }

private:
    friend class TableOf<R>;
    void setAt(std::size_t index, Value value) { _slots[index] = std::move(value); }
};

}  // namespace platform::sql
