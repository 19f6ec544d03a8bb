#pragma once
// Server addresses of the notes app. Unless given, each is the origin this build was
// configured with (ZAVRIK_NOTES_URL, ZAVRIK_IDENTITY_URL), the same settings the workspace
// reads.

#include <string>

namespace notes {

// The build's notes server and identity site origins.
std::string builtInNotesUrl();
std::string builtInIdentityUrl();

struct Env {
    // The notes server's address.
    std::string notesUrl = builtInNotesUrl();
    // The identity site's base address.
    std::string identityUrl = builtInIdentityUrl();

    // The identity site's account page.
    std::string accountUrl() const;
};

}  // namespace notes
