#pragma once
// One stack of pages as a list model. A new stack keeps the pages it shares with the old
// one from the bottom and replaces only those above, so a page under the top one (a form
// under the help it opened, a ledger under a form) keeps its state.

#include <QtCore/QAbstractListModel>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

namespace budget {

class PageStackModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the budget app")

public:
    enum Role { entryRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Entries are {location, pattern, kind, params, query}; one location is one page.
    void setEntries(const QVariantList& next);
    const QVariantList& entries() const { return _entries; }

private:
    QVariantList _entries;
};

}  // namespace budget
