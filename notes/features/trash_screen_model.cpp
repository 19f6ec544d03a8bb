/*
 * Keeps the last fetched trash as JSON and builds the shown rows from it whenever `entries` is
 * read. `fetch` numbers its runs so that a late answer cannot overwrite a newer one; `restore`
 * goes through `restoreNow`, which runs the server call and has the list fetched again. Two flags
 * guard the coroutines: `_scopeAlive` tells whether the scope may still be reached, `_alive`
 * whether this object still exists after a wait.
 */
#include "notes/features/trash_screen_model.h"

#include <QtCore/QVariantMap>

#include "notes/core/formatting.h"
#include "notes/data/app_database.h"
#include "notes/data/remote/api_exception.h"
#include "notes/data/remote/social_api.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/data/tables.h"
#include "notes/features/notices.h"
#include "notes/features/online_action.h"
#include "notes/scope.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace notes {

namespace {

using platform::qtext;
using Json = platform::http::Json;

// A missing key gives an empty string and a string its bare text; any other value gives its JSON
// text, so the number 42 reads as "42".
std::string entryText(const Json& entry, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

TrashEntryTexts trashEntryTexts(const Json& entry, platform::sql::Micros now, const date::time_zone* zone) {
    TrashEntryTexts t;
    t.ulid = qtext(entryText(entry, "ulid"));
    const auto title = entry.find("title");
    // A title of nothing but spaces counts as missing, but a title that is used keeps its own
    // spaces.
    const bool hasTitle = title != entry.end() && title->is_string() &&
                          !QString::fromStdString(title->get<std::string>()).trimmed().isEmpty();
    t.title = hasTitle ? qtext(title->get<std::string>()) : QStringLiteral("Untitled");
    // A time that does not read leaves the row without one rather than losing the list.
    const auto deleted = entry.find("deleted_at");
    if (deleted != entry.end() && deleted->is_string()) {
        if (const auto at = platform::sql::parseIso8601(deleted->get<std::string>()))
            t.subtitle = QStringLiteral("Deleted ") + qtext(ago(at->toLocal().instant(), now, zone));
    }
    return t;
}

TrashScreenModel::TrashScreenModel(Scope& scope, Notices& notices, Clock clock, const date::time_zone* zone,
                                   QObject* parent)
    : QObject(parent), _scope(&scope), _scopeAlive(scope.alive()), _notices(&notices),
      _clock(clock ? std::move(clock) : Clock(currentTime)),
      _zone(zone ? zone : platform::sql::localZone()) {
    // A QCoro task runs at once up to its first wait, so with a live scope `loading` is already
    // true when the constructor returns.
    platform::async::detach(fetch(), "open the trash");
}

// The coroutines hold their own reference to this flag and read it after a wait, before they touch
// any member.
TrashScreenModel::~TrashScreenModel() { *_alive = false; }

QVariantList TrashScreenModel::entries() const {
    QVariantList out;
    // After a failed fetch the earlier list is still held, but the error takes its place on
    // screen.
    if (!_list || !_error.isEmpty()) return out;
    // Read once, so all ages are measured from the same moment.
    const auto now = _clock();
    for (const Json& entry : *_list) {
        const TrashEntryTexts t = trashEntryTexts(entry, now, _zone);
        out.append(QVariantMap{{"ulid", t.ulid},
                               {"title", t.title},
                               {"subtitle", t.subtitle},
                               {"restoring", _restoring.count(t.ulid.toStdString()) > 0}});
    }
    return out;
}

QCoro::Task<> TrashScreenModel::fetch() {
    if (!*_scopeAlive) co_return;
    auto alive = _alive;
    // If run 1 is still waiting when a refresh starts run 2, the answer to run 1 finds 1 against 2
    // below and is dropped.
    const int generation = ++_generation;
    _fetching = true;
    Q_EMIT changed();
    Scope* scope = _scope;
    std::optional<std::vector<Json>> list;
    QString error;
    try {
        QCoro::Task<std::vector<Json>> call = scope->socialApi().trashedNotes();
        list = co_await std::move(call);
    } catch (const ApiException& e) {
        // An exception without a status code is taken to mean that the server was not reached.
        error = e.statusCode() ? QStringLiteral("Something went wrong. Press F5 to try again.")
                               : QStringLiteral("The trash is kept online. Connect and try again.");
    } catch (...) {
        // An answer that does not read.
        error = QStringLiteral("Something went wrong. Press F5 to try again.");
    }
    // The order matters: `_generation` is a member and may be read only once `alive` has held.
    if (!*alive || generation != _generation) co_return;
    _fetching = false;
    // The newest run clears this even if it was not the pull itself, so a fetch after a restore
    // that overtakes a pull also ends its spinner.
    _pulling = false;
    _error = error;
    if (list) _list = std::move(list);
    Q_EMIT changed();
}

void TrashScreenModel::refresh() {
    _pulling = true;
    platform::async::detach(fetch(), "fetch the trash");
}

namespace {

// A delete of this note still waiting here (its answer was lost after the server applied
// it) goes once the server restored the note: the next pass would trash it again. A pass
// already on its way may carry that delete, so it ends before the restore is sent.
QCoro::Task<> restoreOnServer(Scope* scope, std::shared_ptr<AppDatabase> db, std::string ulid) {
    const std::shared_ptr<const bool> scopeAlive = scope->alive();
    if (scope->sync().isSyncing()) {
        QCoro::Task<std::optional<SyncReport>> running = scope->sync().syncNow();
        co_await std::move(running);
        if (!*scopeAlive) co_return;
    }
    // A failure throws past the last step, so the waiting delete is dropped only after the server
    // restored the note.
    co_await scope->socialApi().restoreNote(ulid);
    if (!*scopeAlive) co_return;
    co_await db->dropPendingNoteDelete(std::move(ulid));
}

}  // namespace

void TrashScreenModel::restore(const QString& ulid) {
    const std::string id = ulid.toStdString();
    // A second tap on a note whose restore is running does nothing; other notes can be restored
    // meanwhile.
    if (id.empty() || _restoring.count(id)) return;
    platform::async::detach(restoreNow(id), "restore a note");
}

QCoro::Task<> TrashScreenModel::restoreNow(std::string ulid) {
    if (!*_scopeAlive) co_return;
    auto alive = _alive;
    _restoring.insert(ulid);
    Q_EMIT changed();
    Scope* scope = _scope;
    OnlineAction action;
    // Captures the scope and the ulid but not `this`, so the server call itself does not need the
    // model.
    action.call = [scope, ulid]() { return restoreOnServer(scope, scope->database(), ulid); };
    action.afterCall = [this] { platform::async::detach(fetch(), "fetch the trash"); };
    action.success = QStringLiteral("Note restored");
    QCoro::Task<bool> run = runOnlineAction(scope, _notices, alive, std::move(action));
    co_await std::move(run);
    if (!*alive) co_return;
    // The result of the run is not looked at: a failed restore frees the row for another try as
    // well.
    _restoring.erase(ulid);
    Q_EMIT changed();
}

}  // namespace notes
