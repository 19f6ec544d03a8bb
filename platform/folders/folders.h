#pragma once
// Known per-user folders.

#include <filesystem>

namespace platform::folders {

// The per-user application-support folder: $XDG_DATA_HOME (an absolute path, else
// ~/.local/share) joined with the application's organisation and application names as
// the running QCoreApplication carries them. Not created here.
std::filesystem::path applicationSupport();

// The user's documents folder.
std::filesystem::path documents();

// The system temp folder.
std::filesystem::path temp();

}  // namespace platform::folders
