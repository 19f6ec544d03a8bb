/*
 * Compares the new list with the held one by location from row 0 upward, then reports at most one
 * removal and one insertion, both at the end of the list.
 */
#include "budget/qml/page_stack_model.h"

#include <algorithm>

namespace budget {

int PageStackModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_entries.size());
}

QVariant PageStackModel::data(const QModelIndex& index, int role) const {
    if (role != entryRole || !index.isValid() || index.row() >= _entries.size()) return {};
    return _entries.at(index.row());
}

QHash<int, QByteArray> PageStackModel::roleNames() const { return {{entryRole, "entry"}}; }

void PageStackModel::setEntries(const QVariantList& next) {
    const auto location = [](const QVariant& entry) { return entry.toMap().value(QStringLiteral("location")); };
    const qsizetype shared = std::min(_entries.size(), next.size());
    // Going from locations A, B, C to A, D gives kept 1: rows 1 to 2 are removed, then row 1 is
    // inserted. A kept row holds on to its old entry, even where the new one differs in other
    // fields.
    qsizetype kept = 0;
    while (kept < shared && location(_entries.at(kept)) == location(next.at(kept))) ++kept;
    if (kept < _entries.size()) {
        beginRemoveRows({}, static_cast<int>(kept), static_cast<int>(_entries.size() - 1));
        _entries.erase(_entries.begin() + kept, _entries.end());
        endRemoveRows();
    }
    if (kept < next.size()) {
        beginInsertRows({}, static_cast<int>(kept), static_cast<int>(next.size() - 1));
        for (qsizetype i = kept; i < next.size(); ++i) _entries.push_back(next.at(i));
        endInsertRows();
    }
}

}  // namespace budget
