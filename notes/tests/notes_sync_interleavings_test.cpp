// Seeded, replayable interleavings of local edits, edits made on the server or by Ben on a
// note he shares, shares lowered to view-only, and sync passes that meet failures (5xx,
// 401 with refresh, dropped requests, malformed answers, rows the tables cannot hold),
// checked after every step and after one clean pass:
// every change the user made is on the server or still counted as unsynced, nothing the
// user trashed comes back, and a clean pass converges with nothing left pending.
//
// ZAVRIK_SYNC_SEEDS (how many, default 40: some five seconds), ZAVRIK_SYNC_FIRST_SEED
// (default 1) and ZAVRIK_SYNC_SEED (that one seed only, printing each operation).

#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "notes/core/ulid.h"
#include "notes/data/note_repository.h"
#include "notes/data/statements.h"
#include "notes/data/task_list_repository.h"
#include "notes/data/task_repository.h"
#include "notes_sync_support.h"

namespace notestest {
namespace {

using testkit::FakeNotesServer;
using testkit::Reply;
using Json = nlohmann::json;

std::uint64_t envNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// Seeds that once failed, run on every build: 18 (a row pushed whole over a server edit
// not pulled yet) and 3 (a view-only share's refused change left pending).
constexpr std::uint64_t kFixedSeeds[] = {1, 3, 18};

struct NotesSyncInterleavings : NotesServerFixture {
    Json emptyServer = server.saveState();

    // What the user last wrote, per row: the title each note or task must end with.
    struct Expected {
        std::string title;
        bool trashed = false;
        // Ben's note shared with Anna: Anna's changes go only while she may edit, and her
        // trash is refused (she is not the owner), so the row comes back as the server has it.
        bool shared = false;
        bool canEdit = true;  // what the server lets her do
    };

    // Whether a change Anna makes to the row now can reach the server: she may edit, and
    // the row is not waiting for a refused trash.
    bool changeCanGo(const std::string& ulid) {
        const Expected& e = notesModel[ulid];
        if (!e.shared) return true;
        const auto local = runTask(db->noteByUlid(ulid));
        return e.canEdit && local && !local->deletedAt;
    }
    std::map<std::string, Expected> notesModel;
    std::map<std::string, Expected> tasksModel;
    std::string list;
    std::vector<std::string> ops;
    bool verbose = false;

    void log(std::string op) {
        if (verbose) std::cout << "  " << op << std::endl;
        ops.push_back(std::move(op));
    }

    void reset() {
        server.clearScripts();
        server.loadState(emptyServer);
        server.clearRawRows();
        db = std::make_shared<notes::AppDatabase>(":memory:");
        cursor.reset();
        notesModel.clear();
        tasksModel.clear();
        list.clear();
        ops.clear();
    }

    std::string serverTitle(const std::string& ulid) {
        const auto remote = server.note(ulid);
        return remote && (*remote)["title"].is_string() ? (*remote)["title"].get<std::string>() : std::string();
    }

    bool dirty(const std::string& ulid, bool task) {
        if (task) {
            const auto row = runTask(db->taskByUlid(ulid));
            return row && row->dirty;
        }
        const auto row = runTask(db->noteByUlid(ulid));
        return row && row->dirty;
    }

    // A pass with at most one failure on one route; failures end it, as they end a real one.
    void pass(std::mt19937_64& rng) {
        static const std::vector<std::pair<const char*, const char*>> routes = {
            {"POST", "/notes"},          {"DELETE", "/notes/.*"}, {"POST", "/task-lists/.*/tasks"},
            {"POST", "/task-lists"},     {"GET", "/notes"},       {"GET", "/task-lists"},
            {"GET", "/tasks"},           {"GET", "/friends"},     {"GET", "/activity"}};
        const int fault = static_cast<int>(rng() % 7);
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
            server.scriptOnce(method, path, Reply::drop());
            what += std::string(" dropped ") + method + " " + path;
            break;
        case 5: {
            // Rows the tables cannot hold, beside the real ones.
            const std::string blank = notes::newUlid(), tooLong = notes::newUlid();
            server.addRawRow("task-lists", {{"ulid", blank}, {"title", ""}, {"deleted_at", nullptr}});
            server.addRawRow("task-lists", {{"ulid", tooLong}, {"title", std::string(300, 'x')}, {"deleted_at", nullptr}});
            what += " with a blank and a 300-character list";
            break;
        }
        default: break;
        }
        log(what);
        const auto before = cursor;
        try {
            runTask(service().sync());
        } catch (const std::exception&) {
            // A failed pass keeps what it did not finish, and its cursor, for the next one.
            EXPECT_EQ(cursor, before) << "a failed pass moved the cursor";
        }
        server.clearScripts();
    }

