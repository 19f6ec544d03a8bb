/*
 * Connects the notes screens to the app object the pane is given, a `NotesStandalone` or a
 * `NotesEmbedController`. `setController` takes the first one, wires its signals and picks the
 * router; from then on `_scope` is the way to the app's data, and the factories that need a scope
 * return null without one. Sheets and questions live here in one slot per kind, where a new one
 * closes the one before it. Callbacks given to the screens carry `_alive`, because they can be
 * called after the pane is gone.
 */
#include "notes_pane_model.h"

#include <QtCore/QUrl>
#include <QtQuick/QQuickWindow>

#include <utility>

#include "kit/qml/kit_request.h"
#include "notes/core/formatting.h"
#include "notes/core/notes_host.h"
#include "notes/data/auth/auth_notifier.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/embed/notes_embed_controller.h"
#include "notes/embed/notes_standalone.h"
#include "notes/data/settings.h"
#include "notes/features/note_attachments_model.h"
#include "notes/features/note_editor_model.h"
#include "notes/features/notes_screen_model.h"
#include "notes/features/share_sheet_model.h"
#include "notes/features/sync_status.h"
#include "notes/scope.h"
#include "platform/async/detach.h"

namespace notes {

NotesPaneModel::NotesPaneModel(QObject* parent) : QObject(parent) {}

NotesPaneModel::~NotesPaneModel() {
    *_alive = false;
    // Whoever awaits a task sheet hears it close.
    if (TaskFormModel* form = std::exchange(_taskForm, nullptr)) delete form;
    // As with the form above, the slot is emptied before the delete: code that runs meanwhile
    // finds no sheet instead of a half-destroyed one, and the closed handler, which compares the
    // slot with its own sheet, does nothing.
    if (TaskListSheetModel* sheet = std::exchange(_listSheet, nullptr)) delete sheet;
    if (WhatsNewSheetModel* sheet = std::exchange(_whatsNew, nullptr)) delete sheet;
    // Whoever still awaits a sheet hears "no"; the requests go with the pane.
    if (_confirmation) _confirmation->abandon();
    if (_filePick) _filePick->abandon();
}

QObject* NotesPaneModel::controllerObject() const {
    if (_standalone) return _standalone.data();
    return _controller.data();
}

// A disposed controller counts as no app even while the object still exists, so its container is
// not touched. The result can turn null during the pane's life, so callers ask again each time and
// check it.
Scope* NotesPaneModel::_scope() const {
    if (_standalone) return &_standalone->scope();
    return _controller && !_controller->disposed() ? &_controller->container() : nullptr;
}

// The first object of a known type wins and later calls are ignored. Null or an object of another
// type leaves the pane as it was, so a later call can still succeed.
void NotesPaneModel::setController(QObject* object) {
    if (_controller || _standalone) return;
    if (auto* alone = qobject_cast<NotesStandalone*>(object)) {
        _standalone = alone;
        Scope& scope = alone->scope();
        _router = &alone->router();
        connect(&scope.auth(), &AuthNotifier::changed, this, &NotesPaneModel::authChanged);
        connect(&scope.sync(), &SyncNotifier::changed, this, &NotesPaneModel::_readSync);
        connect(&scope.unacknowledgedCount(), &Observable::changed, this, &NotesPaneModel::badgeChanged);
        connect(&scope.settings(), &SettingsNotifier::changed, this, &NotesPaneModel::themeModeChanged);
        connect(alone, &QObject::destroyed, this, [this] {
            Q_EMIT authChanged();
            Q_EMIT controllerChanged();
        });
        // The connections above report only later changes, so the state at hand is read once here.
        _readSync();
        Q_EMIT controllerChanged();
        Q_EMIT authChanged();
        Q_EMIT themeModeChanged();
        return;
    }
    auto* controller = qobject_cast<NotesEmbedController*>(object);
    if (!controller) return;
    _controller = controller;
    // Marks everything made below the pane as the embedded app.
    _host = new NotesHost(true, this);
    Scope& scope = controller->container();
    // The router is a direct child of the controller under a fixed object name. A pane made later
    // for the same controller finds that router, with its current location, instead of making a
    // second one.
    _router = controller->findChild<Router*>(QStringLiteral("notes-router"), Qt::FindDirectChildrenOnly);
    if (!_router) {
        _router = new Router(true, nullptr, controller);
        _router->setObjectName(QStringLiteral("notes-router"));
    }
    connect(&scope.auth(), &AuthNotifier::changed, this, &NotesPaneModel::authChanged);
    connect(controller, &NotesEmbedController::signedInChanged, this, &NotesPaneModel::authChanged);
    // In the embedded app the sync look follows the controller's state, which `_readSync` prefers
    // to the scope's.
    connect(controller, &NotesEmbedController::syncStateChanged, this, &NotesPaneModel::_readSync);
    connect(&scope.unacknowledgedCount(), &Observable::changed, this, &NotesPaneModel::badgeChanged);
    // The workspace drops the controller at sign-out, possibly before the pane goes: the
    // app (and its router, which the controller holds) leaves the pane first.
    connect(controller, &QObject::destroyed, this, [this] {
        Q_EMIT authChanged();
        Q_EMIT controllerChanged();
    });
    _readSync();
    Q_EMIT controllerChanged();
    Q_EMIT authChanged();
}

// 0 stands both for a status not yet known and for no app at all, 1 for signed out and 2 for
// signed in.
int NotesPaneModel::authStatus() const {
    Scope* scope = _scope();
    if (!scope) return 0;
    switch (scope->auth().state().status) {
    case AuthStatus::unknown: return 0;
    case AuthStatus::signedOut: return 1;
    case AuthStatus::signedIn: return 2;
    }
    return 0;
}

int NotesPaneModel::activityBadge() const {
    Scope* scope = _scope();
    return scope ? scope->unacknowledgedCount().value() : 0;
}

void NotesPaneModel::_readSync() {
    Scope* scope = _scope();
    // With neither a controller nor a scope the last look stays. A controller is enough by itself,
    // since its sync state is read without going through the scope.
    if (!_controller && !scope) return;
    const SyncState& state = _controller ? _controller->syncState() : scope->sync().state();
    // The look is worked out for the time of this call and stored, so whatever in it depends on
    // the time moves on only at the next sync change.
    const SyncButtonLook look = syncButtonLook(state, currentTime());
    _syncIcon = look.icon;
    _syncTooltip = look.tooltip;
    _syncColour = look.colour;
    _syncEnabled = look.enabled;
    _syncBadge = look.badge;
    Q_EMIT syncChanged();
}

// `setController` fills at most one of the two, so at most one start runs, and before it there is
// nothing to start.
void NotesPaneModel::attach() {
    if (_standalone) platform::async::detach(_standalone->start(), "start the notes app");
    if (_controller) platform::async::detach(_controller->start(), "start the notes app");
}

void NotesPaneModel::requestSignIn() {
    // The standalone app has no controller, so the request does nothing there.
    if (_controller) _controller->requestSignIn();
}

void NotesPaneModel::syncNow() {
    if (Scope* scope = _scope()) platform::async::detach(scope->sync().syncNow(), "sync notes");
}

NotesScreenModel* NotesPaneModel::newNotesScreen(QObject* owner) {
    Scope* scope = _scope();
    if (!scope) return nullptr;
    // `owner` is handed on as the parent, here and in the other factories: a screen's model
    // belongs to its page and not to the pane, and the two can end in either order.
    return new NotesScreenModel(*scope, _router.data(), _notices, {}, owner);
}

NoteEditorModel* NotesPaneModel::newEditor(QObject* owner, const QString& ulid, bool inPane) {
    Scope* scope = _scope();
    if (!scope) return nullptr;
    NoteEditorModel::Options options;
    // An empty ulid leaves the option unset instead of passing on an empty id.
    if (!ulid.isEmpty()) options.ulid = ulid.toStdString();
    options.inPane = inPane;
    // Copied when the editor is made, so a later `setAutosaveDelay` counts for editors made after
    // it.
    options.autosaveDelay = std::chrono::milliseconds(_autosaveDelay);
    options.onClose = [scope] { scope->selectedNote().set(std::nullopt); };
    auto alive = _alive;
    // `this` may be gone by the time the editor asks. The captured flag outlives the pane and is
    // read first, and a gone pane answers "no". The other confirm callbacks below work the same
    // way.
    options.confirm = [this, alive](QString title, QString message, QString label) -> QCoro::Task<bool> {
        if (!*alive) co_return false;
        co_return co_await confirm(std::move(title), std::move(message), std::move(label));
    };
    // Three callbacks tie the attaching to the pane: `pickFile` supplies a path or nothing,
    // `attachmentAdded` tells the attachment models which note got a file, and the last one
    // reports whether the pane still lives.
    options.attach = [this, alive, scope](std::string noteUlid) -> QCoro::Task<> {
        if (!*alive) co_return;
        // Made outside the co_await: GCC 12 destroys temporaries of a co_await operand twice.
        QCoro::Task<> adding = addAttachment(
            scope, &_notices,
            [this, alive]() -> QCoro::Task<std::optional<std::string>> {
                if (!*alive) co_return std::nullopt;
                co_return co_await pickFile();
            },
            noteUlid,
            [this, alive, noteUlid] {
                if (*alive) Q_EMIT attachmentAdded(QString::fromStdString(noteUlid));
            },
            [alive] { return *alive; });
        co_await std::move(adding);
    };
    return new NoteEditorModel(*scope, _router.data(), _notices, std::move(options), owner);
}

NoteAttachmentsModel* NotesPaneModel::newAttachments(QObject* owner, const QString& noteUlid) {
    Scope* scope = _scope();
    if (!scope || noteUlid.isEmpty()) return nullptr;
    auto alive = _alive;
    auto* model = new NoteAttachmentsModel(
        *scope, _notices, noteUlid.toStdString(),
        [this, alive](QString title, QString message, QString label) -> QCoro::Task<bool> {
            if (!*alive) co_return false;
            co_return co_await confirm(std::move(title), std::move(message), std::move(label));
        },
        owner);
    // The signal reaches the attachment models of all notes opened from this pane, so the ulid
    // picks out those that show this note. With `model` as the context object the connection ends
    // together with the model.
    connect(this, &NotesPaneModel::attachmentAdded, model, [model, noteUlid](const QString& added) {
        if (added == noteUlid) model->reload();
    });
    return model;
}

void NotesPaneModel::openShare(NoteEditorModel* editor) {
    Scope* scope = _scope();
    // An editor without a row has no ulid or shares to hand to the sheet, so nothing opens.
    if (!scope || !editor || !editor->row()) return;
    closeShare();
    const NoteRow& row = *editor->row();
    _share = new ShareSheetModel(*scope, _notices, _router.data(), ShareSubject::note, row.ulid, editor->shareTitle(),
                                 row.shares(), this);
    connect(_share, &ShareSheetModel::closed, this, &NotesPaneModel::closeShare);
    Q_EMIT shareChanged();
}

void NotesPaneModel::closeShare() {
    if (!_share) return;
    ShareSheetModel* sheet = _share;
    // The slot must be empty before `close`: the sheet's closed signal leads back into this
    // method, and the nested call then returns at once, so the sheet is released and the change
    // announced a single time. deleteLater is used because the sheet may be the sender of the
    // signal being handled.
    _share = nullptr;
    sheet->close();
    sheet->deleteLater();
    Q_EMIT shareChanged();
}

void NotesPaneModel::setAutosaveDelay(int ms) {
    if (ms == _autosaveDelay) return;
    _autosaveDelay = ms;
    Q_EMIT autosaveDelayChanged();
}

TasksScreenModel* NotesPaneModel::newTasksScreen(QObject* owner) {
    Scope* scope = _scope();
    if (!scope) return nullptr;
    auto alive = _alive;
    return new TasksScreenModel(
        *scope, _router.data(),
        [this, alive](std::optional<TaskListRow> existing) -> QCoro::Task<> {
            if (!*alive) co_return;
            co_await openListSheet(std::move(existing));
        },
        owner);
}

TaskListScreenModel* NotesPaneModel::newTaskListScreen(QObject* owner, const QString& ulid, bool inPane) {
    Scope* scope = _scope();
    // A list page needs an id, so an empty ulid gives no model, unlike in `newEditor`.
    if (!scope || ulid.isEmpty()) return nullptr;
    auto alive = _alive;
    TaskListScreenModel::Options options;
    options.ulid = ulid.toStdString();
    options.inPane = inPane;
    options.onClose = [scope] { scope->selectedTaskList().set(std::nullopt); };
    options.confirm = [this, alive](QString title, QString message, QString label) -> QCoro::Task<bool> {
        if (!*alive) co_return false;
        co_return co_await confirm(std::move(title), std::move(message), std::move(label));
    };
    options.openTaskForm = [this, alive](TaskFormRequest request) -> QCoro::Task<> {
        if (!*alive) co_return;
        co_await openTaskForm(std::move(request));
    };
    options.openListSheet = [this, alive](std::optional<TaskListRow> existing) -> QCoro::Task<> {
        if (!*alive) co_return;
        co_await openListSheet(std::move(existing));
    };
    // Sharing is not awaited by the list page: the sheet opens and the call returns, while the
    // form and list sheet callbacks above complete only when their sheet has closed.
    options.openListShare = [this, alive](const TaskListRow& list) {
        if (*alive) openListShare(list);
    };
    options.showError = [this, alive](QString text) {
        if (*alive) _notices.showError(std::move(text));
    };
    return new TaskListScreenModel(*scope, _router.data(), std::move(options), owner);
}

RemindersScreenModel* NotesPaneModel::newReminders(QObject* owner) {
    Scope* scope = _scope();
    if (!scope) return nullptr;
    auto alive = _alive;
    return new RemindersScreenModel(
        *scope, _router.data(),
        [this, alive](TaskFormRequest request) -> QCoro::Task<> {
            if (!*alive) co_return;
            co_await openTaskForm(std::move(request));
        },
        {}, owner);
}

FriendsScreenModel* NotesPaneModel::newFriends(QObject* owner) {
    Scope* scope = _scope();
    if (!scope) return nullptr;
    auto alive = _alive;
    return new FriendsScreenModel(
        *scope, _notices,
        [this, alive](QString title, QString message, QString label) -> QCoro::Task<bool> {
            if (!*alive) co_return false;
            co_return co_await confirm(std::move(title), std::move(message), std::move(label));
        },
        owner);
}

ActivityScreenModel* NotesPaneModel::newActivity(QObject* owner) {
    Scope* scope = _scope();
    if (!scope) return nullptr;
    return new ActivityScreenModel(*scope, _router.data(), {}, nullptr, owner);
}

SharedScreenModel* NotesPaneModel::newShared(QObject* owner) {
    Scope* scope = _scope();
    if (!scope) return nullptr;
    return new SharedScreenModel(*scope, _router.data(), {}, owner);
}

TrashScreenModel* NotesPaneModel::newTrash(QObject* owner) {
    Scope* scope = _scope();
    if (!scope) return nullptr;
    // The empty clock and the null zone make the model fall back to the current time and the local
    // zone.
    return new TrashScreenModel(*scope, _notices, {}, nullptr, owner);
}

void NotesPaneModel::setWide(bool wide) {
    if (wide == _wide) return;
    _wide = wide;
    Q_EMIT wideChanged();
}

// Completes once the form has closed or is gone, so a caller can await the whole stay of the form.
// Without an app it completes at once and shows nothing.
QCoro::Task<> NotesPaneModel::openTaskForm(TaskFormRequest request) {
    Scope* scope = _scope();
    if (!scope) co_return;
    // The earlier form is asked to close; the coroutine that opened it is still waiting and
    // releases it when it hears that.
    if (_taskForm) _taskForm->dismiss();
    auto* form = new TaskFormModel(*scope, std::move(request), {}, this);
    _taskForm = form;
    connect(form, &TaskFormModel::closed, this, [this, form] {
        // Only the form that holds the slot may empty it. If A was replaced by B and A closes
        // late, B stays shown.
        if (_taskForm != form) return;
        _taskForm = nullptr;
        Q_EMIT taskFormChanged();
    });
    Q_EMIT taskFormChanged();
    // The pane's destructor deletes the form during this wait, and the guard is null then. After
    // the wait only the guard is used and no member, which is why `_alive` is not checked here;
    // keep it so or add the check.
    QPointer<TaskFormModel> guard = form;
    co_await kit::untilSignalOrGone(form, &TaskFormModel::closed);
    if (guard) guard->deleteLater();
}

// Works like `openTaskForm`, with its own slot and signal, so a list sheet and a task form do not
// replace each other. `_wide` is read at the moment of opening.
QCoro::Task<> NotesPaneModel::openListSheet(std::optional<TaskListRow> existing) {
    Scope* scope = _scope();
    if (!scope) co_return;
    if (_listSheet) _listSheet->dismiss();
    auto* sheet = new TaskListSheetModel(*scope, _router.data(), std::move(existing), _wide, this);
    _listSheet = sheet;
    connect(sheet, &TaskListSheetModel::closed, this, [this, sheet] {
        if (_listSheet != sheet) return;
        _listSheet = nullptr;
        Q_EMIT listSheetChanged();
    });
    Q_EMIT listSheetChanged();
    QPointer<TaskListSheetModel> guard = sheet;
    co_await kit::untilSignalOrGone(sheet, &TaskListSheetModel::closed);
    if (guard) guard->deleteLater();
}

void NotesPaneModel::openListShare(const TaskListRow& list) {
    Scope* scope = _scope();
    if (!scope) return;
    // Notes and lists use the same share slot, so opening the sheet for one closes the sheet of
    // the other.
    closeShare();
    _share = new ShareSheetModel(*scope, _notices, _router.data(), ShareSubject::taskList, list.ulid,
                                 QString::fromStdString(list.title), list.shares(), this);
    connect(_share, &ShareSheetModel::closed, this, &NotesPaneModel::closeShare);
    Q_EMIT shareChanged();
}

double NotesPaneModel::masterWidth(double width) const { return masterPaneWidth(width); }

void NotesPaneModel::showSection(bool tasks) {
    if (!_router) return;
    const int branch = tasks ? 1 : 0;
    // When the branch is already the current one nothing is navigated, so a page open deeper
    // inside it stays. Branch 0 is the notes and branch 1 the tasks.
    if (_router->currentBranch() != branch) _router->goTo(tasks ? "/tasks" : "/notes");
}

bool NotesPaneModel::standalone() const { return !_standalone.isNull(); }

int NotesPaneModel::themeMode() const {
    // Without an app the theme follows the system, the same value as ThemeMode::system.
    Scope* scope = _scope();
    if (!scope) return 0;
    switch (scope->settings().state().themeMode) {
    case ThemeMode::system: return 0;
    case ThemeMode::light: return 1;
    case ThemeMode::dark: return 2;
    }
    return 0;
}

SettingsScreenModel* NotesPaneModel::newSettings(QObject* owner) {
    Scope* scope = _scope();
    if (!scope) return nullptr;
    auto alive = _alive;
    SettingsScreenModel::Options options;
    // True if this pane itself made a host for an embedded controller, or if the page sits below a
    // host set up elsewhere.
    options.insideHostFrame = _host != nullptr || NotesHost::maybeOf(owner) != nullptr;
    options.confirm = [this, alive](QString title, QString message, QString label) -> QCoro::Task<bool> {
        if (!*alive) co_return false;
        co_return co_await confirm(std::move(title), std::move(message), std::move(label));
    };
    options.showAllFeatures = [this, alive] {
        if (*alive) showAllFeatures();
    };
    return new SettingsScreenModel(*scope, _router.data(), _notices, std::move(options), owner);
}

// The help needs no scope, so this model is made even without an app.
HelpScreenModel* NotesPaneModel::newHelp(QObject* owner, const QString& location) {
    std::optional<std::string> slug;
    if (_router) {
        const auto m = _router->match(location.toStdString());
        // Only the pattern with a parameter yields a slug: a location matched by it as "/help/abc"
        // gives "abc", while any other location leaves the slug unset.
        if (m && m->pattern == "/help/:slug") slug = m->param;
    }
    return new HelpScreenModel(_router.data(), std::move(slug), owner);
}

AuthNotifier::ConfirmDiscard NotesPaneModel::_confirmDiscard() {
    auto alive = _alive;
    // Another account's unsynced changes: the question the app's own sign-out asks.
    return [this, alive](std::int64_t unsynced) -> QCoro::Task<bool> {
        // A gone pane cannot ask, so it declines.
        if (!*alive) co_return false;
        co_return co_await confirm(SettingsScreenModel::signOutTitle(), SettingsScreenModel::signOutMessage(unsynced),
                                   SettingsScreenModel::signOutLabel());
    };
}

LoginScreenModel* NotesPaneModel::newLogin(QObject* owner) {
    Scope* scope = _scope();
    if (!scope) return nullptr;
    auto* model = new LoginScreenModel(*scope, _router.data(), {}, owner);
    // Signing in can meet another account's unsynced changes, so the model gets the pane's
    // question before it is handed out.
    model->setConfirmDiscard(_confirmDiscard());
    return model;
}

RegisterScreenModel* NotesPaneModel::newRegister(QObject* owner) {
    Scope* scope = _scope();
    if (!scope) return nullptr;
    auto* model = new RegisterScreenModel(*scope, _router.data(), owner);
    model->setConfirmDiscard(_confirmDiscard());
    return model;
}

// Offers the unseen features after the shell's first frame, which takes up to two waits: for the
// shell to be placed in a window, then for that window to swap a frame. Either may come much
// later, so the page and the scope are looked up again when the offer is made.
void NotesPaneModel::maybeShowWhatsNew(QQuickItem* shell) {
    Scope* scope = _scope();
    // Embedded the sheet never opens by itself.
    if (!scope || scope->isEmbedded() || !shell) return;
    QPointer<QQuickItem> page = shell;
    auto offer = [this, page] {
        Scope* current = _scope();
        if (!current || !page) return;
        // The check is passed along instead of being made here, so `takeUnseenFeatures` can ask
        // whether the page is on screen at the moment it needs to know.
        std::vector<Feature> unseen =
            takeUnseenFeatures(*current, [page] { return page && page->isVisible() && page->window(); });
        if (!unseen.empty()) showWhatsNew(std::move(unseen));
    };
    // After the shell's first frame: the window's next swap once the shell is in one.
    auto afterFrame = [this, offer](QQuickWindow* window) {
        // The handler needs the connection that `connect` returns only after the lambda was made,
        // so both share it through this pointer.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(
            window, &QQuickWindow::frameSwapped, this,
            [once, offer] {
                // Cut before the offer, so the frames that follow do not bring the offer up again
                // and again. The queued connection matters as well: frameSwapped can come from the
                // render thread, while the sheet must be made on the pane's own thread.
                disconnect(*once);
                offer();
            },
            Qt::QueuedConnection);
        // An idle window draws nothing new, so a frame is asked for; otherwise the swap might be
        // long in coming.
        window->update();
    };
    if (QQuickWindow* window = shell->window()) {
        afterFrame(window);
        return;
    }
    auto placed = std::make_shared<QMetaObject::Connection>();
    *placed = connect(shell, &QQuickItem::windowChanged, this, [placed, afterFrame](QQuickWindow* window) {
        // The signal also comes with null when the item leaves a window; the connection then stays
        // and waits for a real one.
        if (!window) return;
        disconnect(*placed);
        afterFrame(window);
    });
}

