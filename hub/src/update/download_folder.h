#pragma once
// The folder the updater downloads into. Anything placed there is later started as a
// program, so the folder must be this user's alone: the system temp folder is shared by
// every user on Linux, where another user could create the folder first or plant links.

#include <filesystem>
#include <stdexcept>

namespace hub {

class UnsafeFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The updater's folder under the system temp folder; on Linux it carries the user id, so
// each user has a name of their own.
std::filesystem::path defaultUpdateDir();

// Creates `folder` with its missing parents, the folder itself open to this user only,
// and checks it: a real folder (not a link), owned by this user; an own folder that is
// open to others is closed to them. Throws UnsafeFolderError otherwise.
void ensurePrivateFolder(const std::filesystem::path& folder);

// Creates an empty file for this user only, failing when anything exists at `file`, a
// link included (nothing is written through a planted link).
void createExclusive(const std::filesystem::path& file);

}  // namespace hub
