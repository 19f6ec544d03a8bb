#pragma once
// Server addresses of the notes app; the values are build settings.

#include <string>

namespace notes {

struct Env {
    // The notes server's address.
    std::string notesUrl;
    // The identity site's base address.
    std::string identityUrl;

    // The identity site's account page.
    std::string accountUrl() const;
};

}  // namespace notes
