#pragma once
// Shared pieces of the notes screen-model tests: a signed-in embedded scope over an
// in-memory database and the fake notes server, a connectivity switch, a recording link
// opener, the notices and the router, and short autosave delays.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "notes/data/auth/auth_notifier.h"
#include "notes/data/note_repository.h"
#include "notes/features/notices.h"
#include "notes/features/router.h"
#include "notes/scope.h"
#include "notes_sync_support.h"
#include "platform/connectivity/connectivity.h"
#include "platform/prefs/prefs.h"
#include "testkit/temp_dir.h"

namespace notestest {

// An embedded scope's inputs over the fixture's database, session and server. Passes start
// only when a test asks for one.
inline notes::Scope::Inputs embeddedScopeInputs(NotesServerFixture& f, platform::prefs::Prefs& prefs,
                                                std::shared_ptr<platform::connectivity::Connectivity> net) {
    notes::Scope::Inputs in;
    in.embedConfig = notes::EmbedConfig{"notes.", [] {}, std::chrono::seconds(60)};
    in.preferences = &prefs;
    in.database = f.db;
    in.tokenStore = f.tokens;
    in.apiClientFactory = [&f] { return f.api; };
    in.connectivity = std::move(net);
    in.syncDebounce = std::chrono::hours(1);
    return in;
}

struct ScreensFixture : NotesServerFixture {
    testkit::TempDir dir;
    platform::prefs::Prefs prefs{dir.file("prefs.json")};
    std::shared_ptr<platform::connectivity::FakeConnectivity> net =
        std::make_shared<platform::connectivity::FakeConnectivity>(true);
    std::vector<std::string> opened;
    bool openerAnswer = true;
    std::unique_ptr<notes::Scope> scope;
    notes::Notices notices;
    notes::Router router{true, nullptr};

    ScreensFixture() {
        notes::Scope::Inputs in = embeddedScopeInputs(*this, prefs, net);
        in.linkOpener = [this](std::string uri) -> QCoro::Task<bool> {
            opened.push_back(uri);
            co_return openerAnswer;
        };
        scope = std::make_unique<notes::Scope>(std::move(in));
        runTask(scope->auth().restore());
    }

    notes::NoteRepository& repo() { return scope->noteRepository(); }

    std::string addNote(std::string title, std::string text = {}, bool pinned = false, bool archived = false) {
        notes::NewNote n;
        n.title = std::move(title);
        n.body.text = std::move(text);
        n.pinned = pinned;
        const std::string ulid = runTask(repo().create("Anna", kAnna, std::move(n)));
        if (archived) runTask(repo().setArchived(ulid, true));
        return ulid;
    }

    int noteCount() {
        return std::stoi(storedText(*db, "SELECT count(*) FROM notes WHERE ?1 = ?1", "x"));
    }
};

}  // namespace notestest
