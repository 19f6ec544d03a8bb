/*
 * Turns the state of the hub's focus controller into the strings and flags that the frame around
 * the Focus pages binds to. Setting a hub wires its signals and the controller's to `changed`, and
 * the getters keep no copy: they read the controller afresh at each call. `start` queues one
 * refresh and begins the status poll, and `stop`, which the destructor also runs, ends that poll
 * only for the frame that owns it. Both banner buttons end in a detached task that asks for a
 * password and then signs the service in. Help and link requests find their frame by walking up
 * the item tree.
 */
#include "hub/focus/qml/focus_frame_model.h"

#include <QtCore/QTimer>
#include <QtQml/QQmlEngine>

#include "hub/focus/focus_controller.h"
#include "hub/focus/qml/focus_format.h"
#include "hub/focus/qml/focus_report.h"
#include "hub/src/hub/qml/hub.h"
#include "hub/src/ui/qml/hub_scope.h"
#include "hub/src/ui/qml/password_prompt.h"
#include "hub/src/ui/qml/shell_model.h"
#include "hub/src/ui/qml/sign_in_model.h"

namespace focus {

namespace {

// The order here is the order of the entries `pages` returns. `setPage` searches the same array,
// so a page left out of it could be neither listed nor chosen.
constexpr FocusPage kPages[] = {FocusPage::home, FocusPage::lists, FocusPage::schedules, FocusPage::history,
                                FocusPage::account};

QString iconOf(FocusPage page) {
    switch (page) {
        case FocusPage::home:
            return QStringLiteral("focus-home");
        case FocusPage::lists:
            return QStringLiteral("focus-lists");
        case FocusPage::schedules:
            return QStringLiteral("focus-schedules");
        case FocusPage::history:
            return QStringLiteral("focus-history");
        case FocusPage::account:
            return QStringLiteral("focus-account");
    }
    // Reached only by a value outside the enum; the switch has no default, so compilers can warn
    // when a new page lacks a case.
    return {};
}

// Empty without a hub or a signed-in user; the banner messages are built around it either way.
QString userEmail(const hub::Hub* hub) {
    if (!hub) return {};
    const auto user = const_cast<hub::Hub*>(hub)->session().user();
    return user ? QString::fromStdString(user->email) : QString();
}

}  // namespace

QString pageName(FocusPage page) {
    switch (page) {
        case FocusPage::home:
            return QStringLiteral("home");
        case FocusPage::lists:
            return QStringLiteral("lists");
        case FocusPage::schedules:
            return QStringLiteral("schedules");
        case FocusPage::history:
            return QStringLiteral("history");
        case FocusPage::account:
            return QStringLiteral("account");
    }
    return {};
}

QString pageLabel(FocusPage page) {
    switch (page) {
        case FocusPage::home:
            return QStringLiteral("Home");
        case FocusPage::lists:
            return QStringLiteral("Blocklists");
        case FocusPage::schedules:
            return QStringLiteral("Schedules");
        case FocusPage::history:
            return QStringLiteral("History");
        case FocusPage::account:
            return QStringLiteral("Account");
    }
    return {};
}

hub::Hub* FocusFrameModel::hub() const { return _hub.data(); }

FocusFrameModel::FocusFrameModel(QObject* parent) : QObject(parent) {}

FocusFrameModel::~FocusFrameModel() { stop(); }

// The search starts at `item` itself and goes up the visual parents, so the nearest frame wins. An
// item without the property yields an invalid QVariant, which casts to null, and the walk goes on.
FocusFrameModel* FocusFrameModel::of(const QQuickItem* item) {
    for (const QQuickItem* at = item; at; at = at->parentItem()) {
        const QVariant model = at->property("focusFrameModel");
        if (auto* frame = qvariant_cast<FocusFrameModel*>(model)) return frame;
    }
    return nullptr;
}

void FocusFrameModel::setHub(hub::Hub* hub) {
    // Setting the same hub again must not connect twice, or each controller change would emit
    // `changed` twice.
    if (_hub == hub) return;
    if (_hub) {
        // The hub and its controller are separate senders, so each needs its own disconnect. If
        // the old hub was already destroyed, `_hub` reads null here and Qt has dropped the
        // connections itself.
        disconnect(_hub, nullptr, this, nullptr);
        disconnect(&_hub->focus(), nullptr, this, nullptr);
    }
    _hub = hub;
    if (_hub) {
        connect(_hub, &hub::Hub::changed, this, &FocusFrameModel::changed);
        connect(&_hub->focus(), &FocusController::changed, this, &FocusFrameModel::changed);
    }
    emit hubChanged();
    // Nearly all properties derive from the hub and notify through `changed`, so a new hub must
    // announce them too.
    emit changed();
}

FocusController* FocusFrameModel::_controller() const { return _hub ? &_hub->focus() : nullptr; }

QString FocusFrameModel::mode() const {
    const auto* c = _controller();
    // Without a hub the frame reports the same mode as during the probe, and `content` stays empty
    // in both cases.
    if (!c) return QStringLiteral("checking");
    switch (c->mode()) {
        case FocusMode::checking:
            return QStringLiteral("checking");
        case FocusMode::service:
            return QStringLiteral("service");
        case FocusMode::cloud:
            return QStringLiteral("cloud");
    }
    return {};
}

// Decides by mode first, then by sign-in. In cloud mode the hub's own Focus sign-in counts; in
// service mode only the service's plan does, and a plan other than the two banner cases shows the
// page.
QString FocusFrameModel::content() const {
    const auto* c = _controller();
    if (!c || c->mode() == FocusMode::checking) return {};
    if (c->mode() == FocusMode::cloud) {
        if (_hub->session().state(hub::HubApp::focus) != hub::AppAuthState::signedIn) return QStringLiteral("reconnect");
        return QStringLiteral("page");
    }
    switch (c->plan()) {
        case ServicePlan::otherAccount:
            return QStringLiteral("otherAccount");
        case ServicePlan::signIn:
            return QStringLiteral("connect");
        default:
            return QStringLiteral("page");
    }
}

QVariantList FocusFrameModel::pages() const {
    QVariantList list;
    for (FocusPage page : kPages) {
        list.append(QVariantMap{{QStringLiteral("name"), pageName(page)},
                                {QStringLiteral("label"), pageLabel(page)},
                                {QStringLiteral("icon"), iconOf(page)}});
    }
    return list;
}

QString FocusFrameModel::stateText() const {
    const auto* c = _controller();
    if (!c) return {};
    switch (c->mode()) {
        case FocusMode::checking:
            return {};
        case FocusMode::cloud:
            return QStringLiteral("Blocking is off on this PC");
        case FocusMode::service:
            // `endsAt` is optional even while focusing, so it is tested before it is dereferenced.
            // With an end at 3:05 PM the line reads "Focusing until 3:05 PM", without one just
            // "Focusing".
            if (!c->status().focusing) return QStringLiteral("Free");
            if (!c->status().endsAt) return QStringLiteral("Focusing");
            return QStringLiteral("Focusing until ") + timeOfDay(*c->status().endsAt);
    }
    return {};
}

bool FocusFrameModel::focusing() const {
    const auto* c = _controller();
    return c && c->status().focusing;
}

// Shown only while the service reports a focus with at least one applied host: 1 gives "1 site
// blocked", 12 gives "12 sites blocked".
QString FocusFrameModel::blockedText() const {
    const auto* c = _controller();
    if (!c || c->mode() != FocusMode::service || !c->status().focusing) return {};
    const auto n = c->status().appliedHosts;
    if (n <= 0) return {};
    return QString::number(n) + QStringLiteral(" site") + (n == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" blocked");
}

// `syncLabel` and `syncTone` dereference the account after this check alone, so it must keep
// testing both the controller and the account.
bool FocusFrameModel::syncShown() const {
    const auto* c = _controller();
    return c && c->mode() == FocusMode::service && c->account() && c->account()->signedIn;
}

QString FocusFrameModel::syncLabel() const {
    const auto* c = _controller();
    if (!syncShown()) return {};
    // An error outranks waiting changes: with a sync error and 3 pending the label is "Offline".
    // `syncTone` tests in the same order, and the two must stay in step so that text and colour
    // agree.
    if (c->account()->lastSyncError) return QStringLiteral("Offline");
    if (c->account()->pending >= 1) return QStringLiteral("Syncing…");
    return QStringLiteral("Synced");
}

QString FocusFrameModel::syncTone() const {
    const auto* c = _controller();
    // A tone is returned even when no sync line shows, so the property never holds an empty name.
    if (!syncShown()) return QStringLiteral("success");
    if (c->account()->lastSyncError) return QStringLiteral("warning");
    if (c->account()->pending >= 1) return QStringLiteral("primary");
    return QStringLiteral("success");
}

bool FocusFrameModel::reloadNote() const {
    const auto* c = _controller();
    return c && c->mode() == FocusMode::service && c->showReloadNote();
}

QString FocusFrameModel::otherAccountTitle() const {
    const auto* c = _controller();
    // The account or its email may be absent, and an empty email counts as absent; the title then
    // ends in "another account".
    const auto email = c && c->account() ? c->account()->email : std::nullopt;
    return QStringLiteral("Zavrik Focus on this PC is signed in as ") +
           (email && !email->empty() ? QString::fromStdString(*email) : QStringLiteral("another account"));
}

void FocusFrameModel::setHelpHandler(const QJSValue& handler) {
    _helpHandler = handler;
    emit helpHandlerChanged();
}

namespace {
// The frame that runs the poll: a frame that goes after a newer one came must not stop it.
constexpr const char* kPollOwner = "focusPollOwner";
}  // namespace

void FocusFrameModel::start() {
    auto* c = _controller();
    // Without a controller `_started` stays false, so a later call can still start the poll once a
    // hub is set.
    if (!c || _started) return;
    _started = true;
    // The mark lives on the controller, which frames of the same hub share, so the newest frame to
    // start overwrites the older one's claim.
    c->setProperty(kPollOwner, QVariant::fromValue(static_cast<QObject*>(this)));
    // The refresh runs right after the frame's first build.
    QPointer<FocusController> controller(c);
    // The controller is the timer's context, so the call is dropped if the controller goes first.
    // It does not depend on this frame: a `stop` before the event loop runs leaves the refresh
    // queued.
    QTimer::singleShot(0, c, [controller] {
        if (controller) runDetached(controller->refresh(), "focus refresh");
    });
    c->startPolling();
}

void FocusFrameModel::stop() {
    if (!_started) return;
    _started = false;
    auto* c = _controller();
    // If frame A starts, then B, and A goes, the mark names B, so A leaves the poll running. B's
    // own `stop` then finds itself and ends it.
    if (!c || c->property(kPollOwner).value<QObject*>() != this) return;
    c->setProperty(kPollOwner, QVariant());
    c->stopPolling();
}

// An unknown name changes nothing, and choosing the current page emits no signal.
void FocusFrameModel::setPage(const QString& name) {
    for (FocusPage page : kPages) {
        if (pageName(page) == name && page != _page) {
            _page = page;
            emit pageChanged();
        }
    }
}

void FocusFrameModel::dismissReloadNote() {
    if (auto* c = _controller()) c->dismissReloadNote();
}

// Passes `force` as true, unlike `connectService`, since here the service is signed in to a
// different account that is to be replaced.
void FocusFrameModel::useMyAccount(QQuickItem* context) {
    _signServiceIn(context, QStringLiteral("Use my account here"),
                   QStringLiteral("Zavrik Focus on this PC will switch to ") + userEmail(_hub) +
                       QStringLiteral(". Enter your password."),
                   QStringLiteral("Switch"), true);
}

void FocusFrameModel::connectService(QQuickItem* context) {
    _signServiceIn(context, QStringLiteral("Connect Zavrik Focus"),
                   QStringLiteral("Enter the password for ") + userEmail(_hub) + QStringLiteral("."),
                   QStringLiteral("Connect"), false);
}

void FocusFrameModel::_signServiceIn(QQuickItem* context, QString title, QString message, QString action,
                                     bool force) {
    // The prompt can stay open for a long time, so hub and banner are held as QPointers, which
    // turn null if the objects go meanwhile.
    QPointer<hub::Hub> hub = _hub;
    QPointer<QQuickItem> banner(context);
    // The lambda captures nothing and takes everything as by-value parameters. A coroutine copies
    // its parameters into its own frame, while captures would die with the lambda object as soon
    // as this method returns.
    auto work = [](QPointer<hub::Hub> hub, QPointer<QQuickItem> banner, QString title, QString message,
                   QString action, bool force) -> QCoro::Task<> {
        // `askPassword` takes the message before the title, the reverse of this method's order.
        // They are all QStrings, so the compiler would not notice a swap.
        auto asking = hub::askPassword(banner, std::move(message), std::move(title), std::move(action));
        const auto password = co_await std::move(asking);
        // Cancelled, or the banner went while the prompt was open.
        if (!password || !banner || !hub) co_return;
        co_await report(banner, hub->focus().signServiceIn(password->toStdString(), force));
    };
    runDetached(work(hub, banner, std::move(title), std::move(message), std::move(action), force),
                "focus service sign-in");
}

bool FocusFrameModel::openUrl(const QUrl& url) const { return hub::openExternalUrl(url, _openUrl); }

bool FocusFrameModel::openHelp(const QString& topic) {
    // False tells `FocusHelp::show` to go on to the shell's help opener.
    if (!_helpHandler.isCallable()) return false;
    _helpHandler.call({QJSValue(topic)});
    return true;
}

void FocusHelp::show(QQuickItem* context) {
    const QString topic = QStringLiteral("focus-install");
    // The walk below runs if there is no frame above the item or its handler cannot be called. It
    // stops at the nearest item with a `shellNav`, so help opens at most once.
    if (auto* frame = FocusFrameModel::of(context); frame && frame->openHelp(topic)) return;
    for (const QQuickItem* at = context; at; at = at->parentItem()) {
        if (auto* nav = qvariant_cast<hub::ShellNav*>(at->property("shellNav"))) {
            nav->openHelp(topic);
            return;
        }
    }
}

namespace {

// Goes through the frame when there is one, so that an opener set with `setUrlOpener` also serves
// links from the pages; otherwise the hub's opener is called without one.
void open(QQuickItem* context, const std::string& url) {
    const QUrl link(QString::fromStdString(url));
    if (auto* frame = FocusFrameModel::of(context)) {
        frame->openUrl(link);
    } else {
        hub::openExternalUrl(link);
    }
}

}  // namespace

void FocusLinks::openDownload(QQuickItem* context) {
    // The address comes from the config of the hub found around the item; with no hub in scope the
    // click does nothing.
    if (auto* hub = hub::HubScope::of(context)) open(context, hub->config().focusDownloadUrl());
}

void FocusLinks::openDashboard(QQuickItem* context) {
    if (auto* hub = hub::HubScope::of(context)) open(context, hub->config().focusDashboardUrl());
}

}  // namespace focus
