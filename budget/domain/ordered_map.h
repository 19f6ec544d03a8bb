#pragma once

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace budget {

// A small map that keeps its keys in insertion order. Person maps in the split and
// balance code are a handful of entries, and several rules depend on "map order"
// (first payer wins a tie, payers go to the server in the order given), so a flat
// vector with linear look-up is both enough and exact about order.
template <class K, class V>
class OrderedMap {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    // A repeated key replaces the earlier value and keeps the earlier position.
    OrderedMap(std::initializer_list<value_type> entries) {
        for (const auto& [key, value] : entries) insertOrAssign(key, value);
    }

    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }
    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }

    const_iterator find(const K& key) const {
        return std::find_if(_entries.begin(), _entries.end(),
                            [&](const value_type& e) { return e.first == key; });
    }
    bool contains(const K& key) const { return find(key) != end(); }

    const V& at(const K& key) const {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("OrderedMap: no such key");
        return it->second;
    }
    V valueOr(const K& key, V fallback) const {
        auto it = find(key);
        return it == end() ? fallback : it->second;
    }

    // Inserts a default value at the end when the key is missing.
    V& operator[](const K& key) {
        for (auto& e : _entries)
            if (e.first == key) return e.second;
        _entries.emplace_back(key, V{});
        return _entries.back().second;
    }
    void insertOrAssign(const K& key, V value) { (*this)[key] = std::move(value); }

    bool erase(const K& key) {
        auto it = std::find_if(_entries.begin(), _entries.end(),
                               [&](const value_type& e) { return e.first == key; });
        if (it == _entries.end()) return false;
        _entries.erase(it);
        return true;
    }

    std::vector<K> keys() const {
        std::vector<K> out;
        out.reserve(_entries.size());
        for (const auto& e : _entries) out.push_back(e.first);
        return out;
    }

    // Order matters: two maps are equal only with the same entries in the same order.
    friend bool operator==(const OrderedMap&, const OrderedMap&) = default;

private:
    std::vector<value_type> _entries;
};

}  // namespace budget
