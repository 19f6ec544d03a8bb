#pragma once
// The Account page: the local service's own sign-in (service mode only), the account's
// plan and the PCs signed in to it, from which another PC can be signed out. Devices and
// plan are read once, right after the page is made.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

namespace hub {
class Hub;
}
Q_MOC_INCLUDE("hub/src/hub/qml/hub.h")

namespace focus {

class FocusController;

class FocusAccountModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(hub::Hub* hub READ hub WRITE setHub NOTIFY hubChanged)
    Q_PROPERTY(bool serviceShown READ serviceShown NOTIFY changed)
    Q_PROPERTY(QString serviceEmail READ serviceEmail NOTIFY changed)
    Q_PROPERTY(QString serviceStatus READ serviceStatus NOTIFY changed)
    // "warning", "primary" or "success".
    Q_PROPERTY(QString serviceTone READ serviceTone NOTIFY changed)
    Q_PROPERTY(QString planTitle READ planTitle NOTIFY changed)
    Q_PROPERTY(QString planLine READ planLine NOTIFY changed)
    // The devices card's muted text while there are no rows to show; empty when there are.
    Q_PROPERTY(QString devicesMessage READ devicesMessage NOTIFY changed)
    // One map per device: "ulid", "name", "thisPc", "signedOut", "line", "canSignOut".
    Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)

public:
    explicit FocusAccountModel(QObject* parent = nullptr);

    hub::Hub* hub() const;
    // The first hub given schedules the load.
    void setHub(hub::Hub* hub);

    bool serviceShown() const;
    QString serviceEmail() const;
    QString serviceStatus() const;
    QString serviceTone() const;
    QString planTitle() const;
    QString planLine() const;
    QString devicesMessage() const;
    QVariantList devices() const;

    Q_INVOKABLE void syncNow(QQuickItem* context);
    // Asks first; signs the device out only on yes and while `context` is still shown.
    Q_INVOKABLE void signOut(QQuickItem* context, const QString& ulid, const QString& name);

signals:
    void hubChanged();
    void changed();

private:
    FocusController* _controller() const;

    QPointer<hub::Hub> _hub;
    bool _loadQueued = false;
};

}  // namespace focus
