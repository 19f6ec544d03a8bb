#pragma once
// The Blocklists page: one row per block list (its name, site count, lock and sites) kept
// row by row, so a card keeps its open state and field text while lists change around it;
// and what the page does: new list, rename, delete, add and remove sites, presets.

#include <string>
#include <vector>

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/QQmlComponent>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include "hub/focus/focus_models.h"
#include "hub/src/ui/keyed_rows.h"

namespace hub {
class Hub;
}
Q_MOC_INCLUDE("hub/src/hub/qml/hub.h")

namespace focus {

class FocusController;

// "1 site", "0 sites", "2 sites".
QString siteCount(long long n);
// What an item's kind means: "this page only, in browsers", "exact address" or "and its
// subdomains".
QString itemKindText(const std::string& kind);

struct FocusListRow {
    std::string key;  // the list's id
    QString name;
    QString count;
    bool locked = false;
    // One map per item: "id", "pattern", "kind" (its description).
    QVariantList items;
    bool operator==(const FocusListRow&) const = default;
};

class FocusListsModel : public hub::KeyedRows<FocusListRow> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(hub::Hub* hub READ hub WRITE setHub NOTIFY hubChanged)
    Q_PROPERTY(bool presetsShown READ presetsShown NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The loaded presets, one map each: "key", "name", "count".
    Q_PROPERTY(QVariantList presets READ presets NOTIFY changed)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, CountRole, LockedRole, ItemsRole };

    explicit FocusListsModel(QObject* parent = nullptr);

    hub::Hub* hub() const;
    void setHub(hub::Hub* hub);

    bool presetsShown() const;
    QString emptyText() const;
    int count() const { return rowCount(); }
    QVariantList presets() const;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Each asks what it needs, sends it and reports the answer as a notice over `context`.
    Q_INVOKABLE void newList(QQuickItem* context);
    Q_INVOKABLE void rename(QQuickItem* context, const QString& listId);
    Q_INVOKABLE void deleteList(QQuickItem* context, const QString& listId);
    Q_INVOKABLE void removeItem(QQuickItem* context, const QString& listId, const QString& itemId);
    // Trims `text`; blank sends nothing. Success emits `siteAdded` while `card` exists.
    Q_INVOKABLE void addSite(QQuickItem* card, const QString& listId, const QString& text);
    // Loads the presets, then shows the sheet made from `sheetBody`; the key it closes with
    // is imported.
    Q_INVOKABLE void showPresets(QQuickItem* context, QQmlComponent* sheetBody);

signals:
    void hubChanged();
    void changed();
    // The site went in: the card empties its field.
    void siteAdded(const QString& listId);

private:
    FocusController* _controller() const;
    void _update();

    QPointer<hub::Hub> _hub;
};

}  // namespace focus
