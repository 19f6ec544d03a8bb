#pragma once
// A list model whose rows follow a live query answer by answer: rows that went are
// removed, new ones inserted, moved ones moved and changed ones changed, one at a time,
// never reset, so the views keep their selection, scroll position and focused fields.

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QtCore/QAbstractListModel>

namespace hub {

// `Item` has a `key` (std::string) and an operator== over what the views show.
template <class Item>
class KeyedRows : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(_items.size());
    }
    const std::vector<Item>& items() const { return _items; }

protected:
    void apply(std::vector<Item> next) {
        std::unordered_map<std::string, int> kept;
        kept.reserve(next.size());
        for (std::size_t i = 0; i < next.size(); ++i) kept.emplace(next[i].key, static_cast<int>(i));
        for (int i = static_cast<int>(_items.size()) - 1; i >= 0; --i) {
            if (kept.count(_items[i].key)) continue;
            beginRemoveRows({}, i, i);
            _items.erase(_items.begin() + i);
            endRemoveRows();
        }
        for (int i = 0; i < static_cast<int>(next.size()); ++i) {
            const int size = static_cast<int>(_items.size());
            // The row here went further down (say, unpinned) and the rest moved up by one:
            // one move of that row, not one per row it passed.
            if (i + 1 < size && _items[i].key != next[i].key && _items[i + 1].key == next[i].key) {
                const int to = std::min(kept.at(_items[i].key), size - 1);
                if (to > i) {
                    beginMoveRows({}, i, i, {}, to + 1);
                    Item moved = std::move(_items[i]);
                    _items.erase(_items.begin() + i);
                    _items.insert(_items.begin() + to, std::move(moved));
                    endMoveRows();
                }
            }
            if (i >= size || _items[i].key != next[i].key) {
                int from = -1;
                for (int j = i + 1; j < size; ++j) {
                    if (_items[j].key == next[i].key) {
                        from = j;
                        break;
                    }
                }
                if (from < 0) {
                    beginInsertRows({}, i, i);
                    _items.insert(_items.begin() + i, std::move(next[i]));
                    endInsertRows();
                    continue;
                }
                beginMoveRows({}, from, from, {}, i);
                Item moved = std::move(_items[from]);
                _items.erase(_items.begin() + from);
                _items.insert(_items.begin() + i, std::move(moved));
                endMoveRows();
            }
            if (!(_items[i] == next[i])) {
                _items[i] = std::move(next[i]);
                emit dataChanged(index(i), index(i));
            }
        }
    }

    std::vector<Item> _items;
};

}  // namespace hub
