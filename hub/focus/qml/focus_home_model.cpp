/*
 * Drives the Home page: the quick-start form, the countdown of a running session and the summary
 * tiles. Controller changes run through `_controllerChanged`, which may reset the form, refreshes
 * the list choices and then emits `changed` and `quickChanged`; a session tick emits only
 * `changed`. The countdown getters share `spanOf`, so time left, end and progress agree. The
 * form's own state is the minutes, the custom text, the chosen lists and the strict flag, and
 * `start` reads them together. Starting and stopping run as detached tasks that outlive the call.
 */
#include "hub/focus/qml/focus_home_model.h"

#include <algorithm>
#include <chrono>

#include "hub/focus/focus_controller.h"
#include "hub/focus/qml/focus_format.h"
#include "hub/focus/qml/focus_report.h"
#include "hub/src/hub/qml/hub.h"
#include <QtCore/QStringList>

#include "hub/src/ui_kit/qml/page_kit.h"
#include "platform/text/qtext.h"

namespace focus {

namespace {

constexpr int kDurations[] = {25, 50, 90, 120};
// 24 hours times 60 minutes, the limit named in the toast in `start`.
constexpr int kMaxMinutes = 1440;

using platform::qtext;

// Returns pointers into `status.sessions`, so they hold only while that vector is unchanged. Use
// them within one call and copy what must live longer, as `stopAll` does with the ids.
std::vector<const FocusSession*> running(const FocusStatus& status) {
    std::vector<const FocusSession*> out;
    for (const auto& session : status.sessions) {
        if (!session.endedAt) out.push_back(&session);
    }
    return out;
}

// The end and start of the running session as the ring shows it.
struct Span {
    Timestamp start;
    Timestamp end;
};

// The start is the earliest of the running sessions; the end is the status's own, else that of the
// first running session. For 2:00 to 3:00 and 2:30 to 4:00 with a status end of 4:00, the span is
// 2:00 to 4:00. With neither an end nor a session it is empty, `now` to `now`.
Span spanOf(const FocusStatus& status, Timestamp now) {
    const auto sessions = running(status);
    Span span{now, now};
    if (status.endsAt) {
        span.end = *status.endsAt;
    } else if (!sessions.empty()) {
        span.end = sessions.front()->endsAt;
    }
    if (!sessions.empty()) {
        span.start = sessions.front()->startedAt;
        for (const auto* session : sessions) span.start = std::min(span.start, session->startedAt);
    }
    return span;
}

}  // namespace

hub::Hub* FocusHomeModel::hub() const { return _hub.data(); }

FocusHomeModel::FocusHomeModel(QObject* parent) : QObject(parent) {}

FocusController* FocusHomeModel::_controller() const { return _hub ? &_hub->focus() : nullptr; }

void FocusHomeModel::setHub(hub::Hub* hub) {
    if (_hub == hub) return;
    if (_hub) disconnect(&_hub->focus(), nullptr, this, nullptr);
    _hub = hub;
    if (_hub) {
        connect(&_hub->focus(), &FocusController::changed, this, &FocusHomeModel::_controllerChanged);
        // The countdown redraws on the controller's tick; nothing else changes then.
        connect(&_hub->focus(), &FocusController::sessionTick, this, &FocusHomeModel::changed);
    }
    emit hubChanged();
    _controllerChanged();
}

void FocusHomeModel::_controllerChanged() {
    // Must be compared with `_lastView` before that is overwritten. The form is cleared on leaving
    // the quick view, not on return, and the `quickChanged` below announces it because
    // `_resetQuickStart` emits nothing.
    const QString shown = view();
    // A quick start that comes back starts from scratch.
    if (shown != QLatin1String("quick") && _lastView == QLatin1String("quick")) _resetQuickStart();
    _lastView = shown;
    _updateLists();
    emit changed();
    emit quickChanged();
}

void FocusHomeModel::_resetQuickStart() {
    _minutes = 25;
    _customText.clear();
    // Unset means all lists, which differs from an empty set, where no list is chosen.
    _chosen.reset();
    _strict = false;
    _busy = false;
}

QString FocusHomeModel::view() const {
    const auto* c = _controller();
    // Cloud is tested first, so a focus in the status does not show as active there. Without a
    // hub, or while the service is probed with no focus on, the view is "quick".
    if (c && c->mode() == FocusMode::cloud) return QStringLiteral("cloud");
    if (c && c->status().focusing) return QStringLiteral("active");
    return QStringLiteral("quick");
}

QString FocusHomeModel::error() const {
    const auto* c = _controller();
    return c && c->error() ? qtext(*c->error()) : QString();
}

QVariantList FocusHomeModel::summary() const {
    const auto* c = _controller();
    long long lists = 0, sites = 0, schedules = 0;
    if (c) {
        lists = static_cast<long long>(c->lists().size());
        // Adds up list lengths, so a site that stands in two lists counts twice.
        for (const auto& list : c->lists()) sites += static_cast<long long>(list.items.size());
        schedules = std::count_if(c->schedules().begin(), c->schedules().end(),
                                  [](const FocusSchedule& s) { return s.enabled; });
    }
    const auto tile = [](const char* key, long long n, const char* one, const char* many) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("number"), QString::number(n)},
                           {QStringLiteral("label"), counted(n, one, many)}};
    };
    return {tile("lists", lists, "block list", "block lists"), tile("sites", sites, "site", "sites"),
            tile("schedules", schedules, "schedule on", "schedules on")};
}

