#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <SQLiteCpp/Database.h>

#include "testkit/file_bytes.h"

namespace testkit {

// Makes `file` a database that holds rows, then writes noise (from `seed`) over pages in its
// middle: SQLite still opens it, and the damage shows only once those pages are read.
// Answers the bytes left on disk.
inline std::string damageInside(const std::filesystem::path& file, std::uint32_t seed = 7) {
    std::filesystem::create_directories(file.parent_path());
    {
        SQLite::Database c(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        c.exec("CREATE TABLE kept (ulid TEXT PRIMARY KEY, body TEXT NOT NULL)");
        c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
               "INSERT INTO kept SELECT 'K' || (100000 + i), replace(hex(zeroblob(75)), '0', 'a') FROM n");
    }
    std::string bytes = slurp(file);
    std::uint32_t noise = seed;
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 6000; ++i) {
        noise = noise * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(noise >> 24);
    }
    put(file, bytes);
    return bytes;
}

}  // namespace testkit
