// Seeded, replayable interleavings of what Anna does to notes (titles, checklists, pin,
// archive, trash, the trash's restore, typing in an open editor), lists and tasks with
// reminders; of edits made on the server or by Ben on a note he shares, shares lowered to
// view-only; of sync passes that meet failures (5xx, 401 with refresh, requests dropped
// before or after the server applied them, malformed answers, rows the tables cannot
// hold) and local edits made while they run; and of Anna signing out and Ben signing in
// on the same device, and back. Checked after every step and after one clean pass: every
// change the user made is on the server or still counted as unsynced, nothing trashed
// comes back unless restored, no row of one account is stored or sent under the other,
// and a clean pass converges with nothing left pending.
//
// ZAVRIK_SYNC_SEEDS (how many, default 300), ZAVRIK_SYNC_FIRST_SEED (default 1) and
// ZAVRIK_SYNC_SEED (that one seed only, printing each operation).

#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "notes/core/ulid.h"
#include "notes/data/auth/auth_notifier.h"
#include "notes/data/note_repository.h"
#include "notes/data/repository_support.h"
#include "notes/data/remote/social_api.h"
#include "notes/data/statements.h"
#include "notes/data/task_list_repository.h"
#include "notes/data/task_repository.h"
#include "notes/features/note_editor_model.h"
#include "platform/sql/statements.h"
#include "screens_support.h"

namespace notestest {
namespace {

using testkit::FakeNotesServer;
using testkit::Reply;
using Json = nlohmann::json;

std::uint64_t envNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// Seeds that once failed, run on every build: 3 and 18 of an earlier set of operations
// (a view-only share's refused change left pending; a row pushed whole over a server edit
// not pulled yet), 105 (a trashed list's tasks pulled back while the server kept them), and
// 2004 and 40337 (a shared note trashed while a pass was sending its earlier change), and
// 1170 (a note archived from the list while open in the editor, which keeps that flag).
constexpr std::uint64_t kFixedSeeds[] = {1, 3, 18, 105, 1170, 2004, 40337};

// What a note holds, as the tables and the server both can say it.
struct Content {
    std::optional<std::string> title;
    std::string body = "[]";
    bool pinned = false;
    bool archived = false;
    bool operator==(const Content&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Content& c) {
    return out << "{" << (c.title ? "\"" + *c.title + "\"" : "no title") << " " << c.body << (c.pinned ? " pinned" : "")
               << (c.archived ? " archived" : "") << "}";
}

Content contentOf(const notes::NoteRow& row) {
    return {row.title, row.parsedBody().toJsonString(), row.pinned, row.archived};
}

Content contentOf(const Json& remote) {
    Content c;
    if (remote.contains("title") && remote["title"].is_string()) c.title = remote["title"].get<std::string>();
    if (remote.contains("body")) c.body = notes::NoteBody::parse(remote["body"].dump()).toJsonString();
    c.pinned = remote.value("pinned", Json(false)) == Json(true);
    c.archived = remote.value("archived", Json(false)) == Json(true);
    return c;
}

bool trashedOn(const std::optional<Json>& remote) {
    return remote && remote->contains("deleted_at") && !(*remote)["deleted_at"].is_null();
}

std::optional<std::int64_t> secondsOf(const std::optional<notes::DateTime>& when) {
    if (!when) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::seconds>(when->instant().time_since_epoch()).count();
}

std::optional<std::int64_t> secondsOf(const Json& remote, const char* key) {
    if (!remote.contains(key) || !remote[key].is_string()) return std::nullopt;
    const auto parsed = platform::sql::parseIso8601(remote[key].get<std::string>());
    return parsed ? secondsOf(std::optional(*parsed)) : std::nullopt;
}

// The pulled rows the tables cannot hold are skipped with a warning on every pass: quiet.
QtMessageHandler previousHandler = nullptr;
void quietSkips(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("notes sync: skipped"))) return;
    if (previousHandler) previousHandler(type, context, message);
    else std::cerr << message.toStdString() << std::endl;
}

struct NotesSyncInterleavings : NotesServerFixture {
    NotesSyncInterleavings() { previousHandler = qInstallMessageHandler(quietSkips); }
    ~NotesSyncInterleavings() override { qInstallMessageHandler(previousHandler); }

    Json emptyServer = server.saveState();
    testkit::TempDir dir;
    platform::prefs::Prefs prefs{dir.file("prefs.json")};
    std::shared_ptr<platform::connectivity::FakeConnectivity> net =
        std::make_shared<platform::connectivity::FakeConnectivity>(true);
    notes::Notices notices;

