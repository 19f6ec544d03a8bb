#pragma once
// The settings page: who is signed in, each app's connection, how notes and budget sync,
// the appearance, the about block, and the sign-out. Composes every text the page shows;
// the page only lays them out and forwards the clicks.

#include <functional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include "hub/src/ui/qml/shell_model.h"

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

namespace hub {

class Hub;

class SettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(hub::Hub* hub READ hub WRITE setHub NOTIFY hubChanged)
    Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY accountChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY accountChanged)
    Q_PROPERTY(QString email READ email NOTIFY accountChanged)
    // One map per app row: app, title, detail, connected.
    Q_PROPERTY(QVariantList apps READ apps NOTIFY appsChanged)
    Q_PROPERTY(QString pendingLine READ pendingLine NOTIFY syncChanged)
    Q_PROPERTY(bool syncing READ syncing NOTIFY syncChanged)
    Q_PROPERTY(QString syncLabel READ syncLabel NOTIFY syncChanged)
    Q_PROPERTY(QStringList rejected READ rejected NOTIFY syncChanged)
    // "system", "light" or "dark".
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY accountChanged)
    Q_PROPERTY(QString versionTitle READ versionTitle CONSTANT)
    Q_PROPERTY(QString updateStatus READ updateStatus NOTIFY updateChanged)
    // The final sync before the sign-out question runs.
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY signingOutChanged)

public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    explicit SettingsModel(QObject* parent = nullptr);
    ~SettingsModel() override;

    Hub* hub() const { return _hub; }
    void setHub(Hub* hub);

    QString avatarLetter() const;
    QString displayName() const;
    QString email() const;
    QVariantList apps() const;
    QString pendingLine() const;
    bool syncing() const;
    QString syncLabel() const;
    QStringList rejected() const;
    QString themeMode() const;
    QString versionTitle() const;
    QString updateStatus() const;
    bool signingOut() const { return _signingOut; }

    // Opening a link in the browser; default: the desktop's.
    void setUrlOpener(UrlOpener opener) { _openUrl = std::move(opener); }

    Q_INVOKABLE void syncNow();
    // "system", "light" or "dark".
    Q_INVOKABLE void setThemeMode(const QString& mode);
    // The identity site's account page, in the browser.
    Q_INVOKABLE void openAccount();
    Q_INVOKABLE void checkForUpdates();
    // The newest notes whatever was seen; "Learn more" opens Help through `nav`.
    Q_INVOKABLE void showWhatsNew(QQuickItem* context, hub::ShellNav* nav);
    // With changes waiting, one final sync first; then the question, and the sign-out on yes.
    Q_INVOKABLE void signOut(QQuickItem* context);

signals:
    void hubChanged();
    void accountChanged();
    void appsChanged();
    void syncChanged();
    void updateChanged();
    void signingOutChanged();

private:
    QCoro::Task<> _confirmSignOut(QPointer<QQuickItem> context);
    void _setSigningOut(bool busy);

    QPointer<Hub> _hub;
    QList<QMetaObject::Connection> _connections;
    UrlOpener _openUrl;
    bool _signingOut = false;
};

}  // namespace hub
