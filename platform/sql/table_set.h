#pragma once
// SQL names of tables, as writes declare them and change notifications carry them.

#include <set>
#include <string>
#include <type_traits>
#include <utility>

namespace platform::sql {

class TableSet {
public:
    TableSet() = default;
    // TableSet("accounts", "categories"), or a braced list where one is expected. A variadic
    // constructor rather than std::initializer_list: GCC 12 cannot compile an initializer
    // list inside a co_await expression, and callers write `co_await db.write({"accounts"}, ...)`.
    template <class... Names>
        requires(sizeof...(Names) > 0 && (std::is_constructible_v<std::string, Names &&> && ...))
    TableSet(Names&&... names) {
        (_names.emplace(std::forward<Names>(names)), ...);
    }

    void insert(std::string name) { _names.insert(std::move(name)); }
    bool contains(const std::string& name) const { return _names.count(name) > 0; }
    bool intersects(const TableSet& other) const {
        for (const auto& name : other._names) {
            if (contains(name)) return true;
        }
        return false;
    }
    bool empty() const { return _names.empty(); }
    std::size_t size() const { return _names.size(); }
    auto begin() const { return _names.begin(); }
    auto end() const { return _names.end(); }

    bool operator==(const TableSet&) const = default;

private:
    std::set<std::string> _names;
};

}  // namespace platform::sql
