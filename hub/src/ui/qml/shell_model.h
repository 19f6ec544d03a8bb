#pragma once
// The signed-in shell: the one section it shows, the help topic, the frame's title and
// switch icons, and the keyboard shortcuts. Made fresh with every shell, so a new sign-in
// starts on Home. Follows the hub: when Radar stops being signed in while its section is
// open, Home shows instead.

#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include "hub/src/ui/qml/workspace_app_list.h"
#include "hub/src/ui/section.h"
#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

namespace hub {

class Hub;
class ShellModel;

// The shell's navigation for the pages below it.
class ShellNav : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the shell")

public:
    explicit ShellNav(ShellModel& shell);

    // `section` is a section name ("home", "notes", …, "settings").
    Q_INVOKABLE void go(const QString& section);
    Q_INVOKABLE void openHelp(const QString& topic);

private:
    ShellModel& _shell;
};

class ShellModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(hub::Hub* hub READ hub WRITE setHub NOTIFY hubChanged)
    Q_PROPERTY(QString section READ sectionName NOTIFY sectionChanged)
    Q_PROPERTY(QString helpTopic READ helpTopic NOTIFY sectionChanged)
    // Every section but Home sits in the app frame.
    Q_PROPERTY(bool framed READ framed NOTIFY sectionChanged)
    Q_PROPERTY(QString title READ title NOTIFY sectionChanged)
    // The app of the section ("notes", …), empty for Home, Help and Settings.
    Q_PROPERTY(QString frameApp READ frameApp NOTIFY sectionChanged)
    Q_PROPERTY(QString frameIcon READ frameIcon NOTIFY sectionChanged)
    Q_PROPERTY(QColor frameTint READ frameTint NOTIFY appsChanged)
    // Changes when the fade is to play: Notes and Tasks share one.
    Q_PROPERTY(QString fadeKey READ fadeKey NOTIFY sectionChanged)
    Q_PROPERTY(bool radarBound READ radarBound NOTIFY appsChanged)
    // The visible apps but the current one, with their needs-sign-in dots.
    Q_PROPERTY(hub::WorkspaceAppList* switchApps READ switchApps CONSTANT)
    Q_PROPERTY(hub::ShellNav* nav READ nav CONSTANT)
    // The section's view holds an open form, which going to another section would throw
    // away: the user is asked first. Set by the view.
    Q_PROPERTY(bool formOpen MEMBER _formOpen NOTIFY formOpenChanged)

public:
    explicit ShellModel(QObject* parent = nullptr);

    Hub* hub() const { return _hub; }
    void setHub(Hub* hub);

    Section section() const { return _section; }
    QString sectionName() const;
    QString helpTopic() const { return _helpTopic; }
    bool framed() const { return _section != Section::home; }
    QString title() const;
    QString frameApp() const;
    QString frameIcon() const;
    QColor frameTint() const;
    QString fadeKey() const;
    bool radarBound() const;
    WorkspaceAppList* switchApps() { return &_switchApps; }
    ShellNav* nav() { return &_nav; }

    void go(Section section);
    // Names as in `section`; an unknown name is ignored.
    Q_INVOKABLE void go(const QString& section);
    // Goes to the section of an app ("notes", "budget", "focus", "radar").
    Q_INVOKABLE void open(const QString& app);
    // Sets the topic and shows Help in one step.
    Q_INVOKABLE void openHelp(const QString& topic);
    // Ctrl plus a main-row digit; answers whether it went anywhere.
    Q_INVOKABLE bool shortcut(int digit);
    // The shell's view is made: after its first frame, What's new if the view is still shown.
    Q_INVOKABLE void shellShown(QQuickItem* view);

signals:
    void hubChanged();
    void sectionChanged();
    void appsChanged();
    void formOpenChanged();

private:
    void _hubChanged();
    void _setSection(Section section, const QString* topic = nullptr);
    // The user goes to another section: with a form open there, only once they said so.
    void _leave(Section section, const QString* topic = nullptr);
    QCoro::Task<> _askToLeave(Section section, std::optional<QString> topic);
    // Radar's section without Radar is Home.
    Section _shown(Section wanted) const;
    void _refreshApps();
    // The application is active again.
    void _resumed();

    QPointer<Hub> _hub;
    QPointer<QQuickItem> _view;
    QMetaObject::Connection _firstFrame;
    // Became active while the first frame was still to come.
    bool _resumeAfterFirstFrame = false;
    Section _section = Section::home;
    QString _helpTopic = QStringLiteral("sign-in");
    WorkspaceAppList _switchApps;
    ShellNav _nav{*this};
    bool _radarBound = false;
    bool _formOpen = false;
    bool _asking = false;
};

}  // namespace hub
