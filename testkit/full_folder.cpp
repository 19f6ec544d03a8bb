/*
 * Puts a thin file layer in front of SQLite's default one and refuses growth past a byte budget in
 * one folder. Constructing a FullFolder fills in the wrapper once per process, records the folder
 * and budget, and makes the wrapper the default. Files opened through it are marked as inside or
 * outside that folder; for marked ones, writes, truncates and size hints first ask roomFor, and
 * other calls are forwarded. The folder, budget and refusal count sit in one mutex-guarded Limit,
 * read afresh on each check, so setBudget also affects databases already open.
 */
#include "testkit/full_folder.h"

#include <filesystem>
#include <mutex>
#include <stdexcept>

#include <sqlite3.h>

namespace testkit {

namespace {

namespace fs = std::filesystem;

// What the wrapper checks, shared with SQLite's threads. The wrapper itself lives as long
// as the process: a connection opened through it may outlast the object.
struct Limit {
    std::mutex mutex;
    std::string folder;  // canonical, with a trailing separator; empty when none is limited
    std::uint64_t budget = FullFolder::unlimited;
    int refused = 0;
};

// Returns the shared object unlocked: callers take its mutex before they touch the other fields.
Limit& limit() {
    static Limit l;
    return l;
}

// Sums the sizes afresh from disk, subfolders included, so journals that come and go are counted.
// A folder that cannot be opened gives 0, and an error while iterating ends the walk with the sum
// so far.
std::uint64_t usedBy(const std::string& folder) {
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from `ec`, which the loop condition tests: a file that vanishes before its
        // size is read is skipped without ending the walk.
        std::error_code sizeError;
        if (!it->is_regular_file(sizeError)) continue;
        const auto size = it->file_size(sizeError);
        if (!sizeError) total += size;
    }
    return total;
}

// Whether `growth` more bytes fit; counts a refusal when not.
bool roomFor(sqlite3_int64 growth) {
    // Rewriting or shrinking passes even when the folder is already over budget, and costs neither
    // the lock nor a directory walk.
    if (growth <= 0) return true;
    Limit& l = limit();
    std::lock_guard lock(l.mutex);
    if (l.folder.empty() || l.budget == FullFolder::unlimited) return true;
    // With a budget of 10000 and 8192 bytes used, a growth of 1808 lands exactly on the budget and
    // passes, while 4096 would make 12288 and is refused.
    if (usedBy(l.folder) + static_cast<std::uint64_t>(growth) <= l.budget) return true;
    ++l.refused;
    return false;
}

// Set once by installWrapper; a non-null value also marks the wrapper as filled in.
sqlite3_vfs* base = nullptr;
sqlite3_vfs wrapper;

// SQLite allocates szOsFile bytes and hands them over as a sqlite3_file, so `self` must stay the
// first member for the casts to File to hold.
struct File {
    sqlite3_file self;
    sqlite3_file* real;  // the usual layer's file, right after this header
    // Decided once at open and kept until the file closes.
    bool limited;
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
const sqlite3_io_methods& io(sqlite3_file* f) { return *real(f)->pMethods; }

// How much a write ending at `end` grows the file.
sqlite3_int64 growthTo(sqlite3_file* f, sqlite3_int64 end) {
    // An unknown size counts as no growth, so the call goes on to the usual layer. For a file of
    // 4096 bytes, a write ending at 8192 gives 4096, and one ending at 2048 gives -2048, which
    // roomFor lets pass.
    sqlite3_int64 size = 0;
    if (io(f).xFileSize(real(f), &size) != SQLITE_OK) return 0;
    return end - size;
}

int fileClose(sqlite3_file* f) { return io(f).xClose(real(f)); }
int fileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return io(f).xRead(real(f), buffer, amount, offset);
}
int fileWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    // Asked before anything is written, so a refused write leaves the file as it was.
    if (reinterpret_cast<File*>(f)->limited && !roomFor(growthTo(f, offset + amount))) return SQLITE_FULL;
    return io(f).xWrite(real(f), buffer, amount, offset);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
    // A truncate normally shrinks, giving a negative growth; only one that extends the file can be
    // refused.
    if (reinterpret_cast<File*>(f)->limited && !roomFor(growthTo(f, size))) return SQLITE_FULL;
    return io(f).xTruncate(real(f), size);
}
int fileSync(sqlite3_file* f, int flags) { return io(f).xSync(real(f), flags); }
int fileSize(sqlite3_file* f, sqlite3_int64* size) { return io(f).xFileSize(real(f), size); }
int fileLock(sqlite3_file* f, int level) { return io(f).xLock(real(f), level); }
int fileUnlock(sqlite3_file* f, int level) { return io(f).xUnlock(real(f), level); }
int fileReserved(sqlite3_file* f, int* out) { return io(f).xCheckReservedLock(real(f), out); }
int fileControl(sqlite3_file* f, int op, void* arg) {
    // A size hint makes the file that large at once.
    if (op == SQLITE_FCNTL_SIZE_HINT && reinterpret_cast<File*>(f)->limited &&
        !roomFor(growthTo(f, *static_cast<sqlite3_int64*>(arg))))
        return SQLITE_FULL;
    return io(f).xFileControl(real(f), op, arg);
}
int fileSectorSize(sqlite3_file* f) { return io(f).xSectorSize(real(f)); }
int fileDevice(sqlite3_file* f) { return io(f).xDeviceCharacteristics(real(f)); }
int fileShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return io(f).xShmMap(real(f), page, size, extend, out);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags) { return io(f).xShmLock(real(f), offset, n, flags); }
void fileShmBarrier(sqlite3_file* f) { io(f).xShmBarrier(real(f)); }
int fileShmUnmap(sqlite3_file* f, int deleteFlag) { return io(f).xShmUnmap(real(f), deleteFlag); }
int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return io(f).xFetch(real(f), offset, amount, out);
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) { return io(f).xUnfetch(real(f), offset, p); }

