#pragma once
// What an app's section shows while its database cannot be read: what happened to which
// file, that it is kept, and what the user can do. Shown in place of the app's pane.

#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include "hub/src/ui/data_folder_problem.h"

namespace hub {

class Hub;

class AppDataProblem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(hub::Hub* hub READ hub WRITE setHub NOTIFY hubChanged)
    // "notes" or "budget".
    Q_PROPERTY(QString app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    explicit AppDataProblem(QObject* parent = nullptr);

    Hub* hub() const { return _hub; }
    void setHub(Hub* hub);
    QString app() const { return _app; }
    void setApp(const QString& app);

    bool shown() const;
    QString title() const;
    QString message() const;

signals:
    void hubChanged();
    void changed();

private:
    std::optional<UnreadableData> _texts() const;

    QPointer<Hub> _hub;
    QString _app;
};

}  // namespace hub
