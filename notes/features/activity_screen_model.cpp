/*
 * Presents the scope's live activities as a Qt list model. A change of the activities or of the
 * sign-in makes _rebuild copy the rows and the user's ULID, and data turns a row into display
 * texts through activityCardTexts when a view asks. The loading, error and empty states are read
 * from the live list itself, so changed also tells views to ask for them again. Acknowledging and
 * refreshing start detached work; a refresh checks the shared _alive flag before it touches the
 * model again.
 */
#include "notes/features/activity_screen_model.h"

#include "notes/core/formatting.h"
#include "notes/data/activity_repository.h"
#include "notes/data/auth/auth_notifier.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/features/error_text.h"
#include "notes/features/router.h"
#include "notes/scope.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace notes {

namespace {

using platform::qtext;

QString payloadText(const nlohmann::json& payload, const char* key) {
    // An absent key or a value that is not text gives a null QString, which displays as nothing.
    const auto it = payload.find(key);
    return it != payload.end() && it->is_string() ? qtext(it->get<std::string>()) : QString();
}

}  // namespace

// Uses no model state: the user, the time and the zone are passed in, so the same arguments
// describe the same card.
ActivityCardTexts activityCardTexts(const ActivityRow& row, const std::string& meUlid, Micros now,
                                    const date::time_zone* zone) {
    ActivityCardTexts t;
    // With no user known nothing counts as mine; otherwise a row with an empty actor would read
    // "You".
    const bool mine = !meUlid.empty() && row.actorUlid == meUlid;
    t.who = mine ? QStringLiteral("You") : row.actorName ? qtext(*row.actorName) : QStringLiteral("Someone");
    // Keeps the real name even where the card says "You", so the avatar shows the user's own
    // initials.
    t.avatarName = row.actorName ? qtext(*row.actorName) : QStringLiteral("?");
    t.verb = qtext(row.verbLabel());
    const nlohmann::json payload = row.payload();
    if (payload.is_object()) {
        const auto title = payload.find("title");
        // A text title wins, even an empty one; otherwise task_title is tried.
        // {"title":null,"task_title":"Buy milk"} gives "Buy milk".
        t.title = title != payload.end() && title->is_string() ? payloadText(payload, "title")
                                                                : payloadText(payload, "task_title");
    }
    t.success = row.verb == "task.completed";
    // A subject other than a note or a list gets a task icon, ticked when the verb is
    // "task.completed".
    if (row.subjectType == "note") t.icon = QStringLiteral("note");
    else if (row.subjectType == "task_list") t.icon = QStringLiteral("list");
    else t.icon = t.success ? QStringLiteral("task-done") : QStringLiteral("task");
    t.when = qtext(ago(row.createdAt.instant(), now, zone));
    t.acknowledgeable = row.isAcknowledgeable();
    if (t.acknowledgeable) {
        if (row.acknowledgmentsCount == 0) {
            t.ackText = QStringLiteral("No acknowledgments yet");
        } else {
            // Three acknowledgments with the user's among them read "Acknowledged by 3 (including
            // you)".
            t.ackText = QStringLiteral("Acknowledged by %1").arg(row.acknowledgmentsCount);
            if (row.acknowledgedByMe) t.ackText += QStringLiteral(" (including you)");
        }
        // The user's own activity shows the count but offers no action, so ackAction stays empty.
        // For others it is "button" until acknowledged, then "pill".
        if (!mine) {
            if (row.acknowledgedByMe) {
                t.ackAction = QStringLiteral("pill");
                t.pillText = row.ackPending ? QStringLiteral("acknowledged · syncing") : QStringLiteral("acknowledged");
            } else {
                t.ackAction = QStringLiteral("button");
            }
        }
    }
    return t;
}

ActivityScreenModel::ActivityScreenModel(Scope& scope, Router* router, Clock clock, const date::time_zone* zone,
                                         QObject* parent)
    : QAbstractListModel(parent), _scope(&scope), _router(router), _clock(clock ? std::move(clock) : Clock(currentTime)),
      _zone(zone ? zone : platform::sql::localZone()) {
    // Connected with this as the receiver, so Qt drops both connections when the model is
    // destroyed.
    connect(&scope.activities(), &Observable::changed, this, &ActivityScreenModel::_rebuild);
    connect(&scope.auth(), &AuthNotifier::changed, this, &ActivityScreenModel::_rebuild);
    _rebuild();
}

