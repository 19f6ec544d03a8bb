/*
 * Keeps a flat list of feed items in step with a FeedNotifier and tells Qt views about each row
 * that changes. `show` compares revision numbers and picks the cheapest way: nothing, the feed's
 * own edit steps, or a full diff by ulid. The edit path runs `_step` for each step and hands over
 * to the diff when the result does not match. Both paths wrap changes to `_items` in Qt's begin
 * and end calls, which must surround the change exactly for views to stay consistent.
 */
#include "radar/features/feed/feed_list_model.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "radar/features/feed/feed_notifier.h"
#include "radar/widgets/radar_format.h"

namespace radar {

FeedListModel::FeedListModel(Clock clock, QObject* parent) : QAbstractListModel(parent), _clock(std::move(clock)) {}

int FeedListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(_items.size());
}

QVariant FeedListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // The clock is read on each call, so time-dependent texts fit the moment the view asks.
    return roleData(_items[static_cast<std::size_t>(index.row())], role, _clock());
}

QVariant FeedListModel::roleData(const Item& item, int role, Timestamp now) {
    switch (role) {
    case UlidRole: return QString::fromStdString(item.ulid);
    case TitleRole: return QString::fromStdString(item.title);
    case SummaryRole: return QString::fromStdString(item.summary);
    case LevelRole: return static_cast<int>(item.level);
    case UnreadRole: return item.unread;
    case StatusRole: return static_cast<int>(item.status);
    case MetaRole: return QString::fromStdString(cardMetaLine(item, now));
    case LevelLabelRole: return QString::fromUtf8(label(item.level));
    case UnconfirmedRole: return item.unconfirmed;
    case KevRole: return item.kev;
    case SnoozedTextRole:
        // Both conditions are needed: the text is empty for an item that is not snoozed, and for a
        // snoozed one without an end time.
        if (item.status != ItemStatus::snoozed || !item.snoozedUntil) return QString();
        return QString::fromStdString("Snoozed until " + shortDateTime(*item.snoozedUntil));
    case AcknowledgedRole: return item.status == ItemStatus::acknowledged;
    // -1 stands for no change.
    case ChangeRole: return item.lastChange ? static_cast<int>(*item.lastChange) : -1;
    case ChangeLabelRole: return item.lastChange ? QString::fromUtf8(label(*item.lastChange)) : QString();
    case AffectedRole: return QString::fromStdString(item.affectedNames());
    case FixRole: return QString::fromStdString(item.fix.value_or(std::string()));
    case CanAcknowledgeRole: return item.status != ItemStatus::acknowledged;
    default: return {};
    }
}

QHash<int, QByteArray> FeedListModel::roleNames() const {
    return {{UlidRole, "ulid"},     {TitleRole, "title"},   {SummaryRole, "summary"}, {LevelRole, "level"},
            {UnreadRole, "unread"}, {StatusRole, "status"}, {MetaRole, "meta"},
            {LevelLabelRole, "levelLabel"}, {UnconfirmedRole, "unconfirmed"}, {KevRole, "kev"},
            {SnoozedTextRole, "snoozedText"}, {AcknowledgedRole, "acknowledged"}, {ChangeRole, "change"},
            {ChangeLabelRole, "changeLabel"}, {AffectedRole, "affected"}, {FixRole, "fix"},
            {CanAcknowledgeRole, "canAcknowledge"}};
}

// Example: rows A B C D and target C A E. D and B are removed, leaving A C; C moves from row 1 to
// 0; A is then in place; E is inserted at row 2.
void FeedListModel::apply(const std::vector<Item>& items) {
    // Views into `items`: the set costs no copies of the ulids.
    std::unordered_set<std::string_view> wanted;
    wanted.reserve(items.size());
    for (const auto& item : items) wanted.insert(item.ulid);

    // Rows that go, from the end so the indexes ahead stay valid.
    for (int row = static_cast<int>(_items.size()) - 1; row >= 0; --row) {
        if (wanted.count(std::string_view(_items[static_cast<std::size_t>(row)].ulid))) continue;
        beginRemoveRows({}, row, row);
        _items.erase(_items.begin() + row);
        endRemoveRows();
    }

    // Walk the target order: a row in place is updated, an out-of-place one moves, a new one is inserted.
    for (std::size_t target = 0; target < items.size(); ++target) {
        const Item& item = items[target];
        const int row = static_cast<int>(target);
        if (target < _items.size() && _items[target].ulid == item.ulid) {
            if (!(_items[target] == item)) {
                _items[target] = item;
                emit dataChanged(index(row), index(row));
            }
            continue;
        }
        // Rows before `target` already match, so the search starts behind it. When the rows have
        // run out, the search ends at once and the item is inserted at the end.
        std::size_t found = target + 1;
        while (found < _items.size() && _items[found].ulid != item.ulid) ++found;
        if (found < _items.size()) {
            // The move always goes upward, so Qt's destination is simply the final row. A downward
            // move would need the row after it.
            beginMoveRows({}, static_cast<int>(found), static_cast<int>(found), {}, row);
            Item moved = std::move(_items[found]);
            _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(found));
            _items.insert(_items.begin() + row, std::move(moved));
            endMoveRows();
            // Moving only fixes the position; the fields may differ too and need their own signal.
            if (!(_items[target] == item)) {
                _items[target] = item;
                emit dataChanged(index(row), index(row));
            }
        } else {
            beginInsertRows({}, row, row);
            _items.insert(_items.begin() + row, item);
            endInsertRows();
        }
    }
}