    struct NoteModel {
        Content content;  // what the note must end with
        bool trashed = false;
        // Ben's note shared with Anna: her changes go only while she may edit, and her
        // trash is refused (she is not the owner), so the row comes back as the server has it.
        bool shared = false;
        bool canEdit = true;  // what the server lets her do
        bool trashedElsewhere = false;  // here until a pull says so
        // Trashed while a pass ran: the change that pass had already taken may have gone
        // before the refused trash, so the row ends as the server has it, whatever that is.
        bool followsServer = false;
    };
    struct TaskModel {
        std::string title;
        std::optional<std::int64_t> reminder;  // seconds
        std::string list;
        bool trashed = false;
    };
    struct ListModel {
        std::string title;
        bool trashed = false;
    };
    std::map<std::string, NoteModel> notesModel;
    std::map<std::string, TaskModel> tasksModel;
    std::map<std::string, ListModel> listsModel;

    // Who is signed in ("" between sign-out and sign-in), and each account's own rows,
    // which the other's session may neither store nor send.
    std::string me = kAnna;
    std::map<std::string, std::set<std::string>> ownRows;
    std::size_t requestsSeen = 0;

    // A scope for the editor, made on first use in a session; the editor open in it.
    std::unique_ptr<notes::Scope> scope;
    std::unique_ptr<notes::NoteEditorModel> editor;
    Content editorBase;  // what it showed when opened or last saved

    // A local edit run while a pass is at its `hookAt`-th step.
    int hookAt = 0;
    int checks = 0;
    std::uint64_t hookSeed = 0;
    // How far past the real clock the passes read now (the holds after a refusal).
    std::chrono::hours ahead{0};
    int hookStep = 0;

    std::vector<std::string> ops;
    bool verbose = false;

    void log(std::string op) {
        if (verbose) std::cout << "  " << op << std::endl;
        ops.push_back(std::move(op));
    }

    // Each account's latest session, kept from seed to seed: every grant is one more token
    // the account server checks requests against.
    std::map<std::string, notes::StoredSession> sessions;
    notes::StoredSession sessionOf(const std::string& who) {
        if (!sessions.count(who)) sessions[who] = sessionFrom(server.grantFor(who));
        return sessions[who];
    }
    void keepSession() {
        if (!me.empty() && tokens->session) sessions[me] = *tokens->session;
    }

    void reset() {
        keepSession();
        closeEditor(false);
        scope.reset();
        server.clearScripts();
        server.loadState(emptyServer);
        server.clearRawRows();
        server.http().clearRequests();
        requestsSeen = 0;
        tokens->session = sessionOf(kAnna);
        me = kAnna;
        db = std::make_shared<notes::AppDatabase>(":memory:");
        runTask(db->setSyncValue(notes::AppDatabase::kOwnerKey, std::string(kAnna)));
        cursor.reset();
        notesModel.clear();
        tasksModel.clear();
        listsModel.clear();
        ownRows.clear();
        parked.clear();
        pendingSignIn.clear();
        hookAt = 0;
        ops.clear();
        ahead = {};
    }

    notes::SyncService makeService() {
        return notes::SyncService(
            db, api,
            [this]() -> QCoro::Task<std::optional<std::string>> {
                std::optional<std::string> copy = cursor;
                co_return copy;
            },
            [this](std::string text) -> QCoro::Task<> {
                cursor = std::move(text);
                co_return;
            },
            [this] { return me; }, [this] { return stillWanted(); },
            [this] { return notes::currentTime() + ahead; });
    }

    // The pass asks before every request and write: the hook's edit lands there, as one
    // made while the step before was awaited. A sign-out there stops the pass.
    bool stillWanted() {
        if (hookAt && ++checks == hookAt && !me.empty()) {
            hookAt = 0;
            std::mt19937_64 rng(hookSeed);
            log("  while the pass runs:");
            localStep(rng, hookStep, true);
        }
        return !me.empty();
    }

    bool dirty(const std::string& ulid) {
        const auto row = runTask(db->noteByUlid(ulid));
        return row && row->dirty;
    }

    std::optional<Content> localContent(const std::string& ulid) {
        const auto row = runTask(db->noteByUlid(ulid));
        if (!row) return std::nullopt;
        return contentOf(*row);
    }

    Content serverContent(const std::string& ulid) {
        const auto remote = server.note(ulid);
        return remote ? contentOf(*remote) : Content{};
    }

    // Whether a change Anna makes to the note now can reach the server: she may edit, and
    // the row is not waiting for a refused trash.
    bool changeCanGo(const std::string& ulid) {
        const NoteModel& e = notesModel[ulid];
        if (!e.shared) return true;
        const auto local = runTask(db->noteByUlid(ulid));
        return e.canEdit && local && !local->deletedAt;
    }

    // After a local change of the note: what the row now holds is what must reach the server.
    void changedLocally(const std::string& ulid, bool goes) {
        if (!goes) return;
        if (const auto now = localContent(ulid)) notesModel[ulid].content = *now;
        notesModel[ulid].followsServer = false;
    }

