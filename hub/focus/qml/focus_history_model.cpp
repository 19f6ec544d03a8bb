/*
 * Presents the controller's history as ready-made rows for the page. The first hub set queues one
 * load for the next turn of the event loop, and `changed` from the controller then makes the page
 * read `view`, `topBlocked` and `sessions` again. The rows are rebuilt at each read and nothing is
 * cached here. `sessionOutcome` words the state of each session, and the row's running flag is
 * taken from that text.
 */
#include "hub/focus/qml/focus_history_model.h"

#include <algorithm>

#include <QtCore/QTimer>

#include "hub/focus/focus_controller.h"
#include "hub/focus/qml/focus_format.h"
#include "hub/focus/qml/focus_report.h"
#include "hub/src/hub/qml/hub.h"

namespace focus {

QString sessionOutcome(const FocusSession& session, Timestamp now) {
    // Without a recorded end, a session runs only while its planned end lies ahead. One planned to
    // end at 3:00 with no end and no reason reads "Completed" from 3:00 on, through the default
    // below.
    if (!session.endedAt && session.endsAt > now) return QStringLiteral("Running");
    const std::string reason = session.endReason.value_or("completed");
    if (reason == "completed") return QStringLiteral("Completed");
    if (reason == "stopped") return QStringLiteral("Stopped early");
    if (reason == "crashed") return QStringLiteral("Interrupted");
    // Catches a reason this code does not know, so a new one still gets a neutral text.
    return QStringLiteral("Ended");
}

hub::Hub* FocusHistoryModel::hub() const { return _hub.data(); }

FocusHistoryModel::FocusHistoryModel(QObject* parent) : QObject(parent) {}

FocusController* FocusHistoryModel::_controller() const { return _hub ? &_hub->focus() : nullptr; }

void FocusHistoryModel::setHub(hub::Hub* hub) {
    if (_hub == hub) return;
    if (_hub) disconnect(&_hub->focus(), nullptr, this, nullptr);
    _hub = hub;
    if (_hub) {
        connect(&_hub->focus(), &FocusController::changed, this, &FocusHistoryModel::changed);
        if (!_loadQueued) {
            _loadQueued = true;
            QPointer<FocusController> controller(&_hub->focus());
            // The model is the timer's context, so a page destroyed before the event loop runs
            // starts no load. The controller is watched separately because it belongs to the hub
            // and may go on its own.
            QTimer::singleShot(0, this, [controller] {
                if (controller) runDetached(controller->loadHistory(), "focus history");
            });
        }
    }
    emit hubChanged();
    emit changed();
}

QString FocusHistoryModel::view() const {
    const auto* c = _controller();
    if (!c || c->mode() != FocusMode::service) return QStringLiteral("absent");
    return c->historyLoaded() ? QStringLiteral("loaded") : QStringLiteral("loading");
}

QVariantList FocusHistoryModel::topBlocked() const {
    QVariantList rows;
    const auto* c = _controller();
    if (!c) return rows;
    // Starting at 1 keeps the division below defined when the counts are all 0. The largest count
    // becomes the full bar: 40 and 10 give 1.0 and 0.25, whatever order the sites come in.
    std::int64_t scale = 1;
    for (const auto& site : c->topBlocked()) scale = std::max(scale, site.count);
    for (const auto& site : c->topBlocked()) {
        rows.append(QVariantMap{
            {QStringLiteral("domain"), QString::fromStdString(site.domain)},
            {QStringLiteral("count"), QString::number(site.count)},
            {QStringLiteral("fraction"),
             std::clamp(static_cast<double>(site.count) / static_cast<double>(scale), 0.0, 1.0)}});
    }
    return rows;
}

QVariantList FocusHistoryModel::sessions() const {
    QVariantList rows;
    const auto* c = _controller();
    if (!c) return rows;
    // Read once, so that the rows are all judged against the same moment.
    const Timestamp now = c->now();
    for (const auto& session : c->history()) {
        const bool scheduled = session.source == "schedule";
        QString subtitle = scheduled ? QStringLiteral("Scheduled") : QStringLiteral("Quick session");
        if (session.strict) subtitle += QStringLiteral(" · Strict");
        const QString outcome = sessionOutcome(session, now);
        // "running" compares with the display text from `sessionOutcome`; changing that word there
        // means changing it here as well.
        rows.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(session.id)},
                                {QStringLiteral("scheduled"), scheduled},
                                {QStringLiteral("title"), weekdayDateAndTime(session.startedAt)},
                                {QStringLiteral("subtitle"), subtitle},
                                {QStringLiteral("length"), sessionLength(session.duration())},
                                {QStringLiteral("outcome"), outcome},
                                {QStringLiteral("running"), outcome == QLatin1String("Running")}});
    }
    return rows;
}

}  // namespace focus