// An edit without steps goes straight to the diff, while an empty step list emits nothing if the
// lengths agree. When a step fails midway, the earlier ones have already been signalled properly,
// so the diff can carry on from the rows as they stand.
void FeedListModel::apply(const std::vector<Item>& items, const FeedEdit& edit) {
    if (edit.steps) {
        bool followed = true;
        for (const auto& step : *edit.steps) {
            if (!_step(items, step)) {
                followed = false;
                break;
            }
        }
        // A cheap check that the steps led where the feed went: the same length, and the
        // same items at and beside every row they touched. Otherwise the diff repairs it.
        followed = followed && _items.size() == items.size();
        for (std::size_t i = 0; followed && i < edit.steps->size(); ++i) {
            const int row = (*edit.steps)[i].row;
            // For a step at row 5 this compares rows 4, 5 and 6. Equal lengths were checked first,
            // so `near` is in range for both lists. Rows further away are not compared, so an edit
            // must name each row it changed.
            for (int near = std::max(row - 1, 0); near <= row + 1 && near < static_cast<int>(items.size()); ++near) {
                const auto at = static_cast<std::size_t>(near);
                if (_items[at].ulid != items[at].ulid) followed = false;
            }
        }
        if (followed) return;
    }
    apply(items);
}

void FeedListModel::show(const FeedNotifier& feed) {
    if (feed.revision() == _revision) return;
    // The edit describes a single revision step. Rows at 7 can follow an edit from 7 to 8, but if
    // the feed has reached 9 the step between was missed and only the diff is right.
    if (feed.previousRevision() == _revision) {
        apply(feed.state().items, feed.lastEdit());
    } else {
        apply(feed.state().items);
    }
    _revision = feed.revision();
}

// Row bounds are tested before `at` is used, since a negative row would become a huge index.
bool FeedListModel::_step(const std::vector<Item>& items, const FeedEdit::Step& step) {
    const int size = static_cast<int>(_items.size());
    const int wanted = static_cast<int>(items.size());
    const int row = step.row;
    const auto at = static_cast<std::size_t>(row);
    switch (step.kind) {
    case FeedEdit::Kind::remove:
        if (row < 0 || row >= size) return false;
        beginRemoveRows({}, row, row);
        _items.erase(_items.begin() + row);
        endRemoveRows();
        return true;
    case FeedEdit::Kind::insert:
        // `row == size` is allowed and adds at the end, but the row must also exist in `items`,
        // where the new item is read.
        if (row < 0 || row > size || row >= wanted) return false;
        beginInsertRows({}, row, row);
        _items.insert(_items.begin() + row, items[at]);
        endInsertRows();
        return true;
    case FeedEdit::Kind::change:
        // A different ulid means the rows have drifted from the feed, so overwriting the row would
        // hide a missing move.
        if (row < 0 || row >= size || row >= wanted || _items[at].ulid != items[at].ulid) return false;
        if (!(_items[at] == items[at])) {
            _items[at] = items[at];
            emit dataChanged(index(row), index(row));
        }
        return true;
    case FeedEdit::Kind::append:
        if (row != size || row > wanted) return false;
        // An append can bring nothing, as when a page held only items already shown. Qt needs
        // first <= last, so no insert may be announced then.
        if (row == wanted) return true;
        // With 20 rows and 35 items, `row` is 20 and rows 20 to 34 are announced.
        beginInsertRows({}, row, wanted - 1);
        _items.insert(_items.end(), items.begin() + row, items.end());
        endInsertRows();
        return true;
    }
    return false;
}

int FeedListModel::rowOf(const std::string& ulid) const {
    for (std::size_t row = 0; row < _items.size(); ++row) {
        if (_items[row].ulid == ulid) return static_cast<int>(row);
    }
    return -1;
}

}  // namespace radar
