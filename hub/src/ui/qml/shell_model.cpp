/*
 * Keeps track of the one section the signed-in shell shows and decides when it may change.
 * Requests by name, by app, by shortcut or for a help topic meet in _leave(), which either hands
 * over to _setSection() at once or first asks about an open form. A change of the hub skips that
 * question and applies the current section again. Syncing on resume and the What's new dialog are
 * both held back by the _firstFrame connection until the window has drawn once.
 */
#include "hub/src/ui/qml/shell_model.h"

#include <utility>

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include "hub/src/hub/qml/hub.h"
#include "hub/src/ui/app_screens.h"
#include "hub/focus/qml/focus_report.h"
#include "hub/src/ui/qml/page_dialogs.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace hub {

namespace {
using platform::qtext;
}  // namespace

ShellNav::ShellNav(ShellModel& shell) : QObject(&shell), _shell(shell) {}

void ShellNav::go(const QString& section) { _shell.go(section); }

void ShellNav::openHelp(const QString& topic) { _shell.openHelp(topic); }

ShellModel::ShellModel(QObject* parent) : QObject(parent), _switchApps(this) {
    // Disconnected with the model: each shell listens while it lives.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) _resumed();
        });
    }
}

void ShellModel::_resumed() {
    // The window's first activation comes before its first frame; the sync (and the network
    // set-up it brings) waits for that frame instead of delaying it.
    if (_firstFrame) {
        // A connection handle tests true only while it is connected, so this branch covers the
        // time from shellShown() to the first swapped frame. Several activations in that time
        // still lead to one sync.
        _resumeAfterFirstFrame = true;
        return;
    }
    // Looked up now: the hub may have changed since the shell was made.
    if (_hub && _hub->signedIn()) platform::async::detach(_hub->sync().syncNow(), "sync on resume");
}

// A call while the first frame is pending only replaces _view, the item questions open over; the
// pending dialog keeps the view it was set up with.
void ShellModel::shellShown(QQuickItem* view) {
    if (view) _view = view;
    if (!view || !view->window() || _firstFrame) return;
    QPointer<QQuickItem> shown(view);
    // With the threaded render loop frameSwapped is emitted on the render thread; the queued
    // connection brings the lambda back to this object's thread.
    _firstFrame = connect(
        view->window(), &QQuickWindow::frameSwapped, this,
        [this, shown] {
            // Disconnecting has to come first: it makes _firstFrame test false, so _resumed()
            // below syncs instead of setting the flag again.
            disconnect(_firstFrame);
            if (std::exchange(_resumeAfterFirstFrame, false)) _resumed();
            // A turn of the loop later: whatever else waits on the first frame goes before
            // building the dialog.
            QTimer::singleShot(0, this, [this, shown] {
                if (!shown || !shown->window() || !shown->isVisible() || !_hub) return;
                // The help callback may be called after the model is gone, so it holds a guarded
                // pointer instead of `this`.
                QPointer<ShellModel> self(this);
                platform::async::detach(maybeShowWhatsNew(shown, _hub->settings(),
                                                          [self](const QString& slug) {
                                                              if (self) self->openHelp(slug);
                                                          },
                                                          _hub->radarVisible()),
                                        "what's new");
            });
        },
        Qt::QueuedConnection);
    // Asks for a repaint, since a scene with nothing to redraw might swap no frame and the wait
    // would go on.
    view->window()->update();
}

void ShellModel::setHub(Hub* hub) {
    if (_hub == hub) return;
    if (_hub) disconnect(_hub, nullptr, this, nullptr);
    _hub = hub;
    if (_hub) {
        connect(_hub, &Hub::changed, this, &ShellModel::_hubChanged);
        connect(&_hub->theme(), &HubTheme::changed, this, &ShellModel::_refreshApps);
    }
    emit hubChanged();
    // Run by hand because a hub that was just set, or cleared, has emitted nothing to this model
    // yet. With a null hub this unbinds Radar and empties the app list.
    _hubChanged();
}

QString ShellModel::sectionName() const { return qtext(name(_section)); }

QString ShellModel::title() const { return QString::fromStdString(hub::title(_section)); }

QString ShellModel::frameApp() const {
    const auto app = appOf(_section);
    return app ? qtext(name(*app)) : QString();
}

QString ShellModel::frameIcon() const {
    const auto app = appOf(_section);
    return app ? qtext(iconName(*app)) : QString();
}

