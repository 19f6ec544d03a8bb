#pragma once
// The Focus section's frame: which page the sidebar has chosen, what the page area shows
// (nothing while the service is probed, the reconnect card, one of the two service banners,
// or the page), the sidebar's state, blocked-sites and sync lines, and the reload note.
// While it is started the controller polls the service; the pages reach the frame's help
// and link opener through `of`.

#include <functional>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtQml/QJSValue>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

namespace hub {
class Hub;
}
Q_MOC_INCLUDE("hub/src/hub/qml/hub.h")

namespace focus {

class FocusController;

enum class FocusPage { home, lists, schedules, history, account };

// "home", "lists", …: the enum names, used in control keys.
QString pageName(FocusPage page);
QString pageLabel(FocusPage page);

class FocusFrameModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(hub::Hub* hub READ hub WRITE setHub NOTIFY hubChanged)
    // "checking", "service" or "cloud".
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    // "" (nothing), "reconnect", "otherAccount", "connect" or "page".
    Q_PROPERTY(QString content READ content NOTIFY changed)
    Q_PROPERTY(QString page READ page NOTIFY pageChanged)
    // One map per page: "name", "label", "icon".
    Q_PROPERTY(QVariantList pages READ pages CONSTANT)
    Q_PROPERTY(QString stateText READ stateText NOTIFY changed)
    Q_PROPERTY(bool focusing READ focusing NOTIFY changed)
    // Empty when there is no line.
    Q_PROPERTY(QString blockedText READ blockedText NOTIFY changed)
    Q_PROPERTY(bool syncShown READ syncShown NOTIFY changed)
    Q_PROPERTY(QString syncLabel READ syncLabel NOTIFY changed)
    // "warning", "primary" or "success".
    Q_PROPERTY(QString syncTone READ syncTone NOTIFY changed)
    Q_PROPERTY(bool reloadNote READ reloadNote NOTIFY changed)
    Q_PROPERTY(QString otherAccountTitle READ otherAccountTitle NOTIFY changed)
    // Called with a help topic; the shell's help opener.
    Q_PROPERTY(QJSValue helpHandler READ helpHandler WRITE setHelpHandler NOTIFY helpHandlerChanged)

public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    explicit FocusFrameModel(QObject* parent = nullptr);
    ~FocusFrameModel() override;

    // The frame model above `item`, or null.
    static FocusFrameModel* of(const QQuickItem* item);

    hub::Hub* hub() const;
    void setHub(hub::Hub* hub);

    QString mode() const;
    QString content() const;
    QString page() const { return pageName(_page); }
    FocusPage currentPage() const { return _page; }
    QVariantList pages() const;
    QString stateText() const;
    bool focusing() const;
    QString blockedText() const;
    bool syncShown() const;
    QString syncLabel() const;
    QString syncTone() const;
    bool reloadNote() const;
    QString otherAccountTitle() const;
    QJSValue helpHandler() const { return _helpHandler; }
    void setHelpHandler(const QJSValue& handler);

    // The frame is shown: a refresh right after this and the status poll. `stop` ends the
    // poll; the frame calls it when it goes.
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void setPage(const QString& name);
    Q_INVOKABLE void dismissReloadNote();
    // The banners' buttons: each asks for the password first.
    Q_INVOKABLE void useMyAccount(QQuickItem* context);
    Q_INVOKABLE void connectService(QQuickItem* context);

    // Opens a link in the browser (the test's opener when one is set).
    bool openUrl(const QUrl& url) const;
    void setUrlOpener(UrlOpener opener) { _openUrl = std::move(opener); }
    // Calls the help handler with `topic`; false when there is none.
    bool openHelp(const QString& topic);

signals:
    void hubChanged();
    void changed();
    void pageChanged();
    void helpHandlerChanged();

private:
    FocusController* _controller() const;
    void _signServiceIn(QQuickItem* context, QString title, QString message, QString action, bool force);

    QPointer<hub::Hub> _hub;
    FocusPage _page = FocusPage::home;
    QJSValue _helpHandler;
    UrlOpener _openUrl;
    bool _started = false;
};

// Help for the Focus pages.
class FocusHelp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FocusHelp(QObject* parent = nullptr) : QObject(parent) {}

    // Help on "focus-install": through the frame's handler, else the shell's help opener,
    // else nothing.
    Q_INVOKABLE static void show(QQuickItem* context);
};

// The focus web site's pages, opened in the browser.
class FocusLinks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FocusLinks(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static void openDownload(QQuickItem* context);
    Q_INVOKABLE static void openDashboard(QQuickItem* context);
};

}  // namespace focus
