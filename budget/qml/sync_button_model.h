#pragma once
// The title-bar sync button of one pane: its icon, colour, tooltip and badge from the
// sync runner's state; a tap starts a sync (joining one that runs).

#include <functional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

#include "budget/core/local_date.h"
#include "budget/qml/budget_app_model.h"
#include "kit/sync/sync_wording.h"

namespace budget {

class SyncButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app READ app WRITE setApp NOTIFY changed)
    // "cloud-done", "cloud-upload", "progress", "cloud-off".
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    // "onSurfaceVariant", "primary", "error".
    Q_PROPERTY(QString colour READ colour NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(int badge READ badge NOTIFY changed)

public:
    explicit SyncButtonModel(QObject* parent = nullptr);

    BudgetAppModel* app() const { return _app; }
    void setApp(BudgetAppModel* app);
    void setClock(std::function<TimePoint()> now, const date::time_zone* zone);

    QString icon() const;
    QString colour() const;
    QString tooltip() const;
    bool enabled() const;
    int badge() const;

    Q_INVOKABLE void syncNow();

signals:
    void changed();

private:
    void _connect();
    kit::SyncButtonLook _look() const;

    QPointer<BudgetAppModel> _app;
    QMetaObject::Connection _sync;
    std::function<TimePoint()> _now;
    const date::time_zone* _zone = nullptr;
};

}  // namespace budget
