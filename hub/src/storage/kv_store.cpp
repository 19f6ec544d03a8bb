/*
 * Keeps a small string-keyed map of settings in memory and rewrites it whole as one JSON object
 * after a change. Opening takes one of two paths: a usable or missing file gives a plain store,
 * anything else gives an empty one with a name recorded for the damaged file. That recorded name
 * is what links opening to the first flush, which moves the old file there, thins out older copies
 * and only then writes. Both changing methods alter the map first and end in the same flush, so a
 * failure there leaves memory ahead of the disk.
 */
#include "hub/src/storage/kv_store.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <QtCore/QLoggingCategory>
#include <date/date.h>

#include "platform/files/atomic_file.h"
#include "platform/json/json_reader.h"

namespace hub {

namespace fs = std::filesystem;

namespace {
Q_LOGGING_CATEGORY(lcSettings, "zavrik.settings")

constexpr const char* kDamagedInfix = ".damaged-";

// "settings.json.damaged-20261214T131500123Z": sorts by time, never taken twice.
fs::path damagedName(const fs::path& file) {
    // Whole milliseconds make "%S" print three decimals, so 13:15:00.123 gives "131500.123" and,
    // with the dot dropped, "131500123". The fixed width is what lets the names sort by time.
    const auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    std::string stamp = date::format("%Y%m%dT%H%M%S", now);
    stamp.erase(std::remove(stamp.begin(), stamp.end(), '.'), stamp.end());
    fs::path candidate = file;
    candidate += kDamagedInfix + stamp + "Z";
    std::error_code ignored;
    // A second copy within the same millisecond ends in "Z-2", the next in "Z-3". The entry itself
    // is looked at, not its target, so a dangling link also counts as taken.
    for (int n = 2; fs::exists(fs::symlink_status(candidate, ignored)); ++n) {
        candidate = file;
        candidate += kDamagedInfix + stamp + "Z-" + std::to_string(n);
    }
    return candidate;
}

// Only the newest few damaged copies stay.
void pruneDamaged(const fs::path& file) {
    const std::string prefix = file.filename().string() + kDamagedInfix;
    std::vector<fs::path> copies;
    std::error_code error;
    // A bare file name has an empty parent path, which cannot be listed, so the current directory
    // stands in for it.
    for (fs::directory_iterator it(file.parent_path().empty() ? fs::path(".") : file.parent_path(), error), end;
         !error && it != end; it.increment(error)) {
        if (it->path().filename().string().rfind(prefix, 0) == 0) copies.push_back(it->path());
    }
    if (copies.size() <= KvStore::kDamagedCopiesKept) return;
    std::sort(copies.begin(), copies.end());
    // With five copies and three kept, i takes 0 and 1, the two oldest. A copy that cannot be
    // deleted is passed over, as tidying up must not stop the write that follows.
    for (std::size_t i = 0; i + KvStore::kDamagedCopiesKept < copies.size(); ++i) {
        std::error_code ignored;
        fs::remove(copies[i], ignored);
    }
}

}  // namespace

KvStore::KvStore(fs::path path) : _file(std::move(path)), _values(nlohmann::ordered_json::object()) {}

KvStore KvStore::open(fs::path path) {
    KvStore store(std::move(path));
    std::string reason;
    try {
        std::error_code sizeError;
        const auto size = fs::file_size(store._file, sizeError);
        // A failed size query, as for a missing file, decides nothing here: the read in the next
        // branch does.
        if (!sizeError && size > kMaxFileBytes) {
            reason = "is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        } else if (auto text = platform::files::readIfExists(store._file)) {
            auto parsed = platform::json::readOrdered(*text);
            if (parsed.is_object()) {
                store._values = std::move(parsed);
            } else {
                reason = parsed.is_discarded() ? "is not readable JSON" : "is not a JSON object";
            }
        }
    } catch (const std::exception&) {
        reason = "cannot be read";
    }
    if (!reason.empty()) {
        // Kept beside it before the first write replaces it: the theme cache, the currency
        // and the rest may still be recovered by hand.
        store._damagedCopy = damagedName(store._file);
        qCWarning(lcSettings, "settings file %s %s: starting empty; it is kept as %s",
                  store._file.filename().string().c_str(), reason.c_str(),
                  store._damagedCopy->filename().string().c_str());
    }
    return store;
}

std::optional<std::string> KvStore::getString(const std::string& key) const {
    const auto it = _values.find(key);
    if (it == _values.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

void KvStore::set(const std::string& key, std::optional<std::string> value) {
    if (value) {
        // Text that cannot be encoded is refused before it reaches the map, so it cannot
        // block every later write; so is a value that would make the file too large to
        // be read back.
        const std::size_t added = nlohmann::ordered_json(key).dump().size() + nlohmann::ordered_json(*value).dump().size();
        // The new entry alone is tested first, which spares serialising the whole map for a value
        // that cannot fit anyway.
        if (added > kMaxFileBytes || _values.dump().size() + added > kMaxFileBytes) {
            throw std::length_error("the setting " + key + " would make the settings file too large");
        }
        _values[key] = std::move(*value);
    } else {
        _values.erase(key);
    }
    _flush();
}

void KvStore::removeWhere(const std::function<bool(const std::string& key)>& test) {
    // The keys are gathered first because erasing from the map while walking it would invalidate
    // the iteration.
    std::vector<std::string> doomed;
    for (const auto& [key, value] : _values.items()) {
        if (test(key)) doomed.push_back(key);
    }
    for (const auto& key : doomed) _values.erase(key);
    _flush();
}

void KvStore::_flush() {
    if (_damagedCopy) {
        std::error_code error;
        fs::rename(_file, *_damagedCopy, error);
        // Gone meanwhile is fine; a file that cannot be moved aside is not overwritten.
        if (error && fs::exists(fs::symlink_status(_file, error))) {
            // The recorded name survives this throw, so the next flush tries the move again, and
            // nothing is written until it succeeds or the old file is gone.
            throw fs::filesystem_error("Could not keep the damaged settings file", _file, *_damagedCopy, error);
        }
        _damagedCopy.reset();
        pruneDamaged(_file);
    }
    platform::files::writeAtomically(_file, _values.dump());
}

}  // namespace hub
