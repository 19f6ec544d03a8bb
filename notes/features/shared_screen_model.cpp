/*
 * Turns the scope's shared notes and task lists into maps of named values for tiles, and counts
 * incoming friend requests. Each getter rebuilds its answer from the scope's observables, four of
 * which are wired to the one changed signal, so no rows are cached here. The open methods push
 * routes, while refresh starts a sync and keeps _refreshing up until it ends. The sync's report is
 * dropped; what it brings reaches the page through the observables.
 */
#include "notes/features/shared_screen_model.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include "notes/core/notes_theme.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/domain/participant.h"
#include "notes/features/notes_screen_model.h"
#include "notes/features/router.h"
#include "notes/features/task_texts.h"
#include "notes/scope.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace notes {

namespace {

using platform::qtext;

}  // namespace

// An empty clock is replaced by currentTime, so notes() can call it without a test.
SharedScreenModel::SharedScreenModel(Scope& scope, Router* router, Clock clock, QObject* parent)
    : QObject(parent), _scope(&scope), _router(router), _clock(clock ? std::move(clock) : Clock(currentTime)) {
    connect(&scope.sharedNotes(), &Observable::changed, this, &SharedScreenModel::changed);
    connect(&scope.sharedTaskLists(), &Observable::changed, this, &SharedScreenModel::changed);
    connect(&scope.openCounts(), &Observable::changed, this, &SharedScreenModel::changed);
    connect(&scope.friends(), &Observable::changed, this, &SharedScreenModel::changed);
}

SharedScreenModel::~SharedScreenModel() { *_alive = false; }

QVariantList SharedScreenModel::lists() const {
    // Static, so a reference to this fallback stays valid throughout the loop when there is no
    // data yet.
    static const std::vector<TaskListRow> none;
    const auto& counts = _scope->openCounts().value();
    QVariantList out;
    for (const TaskListRow& list : _scope->sharedTaskLists().dataOr(none)) {
        const auto found = counts.find(list.ulid);
        // A list without an entry in the counts gets a default OpenCount instead of being left
        // out.
        const OpenCount count = found == counts.end() ? OpenCount{} : found->second;
        QStringList faces;
        for (const auto& p : list.shares()) faces << qtext(p.name);
        out.append(QVariantMap{{"ulid", qtext(list.ulid)},
                               {"title", qtext(list.title)},
                               {"tint", QColor::fromRgba(listTint(list.color))},
                               {"perUser", list.isPerUser()},
                               {"meta", qtext(listMeta(list, count))},
                               {"openCount", count.open},
                               {"faces", faces},
                               {"selected", false}});
    }
    return out;
}

QVariantList SharedScreenModel::notes() const {
    static const std::vector<NoteRow> none;
    // One reading serves all tiles, so their time texts are measured from the same moment.
    const auto now = _clock();
    QVariantList out;
    for (const NoteRow& note : _scope->sharedNotes().dataOr(none)) {
        const NoteTileTexts t = noteTileTexts(note, now);
        // The tint is optional; a note without one gets a transparent colour, so the map always
        // holds a valid QColor.
        const auto tint = noteTint(note.color);
        out.append(QVariantMap{{"ulid", qtext(note.ulid)},
                               {"title", t.title},
                               {"titleMuted", t.titleMuted},
                               {"when", t.when},
                               {"preview", t.preview},
                               {"checklist", t.checklist},
                               {"faces", t.faces},
                               {"sharedLabel", t.sharedLabel},
                               {"unsynced", t.unsynced},
                               {"pinned", note.pinned},
                               {"archived", note.archived},
                               // Only tapping here: pinning and archiving belong to the notes list.
                               {"canEdit", false},
                               {"tint", tint ? QColor::fromRgba(*tint) : QColor(Qt::transparent)},
                               {"selected", false}});
    }
    return out;
}

// Data that has not loaded counts as empty. One list with no notes loaded gives false; both
// missing gives true.
bool SharedScreenModel::empty() const {
    const auto& notes = _scope->sharedNotes().data();
    const auto& lists = _scope->sharedTaskLists().data();
    return (!notes || notes->empty()) && (!lists || lists->empty());
}

// Both conditions must hold: one accepted friend, one incoming pending row and one pending row of
// another direction make 1.
int SharedScreenModel::requests() const {
    static const std::vector<FriendRow> none;
    int n = 0;
    for (const FriendRow& f : _scope->friends().dataOr(none))
        if (f.status == "pending" && f.direction == "incoming") ++n;
    return n;
}

void SharedScreenModel::openFriends() {
    if (_router) _router->pushTo("/friends");
}

void SharedScreenModel::openNote(const QString& ulid) {
    // A ulid of "X1" leads to "/note/X1"; openList does the same under "/list/".
    if (_router) _router->pushTo("/note/" + ulid.toStdString());
}

void SharedScreenModel::openList(const QString& ulid) {
    if (_router) _router->pushTo("/list/" + ulid.toStdString());
}

void SharedScreenModel::refresh() {
    // A second request during a running one is ignored, so this page has at most one sync of its
    // own under way.
    if (_refreshing) return;
    // Raised before the coroutine starts: one that finished without waiting would otherwise clear
    // the flag first, and it would then stay up.
    _refreshing = true;
    Q_EMIT refreshingChanged();
    // The lambda captures nothing and takes its state as parameters, which are copied into the
    // coroutine's frame. Captures would live in the temporary lambda object, which is gone once
    // this statement ends, while the coroutine may still be waiting.
    platform::async::detach(
        [](Scope* scope, SharedScreenModel* self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
            QCoro::Task<std::optional<SyncReport>> sync = scope->sync().syncNow();
            co_await std::move(sync);
            // The page may have been destroyed during the sync, so self must not be touched before
            // this test.
            if (!*alive) co_return;
            self->_refreshing = false;
            Q_EMIT self->refreshingChanged();
        }(_scope, this, _alive),
        "sync notes");
}

}  // namespace notes