// Opened on request, so neither the embedded check nor the list of features already seen plays a
// part.
void NotesPaneModel::showAllFeatures() { showWhatsNew(features()); }

void NotesPaneModel::showWhatsNew(std::vector<Feature> items) {
    if (_whatsNew) _whatsNew->close();
    auto* sheet = new WhatsNewSheetModel(std::move(items), _router.data(), this);
    _whatsNew = sheet;
    connect(sheet, &WhatsNewSheetModel::closed, this, [this, sheet] {
        // The slot is emptied only by the sheet that holds it, but the sheet is released in either
        // case. No coroutine waits for this sheet, so the handler is the one place that deletes
        // it.
        if (_whatsNew == sheet) {
            _whatsNew = nullptr;
            Q_EMIT whatsNewChanged();
        }
        sheet->deleteLater();
    });
    Q_EMIT whatsNewChanged();
}

QCoro::Task<bool> NotesPaneModel::confirm(QString title, QString message, QString confirmLabel) {
    // One confirmation at a time: a new one answers the previous with "no".
    if (_confirmation) _confirmation->dismiss();
    // The request is a child of the pane and can be deleted during the wait, so the pointer has to
    // notice that.
    QPointer<ConfirmRequest> request =
        new ConfirmRequest(std::move(title), std::move(message), std::move(confirmLabel), this);
    _confirmation = request;
    Q_EMIT confirmChanged();
    auto alive = _alive;
    const std::optional<QVariant> answer = co_await request->result();
    // Must come before the slot is read: once the pane is gone its members are gone too.
    if (!*alive) co_return false;
    // A newer question may hold the slot by now, for instance when this one was dismissed by it.
    // Only the question's own entry is cleared, so the newer one stays on screen.
    if (_confirmation == request) {
        _confirmation = nullptr;
        Q_EMIT confirmChanged();
    }
    if (request) request->deleteLater();
    // No answer at all counts as "no", the same as an answer that reads as false.
    co_return answer && answer->toBool();
}

// Follows `confirm`: one request at a time, the flag checked first after the wait, and the slot
// cleared only if it still holds this request.
QCoro::Task<std::optional<std::string>> NotesPaneModel::pickFile() {
    if (_filePick) _filePick->dismiss();
    QPointer<kit::KitRequest> request = new kit::KitRequest(QStringLiteral("Attach a photo or PDF"), this);
    _filePick = request;
    Q_EMIT filePickChanged();
    auto alive = _alive;
    const std::optional<QVariant> answer = co_await request->result();
    if (!*alive) co_return std::nullopt;
    if (_filePick == request) {
        _filePick = nullptr;
        Q_EMIT filePickChanged();
    }
    if (request) request->deleteLater();
    if (!answer) co_return std::nullopt;
    const QUrl file = answer->toUrl();
    if (!file.isLocalFile() || file.toLocalFile().isEmpty()) co_return std::nullopt;
    co_return file.toLocalFile().toStdString();
}

}  // namespace notes