    void step(std::mt19937_64& rng, int n) {
        const int kind = static_cast<int>(rng() % 12);
        std::vector<std::string> live;
        for (const auto& [ulid, e] : notesModel)
            if (!e.trashed) live.push_back(ulid);
        const std::string title = "t" + std::to_string(n);
        notes::NoteRepository notesRepo(*db);
        switch (kind) {
        case 0: {
            notes::NewNote note;
            note.title = title;
            const auto ulid = runTask(notesRepo.create("Anna", kAnna, note));
            notesModel[ulid] = {title};
            log("create note " + ulid + " " + title);
            return;
        }
        case 1:
            if (live.empty()) break;
            {
                const auto& ulid = live[rng() % live.size()];
                if (!runTask(db->noteByUlid(ulid))) break;  // shared, not pulled yet
                const bool goes = changeCanGo(ulid);
                notes::NoteChange change;
                change.title = title;
                runTask(notesRepo.update(ulid, change));
                // Refused when it cannot go: the server's copy stays.
                if (goes) notesModel[ulid].title = title;
                log("edit note " + ulid + " " + title);
                return;
            }
        case 2:
            if (live.empty()) break;
            {
                const auto& ulid = live[rng() % live.size()];
                if (!runTask(db->noteByUlid(ulid))) break;
                runTask(notesRepo.softDelete(ulid));
                if (notesModel[ulid].shared) {
                    // Not hers to trash: refused, and the row takes the server's copy.
                    notesModel[ulid].title = serverTitle(ulid);
                } else {
                    notesModel[ulid].trashed = true;
                }
                log("trash note " + ulid);
                return;
            }
        case 3:
            if (live.empty()) break;
            {
                const auto& ulid = live[rng() % live.size()];
                const auto local = runTask(db->noteByUlid(ulid));
                if (!local || local->deletedAt) break;
                const bool goes = changeCanGo(ulid);
                runTask(notesRepo.setPinned(ulid, rng() % 2));
                // The row goes whole: a server edit not pulled yet is pushed over.
                if (goes) notesModel[ulid].title = local->title.value_or("");
                log("pin note " + ulid);
                return;
            }
        case 4: {
            // Another device of the same account, or Ben for his shared note, edits it.
            if (live.empty()) break;
            const auto& ulid = live[rng() % live.size()];
            if (!server.note(ulid)) break;
            Expected& e = notesModel[ulid];
            server.putNote(e.shared ? kBen : kAnna, {{"ulid", ulid}, {"title", title}, {"body", Json::array()}});
            // A change still unsent here is pushed over it, when it can go; else the server's wins.
            if (!dirty(ulid, false) || !changeCanGo(ulid)) e.title = title;
            log("server edits note " + ulid + " " + title);
            return;
        }
        case 9: {
            // Ben shares a note of his with Anna, who may edit it; a pass brings it.
            const auto ulid = notes::newUlid();
            server.putNote(kBen, {{"ulid", ulid}, {"title", title}, {"body", Json::array()}});
            server.shareNote(ulid, kAnna, "edit");
            notesModel[ulid] = {title, false, true, true};
            log("Ben shares note " + ulid + " " + title);
            log("pass");
            runTask(service().sync());
            return;
        }
        case 10: {
            // Ben lowers Anna's share to view-only: what she has not sent yet can never go.
            std::vector<std::string> shared;
            for (const auto& [ulid, e] : notesModel)
                if (e.shared && e.canEdit) shared.push_back(ulid);
            if (shared.empty()) break;
            const auto& ulid = shared[rng() % shared.size()];
            server.shareNote(ulid, kAnna, "read");
            notesModel[ulid].canEdit = false;
            notesModel[ulid].title = serverTitle(ulid);
            log("Ben makes note " + ulid + " view-only");
            return;
        }
        case 5: {
            notes::TaskListRepository lists(*db);
            notes::TaskRepository tasks(*db);
            if (list.empty()) list = runTask(lists.create("Anna", kAnna, "Home"));
            const auto ulid = runTask(tasks.create("Anna", kAnna, list, title));
            tasksModel[ulid] = {title};
            log("create task " + ulid + " " + title);
            return;
        }
        case 6: {
            if (tasksModel.empty()) break;
            auto it = tasksModel.begin();
            std::advance(it, rng() % tasksModel.size());
            notes::TaskRepository tasks(*db);
            notes::TaskEdit edit;
            edit.title = title;
            edit.reminderAt = notes::DateTime::utc(notes::currentTime() + std::chrono::hours(1 + rng() % 48));
            runTask(tasks.update(it->first, edit));
            it->second.title = title;
            log("edit task with a reminder " + it->first + " " + title);
            return;
        }
        default: break;
        }
        pass(rng);
    }