// The entries are positional and must follow the order of sqlite3_io_methods. The leading 3 is the
// version, which tells SQLite that the shared-memory and fetch methods are there.
const sqlite3_io_methods fileMethods = {
    3,           fileClose,  fileRead,       fileWrite,    fileTruncate,   fileSync,
    fileSize,    fileLock,   fileUnlock,     fileReserved, fileControl,    fileSectorSize,
    fileDevice,  fileShmMap, fileShmLock,    fileShmBarrier, fileShmUnmap, fileFetch,
    fileUnfetch,
};

// A plain text prefix test at position 0. The folder's trailing separator matters: "/tmp/data/"
// matches "/tmp/data/a.db" but not "/tmp/data2/a.db".
bool inLimitedFolder(const char* name) {
    if (!name) return false;  // a temporary file, kept elsewhere
    Limit& l = limit();
    std::lock_guard lock(l.mutex);
    return !l.folder.empty() && std::string(name).rfind(l.folder, 0) == 0;
}

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    // One File past the start is the first byte after the header, where szOsFile has reserved room
    // for the usual layer's own file.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    // Cleared first so that a failed open can be told by a pointer still null. SQLite calls xClose
    // whenever pMethods is set, even after a failed open, so the outer file must mirror the inner
    // one.
    file->real->pMethods = nullptr;
    file->limited = inLimitedFolder(name);
    const int rc = base->xOpen(base, name, file->real, flags, outFlags);
    // The usual layer's methods are all of version 3 on this platform.
    f->pMethods = file->real->pMethods ? &fileMethods : nullptr;
    return rc;
}

