#pragma once
// A data folder that refuses to grow past a byte budget, as a full disk does. While the
// object lives, SQLite's default file layer is a thin wrapper over the usual one: a write
// that would take the folder's files (database, journal, anything else in it) past the
// budget fails with SQLITE_FULL, as the operating system's "no space left" does; writes
// inside a file's present size, reads and files elsewhere pass through unchanged.
// Databases must be opened after it is made. One at a time per process.

#include <cstdint>
#include <limits>
#include <string>

namespace testkit {

class FullFolder {
public:
    static constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

    explicit FullFolder(std::string folder, std::uint64_t budget = unlimited);
    ~FullFolder();
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;

    // Bytes the folder's files take now.
    std::uint64_t used() const;
    void setBudget(std::uint64_t bytes);
    // No room left: any write that grows a file fails.
    void fill() { setBudget(used()); }
    // Space freed: writes pass again.
    void free() { setBudget(unlimited); }
    // Writes refused since the folder was made.
    int refusedWrites() const;
};

}  // namespace testkit