    template <class Map>
    std::vector<std::string> liveOf(const Map& model, bool ownOnly = false) {
        std::vector<std::string> out;
        for (const auto& [ulid, e] : model) {
            if (e.trashed) continue;
            if constexpr (std::is_same_v<Map, std::map<std::string, NoteModel>>)
                if (ownOnly && e.shared) continue;
            out.push_back(ulid);
        }
        return out;
    }

    std::string name() const { return me == kAnna ? "Anna" : "Ben"; }

    std::string editorUlid() const { return editor ? editor->ulid().toStdString() : std::string(); }

    // ---- the editor ------------------------------------------------------------------

    void openScope() {
        if (scope) return;
        scope = std::make_unique<notes::Scope>(embeddedScopeInputs(*this, prefs, net));
        runTask(scope->auth().restore());
    }

    // What the editor shows, as the row would hold it.
    Content editorContent() const {
        const auto [title, rest] = notes::splitNoteText(editor->text().toStdString());
        notes::NoteBody body{rest, {}};
        for (const auto& list : editor->items()->lists()) {
            auto& items = body.checklists.emplace_back();
            for (const auto& item : list) items.push_back({item.text.toStdString(), item.done});
        }
        return {notes::cleanText(title), body.toJsonString(), editor->pinned(), editor->archived()};
    }

    // Saves (or closes) the editor: what the user changed in it since it opened or last
    // saved must now be in the row, or on its way.
    void storeEditor(bool close) {
        const auto saver = editor->saver();
        const auto before = editorUlid();
        const bool goes = before.empty() || changeCanGo(before);
        const Content typed = editorContent();
        const Content base = editorBase;
        const bool changed = typed != base;
        if (close) {
            editor.reset();  // stores what was typed since the last save
            ASSERT_TRUE(testkit::waitUntil([&] { return !saver->busy(); }));
            roundTrip(*db);
        } else {
            runTask(editor->saveNow());
        }
        editorBase = typed;
        const std::string ulid = saver->ulid().value_or("");
        if (!changed || ulid.empty()) return;
        if (!notesModel.count(ulid)) ownRows[me].insert(ulid);  // a new note, or typed into one deleted meanwhile
        else if (ulid == before && !goes) return;
        Content want = typed;
        // A pin or archive set elsewhere while the note was open stays when the editor left it as it was.
        if (const auto row = localContent(ulid)) {
            if (typed.pinned == base.pinned) want.pinned = row->pinned;
            if (typed.archived == base.archived) want.archived = row->archived;
        }
        notesModel[ulid].content = want;
        notesModel[ulid].followsServer = false;
    }

    // Without `keep` (a failed seed's leftovers), only waits for its closing save.
    void closeEditor(bool keep = true) {
        if (!editor) return;
        if (keep) return storeEditor(true);
        const auto saver = editor->saver();
        editor.reset();
        testkit::waitUntil([&] { return !saver->busy(); });
    }

    void editorStep(std::mt19937_64& rng, const std::string& text) {
        if (!editor) {
            openScope();
            std::vector<std::string> candidates;
            for (const auto& ulid : liveOf(notesModel))
                if (runTask(db->noteByUlid(ulid))) candidates.push_back(ulid);
            notes::NoteEditorModel::Options o;
            if (!candidates.empty() && rng() % 4) o.ulid = candidates[rng() % candidates.size()];
            o.inPane = true;
            o.autosaveDelay = std::chrono::hours(1);  // stored when saved or closed here
            log("open the editor on " + o.ulid.value_or("a new note"));
            editor = std::make_unique<notes::NoteEditorModel>(*scope, nullptr, notices, std::move(o));
            ASSERT_TRUE(testkit::waitUntil([&] { return editor->loaded(); }));
            editorBase = editorContent();
            return;
        }
        const auto ulid = editorUlid();
        switch (rng() % 5) {
        case 0: {
            const QString rest = editor->text().section('\n', 1);
            editor->setText(QString::fromStdString(text) + "\n" + rest);
            log("type the title " + text + " in the editor");
            return;
        }
        case 1:
            if (editor->items()->rowCount() == 0) {
                editor->addChecklist();
                editor->setItemText(0, 0, QString::fromStdString(text));
                log("add a checklist with " + text + " in the editor");
            } else {
                const int item = static_cast<int>(rng() % editor->items()->lists()[0].size());
                editor->setItemDone(0, item, rng() % 2);
                log("tick a checklist item in the editor");
            }
            return;
        case 2:
            storeEditor(false);
            log("the editor saves " + editorUlid());
            return;
        case 3:
            editor->moreChosen(rng() % 2 ? "pin" : "archive");
            log("pin or archive in the editor");
            return;
        default:
            log("close the editor on " + ulid);
            closeEditor();
            return;
        }
    }

    // ---- steps -------------------------------------------------------------------------

