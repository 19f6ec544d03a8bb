/*
 * Supplies the build's server origins and derives the account page address, dropping trailing
 * slashes so that the path joins with a single one.
 */
#include "notes/core/env.h"

#if !defined(ZAVRIK_NOTES_URL) || !defined(ZAVRIK_IDENTITY_URL)
#error "the server origins must be defined by the build"
#endif

namespace notes {

std::string builtInNotesUrl() { return ZAVRIK_NOTES_URL; }

std::string builtInIdentityUrl() { return ZAVRIK_IDENTITY_URL; }

std::string Env::accountUrl() const {
    std::string base = identityUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/account";
}

}  // namespace notes
