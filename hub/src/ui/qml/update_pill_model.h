#pragma once
// The update button of the frame and of Home: shown only while an update is staged; a
// press starts the installer, which ends the program. It reports nothing of its own: when
// the installer cannot start, the updater goes back to idle and the button goes.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

namespace hub {

class Hub;
class Updater;

class UpdatePillModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(hub::Hub* hub READ hub WRITE setHub NOTIFY hubChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit UpdatePillModel(QObject* parent = nullptr);

    Hub* hub() const { return _hub; }
    // Follows the hub's updater.
    void setHub(Hub* hub);
    void setUpdater(Updater* updater);

    bool ready() const;
    Q_INVOKABLE void install();

signals:
    void hubChanged();
    void readyChanged();

private:
    QPointer<Hub> _hub;
    QPointer<Updater> _updater;
    bool _ready = false;
};

}  // namespace hub