    // A pass with at most one failure on one route, and perhaps a local edit while it
    // runs; failures end it, as they end a real one.
    void pass(std::mt19937_64& rng) {
        static const std::vector<std::pair<const char*, const char*>> routes = {
            {"POST", "/notes"},       {"DELETE", "/notes/.*"},  {"POST", "/task-lists/.*/tasks"},
            {"POST", "/task-lists"},  {"DELETE", "/tasks/.*"},  {"DELETE", "/task-lists/.*"},
            {"GET", "/notes"},        {"GET", "/task-lists"},   {"GET", "/tasks"},
            {"GET", "/friends"},      {"GET", "/activity"}};
        const int fault = static_cast<int>(rng() % 8);
        const auto& [method, path] = routes[rng() % routes.size()];
        std::string what = "pass";
        switch (fault) {
        case 1:
            server.scriptOnce(method, path, FakeNotesServer::refusal(503, "Down."));
            what += std::string(" 503 on ") + method + " " + path;
            break;
        case 2:
            server.scriptOnce(method, path, Reply::json(401, {{"message", "Expired."}}));
            what += std::string(" 401 then refresh on ") + method + " " + path;
            break;
        case 3:
            if (std::string(method) == "GET") {
                server.scriptOnce(method, path, rng() % 2 ? FakeNotesServer::malformed() : Reply::json(200, Json::object()));
                what += std::string(" malformed ") + path;
            }
            break;
        case 4:
            // Lasting for the pass: Qt sends a request once more when its connection closes unanswered.
            server.script(method, path, Reply::drop());
            what += std::string(" dropped ") + method + " " + path;
            break;
        case 5:
            server.dropAfterApplying(method, path);
            what += std::string(" applied then dropped ") + method + " " + path;
            break;
        case 6:
            unholdableRows(rng);
            what += " with rows the tables cannot hold";
            break;
        case 7:
            // The account may not write this note (a limit, a lock): the server's copy, where
            // it holds one, takes the refused change's place; a note only here stays unsent.
            server.scriptOnce("POST", "/notes", FakeNotesServer::refusal(403, "Not allowed."));
            what += " 403 on the first POST /notes";
            break;
        default: break;
        }
        const auto versions = runTask(db->executor().read([](SQLite::Database& c) {
            std::map<std::string, std::int64_t> out;
            SQLite::Statement rows(c, "SELECT ulid, version FROM notes");
            while (rows.executeStep()) out[rows.getColumn(0).getString()] = rows.getColumn(1).getInt64();
            return out;
        }));
        const std::size_t sentBefore = server.http().requests().size();
        if (rng() % 2) {
            hookAt = 1 + static_cast<int>(rng() % 12);
            hookSeed = rng();
            hookStep = static_cast<int>(rng() % 1000);
            what += ", an edit at its step " + std::to_string(hookAt);
        }
        checks = 0;
        log(what);
        const auto before = cursor;
        try {
            runTask(makeService().sync());
        } catch (const std::exception&) {
            // A failed pass keeps what it did not finish, and its cursor, for the next one.
            if (!me.empty()) EXPECT_EQ(cursor, before) << "a failed pass moved the cursor";
        }
        hookAt = 0;
        server.clearScripts();
        if (fault == 7) refusedNote(sentBefore, versions);
    }

    // After a pass whose first POST /notes was refused: a row that took the server's copy
    // (clean, not changed since) now must hold that; one still unsent keeps what it had.
    void refusedNote(std::size_t sentBefore, const std::map<std::string, std::int64_t>& versions) {
        const auto requests = server.http().requests();
        std::string ulid;
        for (std::size_t i = sentBefore; i < requests.size() && ulid.empty(); ++i)
            if (requests[i].method == "POST" && requests[i].path == "/api/v1/notes")
                ulid = Json::parse(requests[i].body).value("ulid", "");
        if (ulid.empty() || me.empty() || !notesModel.count(ulid) || !versions.count(ulid)) return;
        const auto local = runTask(db->noteByUlid(ulid));
        NoteModel& e = notesModel[ulid];
        if (!local) {
            // The server's copy was trashed: gone with it.
            if (!e.shared) e.trashed = true;
            return;
        }
        if (local->dirty || local->version != versions.at(ulid)) return;
        e.content = contentOf(*local);
        e.followsServer = false;
        log("  the refused note " + ulid + " took the server's copy");
    }

    // Beside the real rows: lists and tasks with a blank title or one past 255 UTF-16
    // units (in bytes and in surrogate pairs), and two friend requests with one id.
    void unholdableRows(std::mt19937_64& rng) {
        std::string emoji;
        for (int i = 0; i < 130; ++i) emoji += "\xF0\x9F\x98\x80";  // 260 UTF-16 units
        const std::vector<std::string> titles = {"", std::string(300, 'x'), emoji};
        const std::string& title = titles[rng() % titles.size()];
        server.addRawRow("task-lists", {{"ulid", notes::newUlid()}, {"title", title}, {"deleted_at", nullptr}});
        const auto lists = liveOf(listsModel);
        if (!lists.empty())
            server.addRawRow("tasks", {{"ulid", notes::newUlid()},
                                       {"task_list_ulid", lists[rng() % lists.size()]},
                                       {"title", title},
                                       {"deleted_at", nullptr}});
        const Json person = {{"ulid", notes::newUlid()}, {"name", "Cleo"}, {"username", "cleo"}};
        server.addRawRow("friends", {{"id", 900}, {"status", "accepted"}, {"direction", "incoming"}, {"user", person}});
        server.addRawRow("friends", {{"id", 900}, {"status", "pending"}, {"direction", "outgoing"}, {"user", person}});
    }

