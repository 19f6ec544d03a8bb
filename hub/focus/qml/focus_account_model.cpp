/*
 * Presents the focus controller's account, plan and device data to QML as finished texts and rows.
 * The model keeps no copy of that data: the getters ask the current hub's controller each time,
 * and the controller's changed signal is passed on as the model's own, so bindings read again.
 * Setting a hub makes that connection and, the first time, queues the load. The two actions start
 * detached coroutines, and signing out waits for the user's answer before it touches the
 * controller.
 */
#include "hub/focus/qml/focus_account_model.h"

#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include "hub/focus/focus_controller.h"
#include "hub/focus/qml/focus_format.h"
#include "hub/focus/qml/focus_report.h"
#include "hub/src/hub/qml/hub.h"

namespace focus {

hub::Hub* FocusAccountModel::hub() const { return _hub.data(); }

FocusAccountModel::FocusAccountModel(QObject* parent) : QObject(parent) {}

// Null before a hub is set and again after the hub is destroyed, because _hub is a QPointer.
// Callers have to check the result each time instead of keeping it.
FocusController* FocusAccountModel::_controller() const { return _hub ? &_hub->focus() : nullptr; }

void FocusAccountModel::setHub(hub::Hub* hub) {
    if (_hub == hub) return;
    // Without this the previous controller would go on triggering this model's changed signal.
    if (_hub) disconnect(&_hub->focus(), nullptr, this, nullptr);
    _hub = hub;
    if (_hub) {
        connect(&_hub->focus(), &FocusController::changed, this, &FocusAccountModel::changed);
        // The flag is never cleared, so giving the model another hub later reconnects the signals
        // but queues no second load.
        if (!_loadQueued) {
            _loadQueued = true;
            // The zero timer lets setHub() return before the load begins. With `this` as its
            // context the call is dropped if the model is destroyed first, and the guarded pointer
            // covers a controller that is gone by then.
            QPointer<FocusController> controller(&_hub->focus());
            QTimer::singleShot(0, this, [controller] {
                if (controller) runDetached(controller->loadAccount(), "focus account");
            });
        }
    }
    emit hubChanged();
    // Every property read through the controller may differ under another hub, or with none.
    emit changed();
}

bool FocusAccountModel::serviceShown() const {
    const auto* c = _controller();
    // The service getters below dereference the controller and its account without further checks,
    // relying on this test.
    return c && c->mode() == FocusMode::service && c->account();
}

QString FocusAccountModel::serviceEmail() const {
    if (!serviceShown()) return {};
    const auto& email = _controller()->account()->email;
    // An account without an email still counts as signed in, so it gets a general text instead of
    // an empty one.
    return email ? QString::fromStdString(*email) : QStringLiteral("Signed in");
}

QString FocusAccountModel::serviceStatus() const {
    if (!serviceShown()) return {};
    const ServiceAccount& account = *_controller()->account();
    // The first matching case wins: an error hides the number of waiting changes, and waiting
    // changes hide the time of the last sync. One pending change reads "Syncing 1 change…", three
    // read "Syncing 3 changes…".
    if (account.lastSyncError) return QStringLiteral("Offline. Changes sync when it's back online.");
    if (account.pending >= 1) {
        return QStringLiteral("Syncing ") + QString::number(account.pending) + QStringLiteral(" change") +
               (account.pending == 1 ? QString() : QStringLiteral("s")) + QStringLiteral("…");
    }
    if (!account.lastSyncAt) return QStringLiteral("Synced");
    return QStringLiteral("Synced ") + monthDayAndTime(*account.lastSyncAt);
}

QString FocusAccountModel::serviceTone() const {
    if (!serviceShown()) return QStringLiteral("success");
    const ServiceAccount& account = *_controller()->account();
    // Keeps the same order of cases as serviceStatus(), so that tone and text agree; change both
    // together.
    if (account.lastSyncError) return QStringLiteral("warning");
    if (account.pending >= 1) return QStringLiteral("primary");
    return QStringLiteral("success");
}

QString FocusAccountModel::planTitle() const {
    const auto* c = _controller();
    if (!c || !c->billingPlan()) return QStringLiteral("Your plan");
    return QStringLiteral("Zavrik Focus ") + QString::fromStdString(c->billingPlan()->label());
}

QString FocusAccountModel::planLine() const {
    const auto* c = _controller();
    if (!c || !c->billingPlan()) return QStringLiteral("Your plan couldn't be loaded right now.");
    if (!c->billingPlan()->planUntil) return QStringLiteral("Plans are managed on the web.");
    return QStringLiteral("Until ") + mediumDate(*c->billingPlan()->planUntil);
}

QString FocusAccountModel::devicesMessage() const {
    const auto* c = _controller();
    if (!c || !c->devices()) {
        // No device list means it is either still loading or has failed; a stored error tells the
        // two apart.
        return c && c->devicesError() ? QString::fromStdString(*c->devicesError()) : QStringLiteral("Loading…");
    }
    if (c->devices()->empty()) return QStringLiteral("No PCs are signed in to Zavrik Focus yet.");
    return {};
}

QVariantList FocusAccountModel::devices() const {
    QVariantList rows;
    const auto* c = _controller();
    if (!c || !c->devices()) return rows;
    // This PC may be known under more than one id, so each device is looked up in a set.
    const auto thisPc = c->thisPcDeviceUlids();
    for (const auto& device : *c->devices()) {
        const bool signedOut = device.revokedAt.has_value();
        const bool mine = thisPc.count(device.ulid) != 0;
        // Only known parts are added, so the joined line has no stray separators, as in "Signed
        // out · Version 2.1".
        QStringList line;
        if (signedOut) line << QStringLiteral("Signed out");
        if (device.appVersion) line << QStringLiteral("Version ") + QString::fromStdString(*device.appVersion);
        if (device.lastSeenAt) line << QStringLiteral("Last seen ") + monthDayAndTime(*device.lastSeenAt);
        // Sign-out is offered neither for a device already signed out nor for this PC.
        rows.append(QVariantMap{{QStringLiteral("ulid"), QString::fromStdString(device.ulid)},
                                {QStringLiteral("name"), QString::fromStdString(device.name)},
                                {QStringLiteral("thisPc"), mine},
                                {QStringLiteral("signedOut"), signedOut},
                                {QStringLiteral("line"), line.join(QStringLiteral(" · "))},
                                {QStringLiteral("canSignOut"), !signedOut && !mine}});
    }
    return rows;
}

void FocusAccountModel::syncNow(QQuickItem* context) {
    if (auto* c = _controller()) runDetached(report(context, c->syncNow()), "focus sync now");
}

void FocusAccountModel::signOut(QQuickItem* context, const QString& ulid, const QString& name) {
    // The lambda captures nothing and takes all it needs as parameters. Those are copied into the
    // coroutine's frame, whereas captures would live in the lambda object, which is gone once
    // signOut() returns and the question is still open.
    auto work = [](QPointer<hub::Hub> hub, QPointer<QQuickItem> page, std::string ulid, QString name) -> QCoro::Task<> {
        auto asking = askConfirm(page, QStringLiteral("Sign out ") + name + QStringLiteral("?"),
                                 QStringLiteral("Zavrik Focus on that PC signs itself out the next time it syncs. "
                                                "Its blocking stops until someone signs in again."),
                                 QStringLiteral("Sign out"), QStringLiteral("focus.revokeConfirm"));
        const bool yes = co_await std::move(asking);
        // The page or the hub may have been destroyed during the wait, so both are checked again
        // after it, before either is used.
        if (!yes || !page || !hub) co_return;
        co_await report(page, hub->focus().revokeDevice(std::move(ulid)));
    };
    runDetached(work(_hub, context, ulid.toStdString(), name), "focus device sign-out");
}

}  // namespace focus