QString FocusHomeModel::remaining() const {
    const auto* c = _controller();
    if (!c) return {};
    const Timestamp now = c->now();
    // `now` is read once and passed on, so an empty span gives exactly zero left.
    return formatRemaining(spanOf(c->status(), now).end - now);
}

QString FocusHomeModel::untilText() const {
    const auto* c = _controller();
    if (!c) return {};
    return QStringLiteral("until ") + timeOfDay(spanOf(c->status(), c->now()).end);
}

double FocusHomeModel::progress() const {
    const auto* c = _controller();
    if (!c) return 0;
    const Timestamp now = c->now();
    const Span span = spanOf(c->status(), now);
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    const auto total = duration_cast<milliseconds>(span.end - span.start).count();
    // An empty or reversed span counts as finished, which also keeps the division below from
    // dividing by zero.
    if (total <= 0) return 1;
    const auto left = duration_cast<milliseconds>(span.end - now).count();
    // At 3:00 in a span from 2:00 to 4:00, 60 of 120 minutes are left, giving 0.5. The clamp
    // covers a `now` before the start or past the end.
    return std::clamp(1.0 - static_cast<double>(left) / static_cast<double>(total), 0.0, 1.0);
}

QString FocusHomeModel::detailLine() const {
    const auto* c = _controller();
    if (!c) return {};
    QStringList parts;
    const auto n = c->status().appliedHosts;
    if (n > 0) parts << QStringLiteral("Blocking ") + QString::number(n) + QStringLiteral(" site") +
                            (n == 1 ? QString() : QStringLiteral("s"));
    QStringList names;
    for (const auto* session : running(c->status())) {
        for (const auto& id : session->blocklistIds) {
            const auto it = std::find_if(c->lists().begin(), c->lists().end(),
                                         [&](const FocusList& list) { return list.id == id; });
            // An id whose list is gone is skipped here, so it adds no name to the line.
            if (it == c->lists().end()) continue;
            const QString name = qtext(it->name);
            // Compared by name rather than id, so two sessions with the same list, or two lists of
            // the same name, show it once.
            if (!names.contains(name)) names << name;
        }
    }
    if (!names.isEmpty()) parts << names.join(QStringLiteral(", "));
    return parts.join(QStringLiteral(" · "));
}

bool FocusHomeModel::strictNote() const {
    const auto* c = _controller();
    return c && c->status().strict;
}

// One running session that is not strict is enough for the button, unless the status as a whole is
// strict. `stopAll` checks this again before acting.
bool FocusHomeModel::stopShown() const {
    const auto* c = _controller();
    if (!c || c->status().strict) return false;
    const auto sessions = running(c->status());
    return std::any_of(sessions.begin(), sessions.end(), [](const FocusSession* s) { return !s->strict; });
}

QString FocusHomeModel::nextText() const {
    const auto* c = _controller();
    if (!c || !c->status().nextScheduledAt) return {};
    const auto& name = c->status().nextScheduledName;
    return QStringLiteral("Next focus: ") + (name ? qtext(*name) : QStringLiteral("a schedule")) +
           QStringLiteral(" · ") + weekdayAndTime(*c->status().nextScheduledAt);
}

QVariantList FocusHomeModel::durations() const {
    QVariantList list;
    for (int m : kDurations) {
        list.append(QVariantMap{{QStringLiteral("minutes"), m}, {QStringLiteral("label"), describeMinutes(m)}});
    }
    return list;
}

void FocusHomeModel::setCustomText(const QString& value) {
    // Digits only, at most four.
    QString digits;
    for (const QChar ch : value) {
        // `isDigit` also accepts digits of other scripts, hence the limit to ASCII. "1h 30"
        // becomes "130", and four digits reach 9999 at most, so the later conversion to int cannot
        // overflow.
        if (ch.isDigit() && ch.unicode() < 128 && digits.size() < 4) digits += ch;
    }
    if (digits == _customText) return;
    _customText = digits;
    emit quickChanged();
}