    // One thing the user does on this device; `during` when a pass is running.
    void localStep(std::mt19937_64& rng, int n, bool during) {
        const std::string title = (during ? "d" : "t") + std::to_string(n);
        notes::NoteRepository notesRepo(*db);
        notes::TaskListRepository lists(*db);
        notes::TaskRepository tasks(*db);
        const auto live = liveOf(notesModel);
        const auto liveLists = liveOf(listsModel);
        const auto liveTasks = liveOf(tasksModel);
        const std::string open = editorUlid();
        switch (rng() % 11) {
        case 0: {
            notes::NewNote note;
            note.title = title;
            if (rng() % 2) note.body.checklists = {{{"milk", false}, {"eggs", true}}};
            const auto ulid = runTask(notesRepo.create(name(), me, note));
            notesModel[ulid] = {*localContent(ulid)};
            ownRows[me].insert(ulid);
            log("create note " + ulid + " " + title);
            return;
        }
        case 1:
        case 2: {
            if (live.empty()) break;
            const auto& ulid = live[rng() % live.size()];
            const auto local = runTask(db->noteByUlid(ulid));
            if (!local || local->deletedAt) break;  // shared, not pulled yet
            const bool goes = changeCanGo(ulid);
            notes::NoteChange change;
            if (rng() % 2) {
                change.title = title;
                log("edit note " + ulid + " " + title);
            } else {
                notes::NoteBody body = local->parsedBody();
                if (body.checklists.empty() || rng() % 2) {
                    body.checklists.push_back({{title, false}});
                } else {
                    auto& items = body.checklists[rng() % body.checklists.size()];
                    auto& item = items[rng() % items.size()];
                    item.done = !item.done;
                }
                change.body = body;
                log("edit the checklists of note " + ulid + " " + title);
            }
            runTask(notesRepo.update(ulid, change));
            // Refused when it cannot go: the server's copy stays.
            changedLocally(ulid, goes);
            return;
        }
        case 3: {
            if (live.empty()) break;
            const auto& ulid = live[rng() % live.size()];
            if (ulid == open || !runTask(db->noteByUlid(ulid))) break;
            runTask(notesRepo.softDelete(ulid));
            // Not hers to trash: refused, and the row takes the server's copy.
            if (notesModel[ulid].shared) {
                notesModel[ulid].content = serverContent(ulid);
                notesModel[ulid].followsServer = during;
            } else {
                notesModel[ulid].trashed = true;
            }
            log("trash note " + ulid);
            return;
        }
        case 4: {
            if (live.empty()) break;
            const auto& ulid = live[rng() % live.size()];
            const auto local = runTask(db->noteByUlid(ulid));
            if (!local || local->deletedAt) break;
            const bool goes = changeCanGo(ulid);
            // The row goes whole: a server edit not pulled yet is pushed over.
            if (rng() % 2) {
                runTask(notesRepo.setPinned(ulid, !local->pinned));
                log("pin note " + ulid);
            } else {
                runTask(notesRepo.setArchived(ulid, !local->archived));
                log("archive note " + ulid);
            }
            changedLocally(ulid, goes);
            return;
        }
        case 5: {
            const auto ulid = runTask(lists.create(name(), me, "L" + title));
            listsModel[ulid] = {"L" + title};
            ownRows[me].insert(ulid);
            log("create list " + ulid + " L" + title);
            return;
        }
        case 6: {
            if (liveLists.empty()) break;
            const auto& ulid = liveLists[rng() % liveLists.size()];
            if (!runTask(db->taskListByUlid(ulid))) break;  // not pulled yet
            if (rng() % 3) {
                runTask(lists.update(ulid, "L" + title));
                listsModel[ulid].title = "L" + title;
                log("rename list " + ulid + " L" + title);
            } else {
                runTask(lists.softDelete(ulid));
                listsModel[ulid].trashed = true;
                for (auto& [task, e] : tasksModel)
                    if (e.list == ulid) e.trashed = true;
                log("trash list " + ulid);
            }
            return;
        }
        case 7: {
            if (liveLists.empty()) break;
            const auto& list = liveLists[rng() % liveLists.size()];
            if (!runTask(db->taskListByUlid(list))) break;
            const auto ulid = runTask(tasks.create(name(), me, list, title));
            tasksModel[ulid] = {title, std::nullopt, list};
            ownRows[me].insert(ulid);
            log("create task " + ulid + " " + title);
            return;
        }
        case 8: {
            if (liveTasks.empty()) break;
            const auto& ulid = liveTasks[rng() % liveTasks.size()];
            if (!runTask(db->taskByUlid(ulid))) break;
            if (rng() % 4 == 0) {
                runTask(tasks.softDelete(ulid));
                tasksModel[ulid].trashed = true;
                log("trash task " + ulid);
                return;
            }
            notes::TaskEdit edit;
            edit.title = title;
            const auto at = std::chrono::sys_days(std::chrono::year(2031) / 1 / 1) + std::chrono::hours(rng() % 48);
            edit.reminderAt = notes::DateTime::utc(std::chrono::time_point_cast<std::chrono::microseconds>(at));
            runTask(tasks.update(ulid, edit));
            tasksModel[ulid].title = title;
            tasksModel[ulid].reminder = secondsOf(edit.reminderAt);
            log("edit task with a reminder " + ulid + " " + title);
            return;
        }
        case 9:
            editorStep(rng, title);
            return;
        case 10:
            signOut(during, rng() % 2);
            return;
        }
        log("nothing to do");
    }