ActivityScreenModel::~ActivityScreenModel() { *_alive = false; }

void ActivityScreenModel::_rebuild() {
    static const std::vector<ActivityRow> none;
    auto& live = _scope->activities();
    // Rows and user change inside one reset, so a view can't pair new rows with the previous user.
    // A status other than data leaves the list without rows.
    beginResetModel();
    _rows = live.status() == LiveStatus::data ? live.dataOr(none) : none;
    _me = _scope->meUlid();
    endResetModel();
    // Sent after the reset has ended, so listeners find the new rows in place.
    Q_EMIT changed();
}

int ActivityScreenModel::rowCount(const QModelIndex& parent) const {
    // A flat list: Qt asks for the children of a row with a valid parent, and there are none.
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant ActivityScreenModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ActivityRow& row = _rows[static_cast<std::size_t>(index.row())];
    // Answered before the card texts are built, as it needs none of them.
    if (role == UlidRole) return qtext(row.ulid);
    // Built anew for each role asked for, with the time of that moment. A view goes on showing the
    // "when" it read until it asks again.
    const ActivityCardTexts t = activityCardTexts(row, _me, _clock(), _zone);
    switch (role) {
    case WhoRole: return t.who;
    case AvatarRole: return qtext(initials(t.avatarName.toStdString()));
    case VerbRole: return t.verb;
    case TitleRole: return t.title;
    case SuccessRole: return t.success;
    case IconRole: return t.icon;
    case WhenRole: return t.when;
    case AcknowledgeableRole: return t.acknowledgeable;
    case AckTextRole: return t.ackText;
    case AckActionRole: return t.ackAction;
    case PillTextRole: return t.pillText;
    default: return {};
    }
}

QHash<int, QByteArray> ActivityScreenModel::roleNames() const {
    // The names delegates use. A new role needs an entry here and a case in data.
    return {{UlidRole, "ulid"},       {WhoRole, "who"},         {AvatarRole, "avatar"},
            {VerbRole, "verb"},       {TitleRole, "title"},     {SuccessRole, "success"},
            {IconRole, "icon"},       {WhenRole, "when"},       {AcknowledgeableRole, "acknowledgeable"},
            {AckTextRole, "ackText"}, {AckActionRole, "ackAction"}, {PillTextRole, "pillText"}};
}

bool ActivityScreenModel::loading() const { return _scope->activities().status() == LiveStatus::loading; }

QString ActivityScreenModel::errorText() const {
    auto& live = _scope->activities();
    // The qualifier is needed: inside the class the plain name finds this method and hides the
    // free function.
    return live.status() == LiveStatus::error ? notes::errorText(live.error()) : QString();
}

bool ActivityScreenModel::empty() const {
    // Having no rows is not enough, because they are also missing while loading and after an
    // error.
    return _scope->activities().status() == LiveStatus::data && _rows.empty();
}

void ActivityScreenModel::acknowledge(const QString& ulid) {
    platform::async::detach(_scope->activityRepository().acknowledge(ulid.toStdString()), "acknowledge");
}

void ActivityScreenModel::refresh() {
    // One refresh at a time: further calls are ignored until the running one clears the flag.
    if (_refreshing) return;
    _refreshing = true;
    Q_EMIT refreshingChanged();
    auto alive = _alive;
    // The lambda captures nothing and takes parameters instead. A coroutine copies its parameters
    // into its own frame, while captures would die with this temporary lambda at the first
    // suspension.
    platform::async::detach(
        [](Scope* scope, ActivityScreenModel* self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
            QCoro::Task<std::optional<SyncReport>> sync = scope->sync().syncNow();
            co_await std::move(sync);
            // Checked before self is used, since the model may have been destroyed while the sync
            // ran.
            if (!*alive) co_return;
            self->_refreshing = false;
            Q_EMIT self->refreshingChanged();
        }(_scope, this, alive),
        "sync notes");
}

void ActivityScreenModel::openSettings() {
    // The router may be null, and then the call does nothing.
    if (_router) _router->pushTo("/settings");
}

}  // namespace notes
