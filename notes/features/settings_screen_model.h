#pragma once
// The settings page: who is signed in, the discoverability switch, the sync row, the
// reminders switch, the theme choice (only outside the workspace's frame), help and
// what's new, and sign-out (only when the app runs alone).

#include <functional>
#include <memory>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include "notes/core/env.h"
#include "platform/sql/date_time.h"

namespace notes {

class Notices;
class Router;
class Scope;
struct SyncState;

// What the settings page's sync row shows for a sync state.
struct SyncRowLook {
    QString icon;  // "cloud-done", "cloud-sync", "cloud-off"
    bool error = false;
    QString title;
    QString subtitle;
    bool syncNowEnabled = true;
    // The refused changes, one per line; empty when there are none.
    QString footer;
    bool operator==(const SyncRowLook&) const = default;
};

// `notesUrl` is the notes server's address, whose host the row names when all is uploaded.
SyncRowLook syncRowLook(const SyncState& state, platform::sql::Micros now, const date::time_zone* zone,
                        const std::string& notesUrl);

class SettingsScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    // "@username · email"; empty without a user.
    Q_PROPERTY(QString handle READ handle NOTIFY changed)
    Q_PROPERTY(bool discoverable READ discoverable NOTIFY changed)
    Q_PROPERTY(QString syncIcon READ syncIcon NOTIFY changed)
    Q_PROPERTY(bool syncError READ syncError NOTIFY changed)
    Q_PROPERTY(QString syncTitle READ syncTitle NOTIFY changed)
    Q_PROPERTY(QString syncSubtitle READ syncSubtitle NOTIFY changed)
    Q_PROPERTY(bool syncNowEnabled READ syncNowEnabled NOTIFY changed)
    // The refused changes, one per line; empty when there are none.
    Q_PROPERTY(QString syncFooter READ syncFooter NOTIFY changed)
    Q_PROPERTY(bool remindersEnabled READ remindersEnabled NOTIFY changed)
    // 0 automatic, 1 light, 2 dark.
    Q_PROPERTY(int themeMode READ themeMode NOTIFY changed)
    Q_PROPERTY(bool showAppearance READ showAppearance CONSTANT)
    Q_PROPERTY(bool showSignOut READ showSignOut CONSTANT)

public:
    using Confirm = std::function<QCoro::Task<bool>(QString title, QString message, QString confirmLabel)>;

    struct Options {
        // Whether the page sits inside the workspace's host frame.
        bool insideHostFrame = false;
        Confirm confirm;
        // Opens the what's-new sheet with every feature.
        std::function<void()> showAllFeatures;
        std::function<platform::sql::Micros()> clock;
        const date::time_zone* zone = nullptr;
        Env env;
    };

    SettingsScreenModel(Scope& scope, Router* router, Notices& notices, Options options, QObject* parent = nullptr);
    ~SettingsScreenModel() override;

    bool hasUser() const;
    QString initials() const;
    QString name() const;
    QString handle() const;
    bool discoverable() const;
    QString syncIcon() const;
    bool syncError() const;
    QString syncTitle() const;
    QString syncSubtitle() const;
    bool syncNowEnabled() const;
    QString syncFooter() const;
    bool remindersEnabled() const;
    int themeMode() const;
    bool showAppearance() const { return !_options.insideHostFrame; }
    bool showSignOut() const;
    // The question's message for `pending` changes not yet uploaded.
    static QString signOutMessage(std::int64_t pending);
    // The sign-out question's title and button.
    static QString signOutTitle() { return QStringLiteral("Sign out?"); }
    static QString signOutLabel() { return QStringLiteral("Sign out"); }

    Q_INVOKABLE void openAccount();
    Q_INVOKABLE void setDiscoverable(bool on);
    Q_INVOKABLE void openFriends();
    Q_INVOKABLE void syncNow();
    Q_INVOKABLE void setRemindersEnabled(bool on);
    Q_INVOKABLE void setThemeMode(int mode);
    Q_INVOKABLE void openWhatsNew();
    Q_INVOKABLE void openHelp();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void back();

    // What the actions run; awaited by tests.
    QCoro::Task<> updateDiscoverable(bool on);
    QCoro::Task<> changeReminders(bool on);
    QCoro::Task<> confirmSignOut();

signals:
    void changed();

private:
    void _refresh();
    SyncRowLook _syncRow() const;

    Scope* _scope;
    QPointer<Router> _router;
    Notices* _notices;
    Options _options;
    // The pending count as last shown, which the sign-out question uses.
    std::int64_t _pending = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace notes