void FocusHomeModel::setStrict(bool strict) {
    if (strict == _strict) return;
    _strict = strict;
    emit quickChanged();
}

// Filters the controller's current lists, so a chosen id whose list has been deleted drops out and
// the result keeps the lists' order.
std::vector<std::string> FocusHomeModel::effectiveSelection() const {
    std::vector<std::string> ids;
    const auto* c = _controller();
    if (!c) return ids;
    for (const auto& list : c->lists()) {
        if (!_chosen || _chosen->count(list.id) != 0) ids.push_back(list.id);
    }
    return ids;
}

QStringList FocusHomeModel::selectedIds() const {
    QStringList ids;
    for (const auto& id : effectiveSelection()) ids << qtext(id);
    return ids;
}

bool FocusHomeModel::canStart() const { return !_busy && !effectiveSelection().empty(); }

void FocusHomeModel::_updateLists() {
    QVariantList lists;
    if (const auto* c = _controller()) {
        for (const auto& list : c->lists()) {
            lists.append(QVariantMap{
                {QStringLiteral("id"), qtext(list.id)},
                {QStringLiteral("label"), qtext(list.name) + QStringLiteral(" · ") + QString::number(list.items.size())}});
        }
    }
    // Controller changes arrive for many reasons; comparing first keeps `listsChanged` for real
    // changes to an id, a name or an item count.
    if (lists == _lists) return;
    _lists = lists;
    emit listsChanged();
}

void FocusHomeModel::pickMinutes(int minutes) {
    _minutes = minutes;
    // `start` prefers the custom text over `_minutes`, so it must be cleared for the picked
    // duration to count.
    _customText.clear();
    emit quickChanged();
}

void FocusHomeModel::toggleList(const QString& id) {
    // Starts from what is effectively selected, so the first toggle turns "all" into an explicit
    // set: with lists a, b and c, toggling b leaves a and c. From then on a newly added list is
    // not selected by itself.
    const auto current = effectiveSelection();
    std::set<std::string> chosen(current.begin(), current.end());
    const std::string key = id.toStdString();
    if (!chosen.erase(key)) chosen.insert(key);
    _chosen = std::move(chosen);
    emit quickChanged();
}

void FocusHomeModel::_setBusy(bool busy) {
    _busy = busy;
    emit quickChanged();
}

void FocusHomeModel::start(QQuickItem* context) {
    auto* c = _controller();
    if (!c || _busy) return;
    bool ok = false;
    // Custom text wins when present: "90" gives 90, while "0" falls to the first check below.
    const int minutes = _customText.isEmpty() ? _minutes : _customText.toInt(&ok);
    if (minutes < 1) {
        hub::toast(context, QStringLiteral("Enter how many minutes."));
        return;
    }
    if (minutes > kMaxMinutes) {
        hub::toast(context, QStringLiteral("A session can last up to 24 hours."));
        return;
    }
    // Set before the task begins, so a second click returns at the `_busy` test above.
    _setBusy(true);
    auto work = [](QPointer<FocusHomeModel> self, QPointer<QQuickItem> page, QCoro::Task<std::optional<std::string>> starting)
        -> QCoro::Task<> {
        co_await report(page, std::move(starting));
        // The page may have closed while the start was under way; `self` is then null and there is
        // no form left to unlock.
        if (self) self->_setBusy(false);
    };
    // The selection, minutes and strict flag are read now, so later edits to the form do not alter
    // this start.
    runDetached(work(this, context, c->start(effectiveSelection(), minutes, _strict)), "focus start");
}

void FocusHomeModel::stopAll(QQuickItem* context) {
    auto* c = _controller();
    if (!c || !stopShown()) return;
    std::vector<std::string> ids;
    for (const auto* session : running(c->status())) {
        // Ids are copied because the status can change while the stops are awaited, which would
        // leave the session pointers dangling. Strict sessions are left out and keep running.
        if (!session->strict) ids.push_back(session->id);
    }
    auto work = [](QPointer<hub::Hub> hub, QPointer<QQuickItem> page, std::vector<std::string> ids) -> QCoro::Task<> {
        for (auto& id : ids) {
            // Stops run one after another, and the hub may go during any of the waits, so it is
            // checked again before each.
            if (!hub) co_return;
            co_await report(page, hub->focus().stop(std::move(id)));
        }
    };
    runDetached(work(_hub, context, std::move(ids)), "focus stop");
}

}  // namespace focus
