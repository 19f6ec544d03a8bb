#pragma once
// The History page: what the local service remembers, the most-blocked sites and the recent
// sessions. Loads once each time the page is made; without the service only an
// explanation shows.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include "hub/focus/focus_models.h"

namespace hub {
class Hub;
}
Q_MOC_INCLUDE("hub/src/hub/qml/hub.h")

namespace focus {

class FocusController;

// "Running", "Completed", "Stopped early", "Interrupted" or "Ended".
QString sessionOutcome(const FocusSession& session, Timestamp now);

class FocusHistoryModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(hub::Hub* hub READ hub WRITE setHub NOTIFY hubChanged)
    // "absent" (no service), "loading" or "loaded".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    // One map per site: "domain", "count" and "fraction" (0..1).
    Q_PROPERTY(QVariantList topBlocked READ topBlocked NOTIFY changed)
    // One map per session: "id", "scheduled", "title", "subtitle", "length", "outcome", "running".
    Q_PROPERTY(QVariantList sessions READ sessions NOTIFY changed)

public:
    explicit FocusHistoryModel(QObject* parent = nullptr);

    hub::Hub* hub() const;
    // The first hub given schedules the load.
    void setHub(hub::Hub* hub);

    QString view() const;
    QVariantList topBlocked() const;
    QVariantList sessions() const;

signals:
    void hubChanged();
    void changed();

private:
    FocusController* _controller() const;

    QPointer<hub::Hub> _hub;
    bool _loadQueued = false;
};

}  // namespace focus