// Gives an invalid colour without an app or a hub. It depends on the theme as well as the section,
// which is why its property is notified by appsChanged.
QColor ShellModel::frameTint() const {
    const auto app = appOf(_section);
    if (!app || !_hub) return {};
    const Color c = tint(*app, _hub->theme().data().palette);
    return QColor(c.red, c.green, c.blue, c.alpha);
}

QString ShellModel::fadeKey() const { return qtext(name(hub::fadeKey(_section))); }

bool ShellModel::radarBound() const { return _radarBound; }

void ShellModel::go(Section section) { _leave(section); }

void ShellModel::go(const QString& section) {
    if (const auto known = sectionNamed(section.toStdString())) go(*known);
}

void ShellModel::open(const QString& app) {
    if (const auto known = workspaceAppNamed(app.toStdString())) go(sectionOf(*known));
}

void ShellModel::openHelp(const QString& topic) { _leave(Section::help, &topic); }

void ShellModel::_leave(Section section, const QString* topic) {
    // While the question is up, further requests are dropped, not queued.
    if (_asking) return;
    // Notes and Tasks share one view: going between them keeps it.
    const Section shown = _shown(section);
    // Without a view in a window there is nothing to ask over, so the section changes at once. A
    // target with the same fade key, which includes the current section itself, keeps the view and
    // needs no question.
    if (!_formOpen || hub::fadeKey(shown) == hub::fadeKey(_section) || !_view || !_view->window()) {
        _setSection(section, topic);
        return;
    }
    _asking = true;
    // The topic is copied here because the caller's string may be gone by the time the user
    // answers.
    platform::async::detach(_askToLeave(section, topic ? std::optional<QString>(*topic) : std::nullopt),
                            "leave a section with a form open");
}

QCoro::Task<> ShellModel::_askToLeave(Section section, std::optional<QString> topic) {
    QPointer<ShellModel> self(this);
    const bool leave = co_await focus::askConfirm(
        _view, QStringLiteral("Discard the open form?"),
        QStringLiteral("What you entered in the form is not saved. Stay to finish it, or discard it and go on."),
        QStringLiteral("Discard"), QStringLiteral("leave.discard"));
    if (!self) co_return;
    _asking = false;
    // _setSection() works out the shown section again, so if Radar was unbound while the question
    // was up, this lands on Home.
    if (leave) _setSection(section, topic ? &*topic : nullptr);
}

// True means the digit has a target, even when an open form holds the move back.
bool ShellModel::shortcut(int digit) {
    const auto target = shortcutTarget(digit, radarBound());
    if (!target) return false;
    go(*target);
    return true;
}

void ShellModel::_hubChanged() {
    // Radar is bound exactly while it is signed in: its controller lives that long.
    _radarBound = _hub && _hub->radarVisible();
    // Does nothing unless Radar was showing and has just been unbound, in which case Home replaces
    // it. _radarBound must be updated first, because _shown() reads it.
    _setSection(_section);
    _refreshApps();
}

Section ShellModel::_shown(Section wanted) const {
    return wanted == Section::radar && !_radarBound ? Section::home : wanted;
}

void ShellModel::_setSection(Section section, const QString* topic) {
    const Section shown = _shown(section);
    // A new topic alone counts as a change: with Help already open, asking for another topic keeps
    // the section but must still emit sectionChanged, which also notifies helpTopic. A null topic
    // leaves the old one in place.
    const bool topicChanged = topic && *topic != _helpTopic;
    if (shown == _section && !topicChanged) return;
    // Compared before _section is overwritten. Going from Home to Settings changes no app, so the
    // switch icons are left alone.
    const bool appChanged = appOf(shown) != appOf(_section);
    // The frame that shows every other section imports the apps' modules.
    if (shown != Section::home) loadAppScreens();
    _section = shown;
    if (topic) _helpTopic = *topic;
    emit sectionChanged();
    if (appChanged) _refreshApps();
}

void ShellModel::_refreshApps() {
    std::vector<WorkspaceAppList::Entry> entries;
    if (_hub) {
        const SessionManager& session = _hub->session();
        const HubPalette& palette = _hub->theme().data().palette;
        const auto current = appOf(_section);
        for (WorkspaceApp app : visibleApps(session)) {
            // On a section without an app `current` is empty and equals no app, so every visible
            // app is listed.
            if (current == app) continue;
            const Color c = tint(app, palette);
            entries.push_back({app, session.state(hubApp(app)) == AppAuthState::needsSignIn, QString(),
                               QColor(c.red, c.green, c.blue, c.alpha)});
        }
    }
    _switchApps.setEntries(std::move(entries));
    emit appsChanged();
}

}  // namespace hub
