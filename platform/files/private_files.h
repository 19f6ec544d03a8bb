#pragma once
// A person's data stays theirs on a shared machine: the data folder is closed to other
// users (0700) and so is every file in it (0600), databases and their journals included.
// On Windows the per-user folders are private already and these do nothing.

#include <filesystem>

namespace platform::files {

// Creates `dir` and each missing parent closed to other users (0700) whatever the umask;
// folders that exist already are left as they are. Throws std::filesystem::filesystem_error
// when a folder cannot be made.
void createPrivateFolders(const std::filesystem::path& dir);

// Creates `dir` with its missing parents (as createPrivateFolders), then closes it and everything below it to other
// users: folders 0700, files 0600. Links are left as they are and not followed. Throws
// std::filesystem::filesystem_error when the folder cannot be made or closed; a file that
// cannot be changed is passed over.
void makePrivateFolder(const std::filesystem::path& dir);

// Creates `file` empty and closed to other users (0600) when it does not exist yet, so
// that whatever fills it later (SQLite, with its journals copying the mode) starts private.
void createPrivateFile(const std::filesystem::path& file);

}  // namespace platform::files