    // Anna leaves (her unsent changes go with her, as the sign-out warning said) and Ben
    // signs in on the same device, or Ben leaves and Anna comes back. The app on its own
    // wipes the rows at sign-out; in the workspace they stay until the next sign-in claims
    // the file for its account.
    void signOut(bool during, bool wipe) {
        closeEditor();
        const std::string next = me == kAnna ? kBen : kAnna;
        log("sign out" + std::string(during ? " during the pass" : "") + (wipe ? "" : " keeping the rows") +
            ", then sign in as " + (next == kAnna ? "Anna" : "Ben"));
        const std::string leaving = me;
        keepSession();
        me.clear();
        scope.reset();
        tokens->session.reset();
        if (wipe) runTask(db->clearAll());
        cursor.reset();
        // What survives is what reached the server.
        std::erase_if(notesModel, [&](const auto& entry) { return !server.note(entry.first); });
        std::erase_if(listsModel, [&](const auto& entry) { return !server.taskList(entry.first); });
        std::erase_if(tasksModel, [&](const auto& entry) { return !server.task(entry.first); });
        for (auto& [ulid, e] : notesModel) {
            const auto remote = server.note(ulid);
            e.content = contentOf(*remote);
            e.trashed = !e.shared && trashedOn(remote);
            e.followsServer = false;
        }
        for (auto& [ulid, e] : listsModel) {
            const auto remote = server.taskList(ulid);
            e = {(*remote)["title"].get<std::string>(), trashedOn(remote)};
        }
        for (auto& [ulid, e] : tasksModel) {
            const auto remote = server.task(ulid);
            e.title = (*remote)["title"].get<std::string>();
            e.reminder = secondsOf(*remote, "reminder_at");
            e.trashed = trashedOn(remote) || !listsModel.count(e.list) || listsModel[e.list].trashed;
        }
        parked[leaving] = {std::move(notesModel), std::move(listsModel), std::move(tasksModel)};
        notesModel.clear();
        listsModel.clear();
        tasksModel.clear();
        if (during) {
            // The next sign-in is a step of its own.
            pendingSignIn = next;
            return;
        }
        signIn(next);
    }
    std::string pendingSignIn;

    void signIn(std::string who) {
        pendingSignIn.clear();
        tokens->session = sessionOf(who);
        me = who;
        openScope();  // its sign-in claims the file for the account
        // Each account's rows are followed while it is signed in; the other's wait.
        Parked& mine = parked[who];
        notesModel = std::move(mine.notes);
        listsModel = std::move(mine.lists);
        tasksModel = std::move(mine.tasks);
        mine = {};
        requestsSeen = server.http().requests().size();
    }
    struct Parked {
        std::map<std::string, NoteModel> notes;
        std::map<std::string, ListModel> lists;
        std::map<std::string, TaskModel> tasks;
    };
    std::map<std::string, Parked> parked;

