#pragma once
// A list of apps for a Repeater: Home's tiles and the frame's switch icons. Rows keep their
// delegates while only their texts or dots change; they are replaced when the set of apps
// changes.

#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include "hub/src/ui/workspace_app.h"

namespace hub {

class WorkspaceAppList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by a page's view-model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Entry {
        WorkspaceApp app;
        bool needsSignIn = false;
        QString glance;
        QColor tint;

        bool operator==(const Entry&) const = default;
    };

    enum Role {
        NameRole = Qt::UserRole + 1,  // "notes"
        LabelRole,                    // "Notes"
        IconRole,                     // icon name of the kit's set
        TintRole,
        NeedsSignInRole,
        GlanceRole,
        ToolTipRole,  // "Notes  (Ctrl+1)"
    };

    explicit WorkspaceAppList(QObject* parent = nullptr);

    int count() const { return static_cast<int>(_entries.size()); }
    const std::vector<Entry>& entries() const { return _entries; }
    void setEntries(std::vector<Entry> entries);
    // The names in order, for tests and logs.
    QStringList names() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<Entry> _entries;
};

}  // namespace hub
