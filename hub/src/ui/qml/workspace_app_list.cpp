/*
 * Serves app entries to QML as a flat list model. setEntries either resets the whole model or
 * updates single rows in place, and data answers from the stored entry or from texts looked up by
 * its app. Code that changes the entries has to go through setEntries, since the views learn of
 * changes from its signals.
 */
#include "hub/src/ui/qml/workspace_app_list.h"
#include "platform/text/qtext.h"

#include <algorithm>

namespace hub {

namespace {
using platform::qtext;
}  // namespace

WorkspaceAppList::WorkspaceAppList(QObject* parent) : QAbstractListModel(parent) {}

void WorkspaceAppList::setEntries(std::vector<Entry> entries) {
    // Order counts: the same apps in another order differ at some position and reset the model.
    // The size test must come first, because std::equal is given no end for _entries and would
    // read past a shorter one.
    const bool sameApps = entries.size() == _entries.size() &&
                          std::equal(entries.begin(), entries.end(), _entries.begin(),
                                     [](const Entry& a, const Entry& b) { return a.app == b.app; });
    if (!sameApps) {
        beginResetModel();
        _entries = std::move(entries);
        endResetModel();
        emit countChanged();
        return;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Equal rows stay silent: if only the second of three entries has a new glance, one
        // dataChanged goes out, for row 1.
        if (entries[i] == _entries[i]) continue;
        _entries[i] = std::move(entries[i]);
        const QModelIndex at = index(static_cast<int>(i));
        // These roles match the Entry fields other than app, which is equal here. A new field
        // needs its role in this list, or views keep showing the old value.
        emit dataChanged(at, at, {NeedsSignInRole, GlanceRole, TintRole});
    }
}

QStringList WorkspaceAppList::names() const {
    QStringList list;
    for (const auto& entry : _entries) list << qtext(name(entry.app));
    return list;
}

int WorkspaceAppList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_entries.size());
}

QVariant WorkspaceAppList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const Entry& entry = _entries[static_cast<std::size_t>(index.row())];
    switch (role) {
        case NameRole:
            return qtext(name(entry.app));
        case LabelRole:
            return qtext(label(entry.app));
        case IconRole:
            return qtext(iconName(entry.app));
        case TintRole:
            return entry.tint;
        case NeedsSignInRole:
            return entry.needsSignIn;
        case GlanceRole:
            return entry.glance;
        case ToolTipRole:
            return qtext(label(entry.app)) + QStringLiteral("  (Ctrl+") + QString::number(place(entry.app)) +
                   QStringLiteral(")");
        default:
            return {};
    }
}

QHash<int, QByteArray> WorkspaceAppList::roleNames() const {
    return {{NameRole, "name"},         {LabelRole, "label"},   {IconRole, "iconName"},         {TintRole, "tint"},
            {NeedsSignInRole, "needsSignIn"}, {GlanceRole, "glance"}, {ToolTipRole, "toolTip"}};
}

}  // namespace hub