    void step(std::mt19937_64& rng, int n) {
        if (!pendingSignIn.empty()) {
            log("sign in");
            signIn(pendingSignIn);
            return;
        }
        switch (rng() % 16) {
        case 0: {
            // Another device of the same account, or Ben for his shared note, edits it.
            const auto live = liveOf(notesModel);
            if (live.empty()) break;
            const auto& ulid = live[rng() % live.size()];
            if (!server.note(ulid) || trashedOn(server.note(ulid))) break;
            NoteModel& e = notesModel[ulid];
            const std::string title = "s" + std::to_string(n);
            server.putNote(e.shared ? kBen : me, {{"ulid", ulid}, {"title", title}, {"body", Json::array()}});
            // A change still unsent here is pushed over it, when it can go; else the server's wins.
            if (!dirty(ulid) || !changeCanGo(ulid)) {
                e.content = serverContent(ulid);
                e.followsServer = false;
            }
            log("server edits note " + ulid + " " + title);
            return;
        }
        case 1: {
            // Ben shares a note of his with Anna, who may edit it; a pass brings it.
            if (me != kAnna) break;
            const auto ulid = notes::newUlid();
            const std::string title = "b" + std::to_string(n);
            server.putNote(kBen, {{"ulid", ulid}, {"title", title}, {"body", Json::array()}});
            server.shareNote(ulid, kAnna, "edit");
            notesModel[ulid] = {serverContent(ulid), false, true, true};
            log("Ben shares note " + ulid + " " + title);
            return;
        }
        case 2: {
            // Ben lowers Anna's share to view-only: what she has not sent yet can never go.
            std::vector<std::string> shared;
            for (const auto& [ulid, e] : notesModel)
                if (e.shared && e.canEdit) shared.push_back(ulid);
            if (shared.empty()) break;
            const auto& ulid = shared[rng() % shared.size()];
            server.shareNote(ulid, kAnna, "read");
            notesModel[ulid].canEdit = false;
            notesModel[ulid].content = serverContent(ulid);
            notesModel[ulid].followsServer = false;
            log("Ben makes note " + ulid + " view-only");
            return;
        }
        case 3: {
            // Restored from the trash page: the server's copy comes back on the next pull.
            std::vector<std::string> restorable;
            for (const auto& [ulid, e] : notesModel)
                if (e.trashed && trashedOn(server.note(ulid)) && !runTask(db->noteByUlid(ulid)))
                    restorable.push_back(ulid);
            if (restorable.empty()) break;
            const auto& ulid = restorable[rng() % restorable.size()];
            notes::SocialApi social(api);
            runTask(social.restoreNote(ulid));
            notesModel[ulid].trashed = notesModel[ulid].trashedElsewhere = false;
            notesModel[ulid].content = serverContent(ulid);
            log("restore note " + ulid + " from the trash");
            return;
        }
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
            localStep(rng, n, false);
            return;
        case 12: {
            // Another device of the account trashes one of her notes, perhaps open here.
            std::vector<std::string> own;
            for (const auto& ulid : liveOf(notesModel, true))
                if (server.note(ulid) && !trashedOn(server.note(ulid))) own.push_back(ulid);
            if (own.empty()) break;
            const auto& ulid = own[rng() % own.size()];
            Json data = *server.note(ulid);
            for (const char* key : {"owner", "permission", "shares", "updated_at"}) data.erase(key);
            data["deleted_at"] = FakeNotesServer::nowText();
            server.putNote(me, data);
            // What is still unsent here goes to the server's trash with it.
            notesModel[ulid].trashed = notesModel[ulid].trashedElsewhere = true;
            log("another device trashes note " + ulid);
            return;
        }
        case 13:
        case 14:
        case 15:
            // Passes are most of a seed's cost (each some seven requests): a few per seed.
            pass(rng);
            return;
        }
        log("nothing to do");
    }

    // ---- invariants ------------------------------------------------------------------

