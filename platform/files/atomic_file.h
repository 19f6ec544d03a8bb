#pragma once
// Whole-file reads and replace-by-rename writes for the small JSON and blob files the
// workspace keeps (settings, preferences, vault, secure store).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::files {

// The file's bytes, or none when it does not exist. Throws std::filesystem::filesystem_error
// when it exists but cannot be read.
std::optional<std::string> readIfExists(const std::filesystem::path& file);

// Creates the file's folder with all missing parents, writes `bytes` to the same path with
// ".tmp" appended, flushes it to disk and renames it over `file`, so a reader sees either
// the old or the new contents. Throws std::filesystem::filesystem_error on any failure; the
// old file is then left as it was.
void writeAtomically(const std::filesystem::path& file, std::string_view bytes);

// `file` with ".tmp" appended.
std::filesystem::path tempSibling(const std::filesystem::path& file);

}  // namespace platform::files