// Everything else is the usual layer's, called with its own object.
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) { return base->xDelete(base, name, syncDir); }
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return base->xAccess(base, name, flags, out); }
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return base->xFullPathname(base, name, n, out); }
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return base->xDlOpen(base, name); }
void vfsDlError(sqlite3_vfs*, int n, char* out) { base->xDlError(base, n, out); }
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return base->xDlSym(base, handle, symbol); }
void vfsDlClose(sqlite3_vfs*, void* handle) { base->xDlClose(base, handle); }
int vfsRandomness(sqlite3_vfs*, int n, char* out) { return base->xRandomness(base, n, out); }
int vfsSleep(sqlite3_vfs*, int micros) { return base->xSleep(base, micros); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return base->xCurrentTime(base, out); }
int vfsGetLastError(sqlite3_vfs*, int n, char* out) { return base->xGetLastError(base, n, out); }
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return base->xCurrentTimeInt64(base, out); }
int vfsSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
    return base->xSetSystemCall(base, name, call);
}
sqlite3_syscall_ptr vfsGetSystemCall(sqlite3_vfs*, const char* name) { return base->xGetSystemCall(base, name); }
const char* vfsNextSystemCall(sqlite3_vfs*, const char* name) { return base->xNextSystemCall(base, name); }

void installWrapper() {
    // Looking up the default again while the wrapper holds that place would find the wrapper
    // itself, and its calls would then recurse without end.
    if (base) return;
    base = sqlite3_vfs_find(nullptr);
    if (!base || base->iVersion < 3) throw std::runtime_error("FullFolder: no usual SQLite file layer of version 3");
    // The copy carries over the version and path limit; the fields set below replace what must
    // differ.
    wrapper = *base;
    // Room for both parts of each open file: our header and the usual layer's structure behind it.
    wrapper.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
    wrapper.zName = "testkit-full-folder";
    wrapper.pAppData = nullptr;
    // SQLite links registered layers through this field, so the copied link is dropped before
    // registering.
    wrapper.pNext = nullptr;
    wrapper.xOpen = vfsOpen;
    wrapper.xDelete = vfsDelete;
    wrapper.xAccess = vfsAccess;
    wrapper.xFullPathname = vfsFullPathname;
    wrapper.xDlOpen = vfsDlOpen;
    wrapper.xDlError = vfsDlError;
    wrapper.xDlSym = vfsDlSym;
    wrapper.xDlClose = vfsDlClose;
    wrapper.xRandomness = vfsRandomness;
    wrapper.xSleep = vfsSleep;
    wrapper.xCurrentTime = vfsCurrentTime;
    wrapper.xGetLastError = vfsGetLastError;
    wrapper.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    wrapper.xSetSystemCall = vfsSetSystemCall;
    wrapper.xGetSystemCall = vfsGetSystemCall;
    wrapper.xNextSystemCall = vfsNextSystemCall;
}

}  // namespace

FullFolder::FullFolder(std::string folder, std::uint64_t budget) {
    installWrapper();
    {
        Limit& l = limit();
        std::lock_guard lock(l.mutex);
        // Thrown before any field changes, so the object already alive keeps its folder and
        // budget.
        if (!l.folder.empty()) throw std::logic_error("FullFolder: one at a time");
        // Throws when the folder does not exist. Resolving links here lets the prefix test match
        // the full paths SQLite passes to xOpen.
        l.folder = fs::canonical(folder).string() + "/";
        l.budget = budget;
        l.refused = 0;
    }
    // The 1 makes the wrapper the default. It comes after the limit is set, so the first database
    // opened through it is already checked.
    if (sqlite3_vfs_register(&wrapper, 1) != SQLITE_OK) throw std::runtime_error("FullFolder: could not register");
}

FullFolder::~FullFolder() {
    // Makes the usual layer the default again without unregistering the wrapper, which open
    // connections may still use. Once the folder is cleared below, roomFor lets their writes pass.
    sqlite3_vfs_register(base, 1);
    Limit& l = limit();
    std::lock_guard lock(l.mutex);
    l.folder.clear();
    l.budget = unlimited;
}

std::uint64_t FullFolder::used() const {
    Limit& l = limit();
    std::lock_guard lock(l.mutex);
    return usedBy(l.folder);
}

// A budget below the present use removes nothing; it only refuses further growth.
void FullFolder::setBudget(std::uint64_t bytes) {
    Limit& l = limit();
    std::lock_guard lock(l.mutex);
    l.budget = bytes;
}

// Refused truncates and size hints count too, since roomFor does the counting.
int FullFolder::refusedWrites() const {
    Limit& l = limit();
    std::lock_guard lock(l.mutex);
    return l.refused;
}

}  // namespace testkit