    // Every change is on the server or still counted as unsynced; nothing trashed is back.
    void checkKept(bool converged) {
        const auto count = runTask(db->executor().read([](SQLite::Database& c) { return notes::statements::dirtyCount(c); }));
        if (converged) EXPECT_EQ(count, 0) << "changes left pending after a clean pass";
        for (const auto& [ulid, e] : notesModel) {
            const auto local = runTask(db->noteByUlid(ulid));
            const auto remote = server.note(ulid);
            const bool remoteTrashed = remote && remote->contains("deleted_at") && !(*remote)["deleted_at"].is_null();
            if (e.shared) {
                if (!converged) continue;
                ASSERT_TRUE(local) << "shared note " << ulid << " is gone";
                EXPECT_FALSE(local->deletedAt) << "shared note " << ulid << " stays trashed";
                EXPECT_EQ(local->title, e.title) << "shared note " << ulid << " did not converge";
                EXPECT_EQ(serverTitle(ulid), e.title) << "shared note " << ulid;
                continue;
            }
            if (e.trashed) {
                EXPECT_TRUE(!local || (local->deletedAt && local->dirty))
                    << "trashed note " << ulid << " is back";
                if (converged) EXPECT_TRUE(!remote || remoteTrashed) << "trashed note " << ulid << " is live on the server";
                continue;
            }
            ASSERT_TRUE(local) << "note " << ulid << " is gone";
            const bool onServer = remote && !remoteTrashed && remote->value("title", Json()).is_string() &&
                                  (*remote)["title"] == e.title;
            const bool pending = local->dirty && local->title == e.title;
            EXPECT_TRUE(onServer || pending) << "note " << ulid << " lost \"" << e.title << "\"";
            if (converged) EXPECT_EQ(local->title, e.title) << "note " << ulid << " did not converge";
        }
        for (const auto& [ulid, e] : tasksModel) {
            const auto local = runTask(db->taskByUlid(ulid));
            ASSERT_TRUE(local) << "task " << ulid << " is gone";
            const auto remote = server.task(ulid);
            const bool onServer = remote && remote->value("title", Json()) == e.title;
            EXPECT_TRUE(onServer || (local->dirty && local->title == e.title)) << "task " << ulid << " lost \"" << e.title << "\"";
            if (converged) {
                EXPECT_EQ(local->title, e.title);
                EXPECT_TRUE(onServer);
            }
        }
    }

    void runSeed(std::uint64_t seed) {
        reset();
        std::mt19937_64 rng(seed);
        for (int n = 0; n < 14 && !HasFailure(); ++n) {
            step(rng, n);
            checkKept(false);
        }
        if (!HasFailure()) {
            log("clean pass");
            runTask(service().sync());
            checkKept(true);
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
    const auto count = envNumber("ZAVRIK_SYNC_SEEDS", 40);
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        runSeed(seed);
        if (HasFailure()) return;
    }
    std::cout << "notes sync interleavings: " << count << " seeds from " << first << std::endl;
}

}  // namespace
}  // namespace notestest
