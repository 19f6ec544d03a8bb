#pragma once

#include <chrono>
#include <memory>

#include "notes/scope.h"
#include "notes_sync_support.h"
#include "platform/prefs/prefs.h"

namespace notestest {

// The embedded app's scope over a fixture's database, session and server: its periodic sync
// timer is the one a test drives.
inline std::unique_ptr<notes::Scope> embeddedScope(NotesServerFixture& f, platform::prefs::Prefs& prefs) {
    notes::Scope::Inputs in;
    in.embedConfig = notes::EmbedConfig{"notes.", [] {}, std::chrono::seconds(60)};
    in.preferences = &prefs;
    in.database = f.db;
    in.tokenStore = f.tokens;
    in.apiClientFactory = [&f] { return f.api; };
    return std::make_unique<notes::Scope>(std::move(in));
}

}  // namespace notestest