    // Every change is on the server or still counted as unsynced; nothing trashed is back;
    // nothing of the other account is stored here or was sent in this session.
    void checkKept(bool converged) {
        if (me.empty()) return;
        const auto count = runTask(db->executor().read([](SQLite::Database& c) { return notes::statements::dirtyCount(c); }));
        if (converged) EXPECT_EQ(count, 0) << "changes left pending after a clean pass";
        for (const auto& [ulid, e] : notesModel) {
            const auto local = runTask(db->noteByUlid(ulid));
            const auto remote = server.note(ulid);
            if (e.shared) {
                if (!converged) continue;
                ASSERT_TRUE(local) << "shared note " << ulid << " is gone";
                EXPECT_FALSE(local->deletedAt) << "shared note " << ulid << " stays trashed";
                const Content want = e.followsServer ? serverContent(ulid) : e.content;
                EXPECT_EQ(contentOf(*local), want) << "shared note " << ulid << " did not converge";
                EXPECT_EQ(serverContent(ulid), want) << "shared note " << ulid;
                continue;
            }
            if (e.trashed) {
                if (e.trashedElsewhere && !converged) continue;
                EXPECT_TRUE(!local || (local->deletedAt && local->dirty)) << "trashed note " << ulid << " is back";
                if (converged) EXPECT_TRUE(!remote || trashedOn(remote)) << "trashed note " << ulid << " is live on the server";
                continue;
            }
            const bool onServer = remote && !trashedOn(remote) && contentOf(*remote) == e.content;
            // Restored on the server, or after a sign-in: here again after the next pull.
            if (!local && onServer && !converged) continue;
            ASSERT_TRUE(local) << "note " << ulid << " is gone";
            const bool pending = local->dirty && contentOf(*local) == e.content;
            EXPECT_TRUE(onServer || pending) << "note " << ulid << " lost " << e.content << "; here "
                                             << contentOf(*local) << (local->dirty ? " unsent" : "");
            if (converged) EXPECT_EQ(contentOf(*local), e.content) << "note " << ulid << " did not converge";
        }
        for (const auto& [ulid, e] : listsModel) {
            const auto local = runTask(db->taskListByUlid(ulid));
            const auto remote = server.taskList(ulid);
            if (e.trashed) {
                EXPECT_TRUE(!local || (local->deletedAt && local->dirty)) << "trashed list " << ulid << " is back";
                if (converged) EXPECT_TRUE(!remote || trashedOn(remote)) << "trashed list " << ulid << " is live on the server";
                continue;
            }
            const bool onServer = remote && !trashedOn(remote) && (*remote)["title"] == e.title;
            if (!local && onServer && !converged) continue;
            ASSERT_TRUE(local) << "list " << ulid << " is gone";
            EXPECT_TRUE(onServer || (local->dirty && local->title == e.title)) << "list " << ulid << " lost " << e.title;
            if (converged) EXPECT_EQ(local->title, e.title) << "list " << ulid;
        }
        for (const auto& [ulid, e] : tasksModel) {
            const auto local = runTask(db->taskByUlid(ulid));
            const auto remote = server.task(ulid);
            if (e.trashed) {
                EXPECT_TRUE(!local || local->dirty || (listsModel.count(e.list) && listsModel[e.list].trashed))
                    << "trashed task " << ulid << " is back";
                if (converged) EXPECT_FALSE(local) << "trashed task " << ulid << " is back after a clean pass";
                continue;
            }
            const bool onServer = remote && !trashedOn(remote) && (*remote)["title"] == e.title &&
                                  secondsOf(*remote, "reminder_at") == e.reminder;
            if (!local && onServer && !converged) continue;
            ASSERT_TRUE(local) << "task " << ulid << " is gone";
            const bool pending = local->dirty && local->title == e.title && secondsOf(local->reminderAt) == e.reminder;
            EXPECT_TRUE(onServer || pending) << "task " << ulid << " lost \"" << e.title << "\"";
            if (converged) EXPECT_TRUE(onServer) << "task " << ulid << " did not converge";
        }
        checkSeparate();
    }

    // No row of the other account is stored here, nor went out in this session's requests.
    void checkSeparate() {
        const std::string other = me == kAnna ? kBen : kAnna;
        for (const auto& ulid : ownRows[other]) {
            EXPECT_FALSE(runTask(db->noteByUlid(ulid)) || runTask(db->taskListByUlid(ulid)) || runTask(db->taskByUlid(ulid)))
                << "a row of the other account is stored: " << ulid;
            const auto remote = server.note(ulid);
            if (remote) EXPECT_EQ((*remote)["owner"]["ulid"], other) << "note " << ulid << " changed hands";
        }
        const auto requests = server.http().requests();
        for (std::size_t i = requestsSeen; i < requests.size(); ++i)
            for (const auto& ulid : ownRows[other])
                EXPECT_TRUE(requests[i].body.find(ulid) == std::string::npos &&
                            requests[i].rawPath.find(ulid) == std::string::npos)
                    << "a row of the other account was sent: " << requests[i].method << " " << requests[i].rawPath;
        requestsSeen = requests.size();
    }

    void runSeed(std::uint64_t seed) {
        reset();
        std::mt19937_64 rng(seed);
        try {
            for (int n = 0; n < 14 && !HasFailure(); ++n) {
                step(rng, n);
                checkKept(false);
            }
            if (!HasFailure()) {
                closeEditor();
                if (!pendingSignIn.empty()) signIn(pendingSignIn);
                log("clean pass");
                // Later: a row held back after a refusal is sent again.
                ahead = std::chrono::hours(25);
                runTask(makeService().sync());
                checkKept(true);
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        if (HasFailure()) {
            std::ostringstream out;
            for (const auto& op : ops) out << "\n  " << op;
            ADD_FAILURE() << "seed " << seed << " failed; replay with ZAVRIK_SYNC_SEED=" << seed << out.str();
        }
    }
};

TEST_F(NotesSyncInterleavings, FixedSeeds) {
    for (const auto seed : kFixedSeeds) {
        runSeed(seed);
        if (HasFailure()) return;
    }
}

TEST_F(NotesSyncInterleavings, RandomSeeds) {
    if (const auto one = envNumber("ZAVRIK_SYNC_SEED", 0)) {
        verbose = true;
        std::cout << "seed " << one << std::endl;
        runSeed(one);
        return;
    }
    const auto first = envNumber("ZAVRIK_SYNC_FIRST_SEED", 1);
    const auto count = envNumber("ZAVRIK_SYNC_SEEDS", 300);
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        runSeed(seed);
        if (HasFailure()) return;
    }
    std::cout << "notes sync interleavings: " << count << " seeds from " << first << std::endl;
}

}  // namespace
}  // namespace notestest
