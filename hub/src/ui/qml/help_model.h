#pragma once
// The help page: the topics offered (the Radar page only while Radar is visible) and the
// page shown for the shell's topic, "home" for a topic that is not offered.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

namespace hub {

class Hub;

class HelpModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(hub::Hub* hub READ hub WRITE setHub NOTIFY hubChanged)
    // The slug asked for; may name no offered page.
    Q_PROPERTY(QString topic READ topic WRITE setTopic NOTIFY changed)
    // One map per offered page: slug, title, icon.
    Q_PROPERTY(QVariantList topics READ topics NOTIFY topicsChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(QString slug READ slug NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QStringList paragraphs READ paragraphs NOTIFY changed)

public:
    explicit HelpModel(QObject* parent = nullptr);

    Hub* hub() const { return _hub; }
    void setHub(Hub* hub);
    QString topic() const { return _topic; }
    void setTopic(const QString& topic);

    QVariantList topics() const;
    int currentIndex() const;
    QString slug() const;
    QString title() const;
    QStringList paragraphs() const;

    // The user picked the topic at `index`.
    Q_INVOKABLE void choose(int index);

signals:
    void hubChanged();
    void changed();
    // Only when the offered pages change: the list keeps its rows across topics.
    void topicsChanged();
    // For the shell, which keeps the topic.
    void topicChosen(const QString& slug);

private:
    QPointer<Hub> _hub;
    QMetaObject::Connection _hubConnection;
    QString _topic;
    bool _radarVisible = false;
};

}  // namespace hub
