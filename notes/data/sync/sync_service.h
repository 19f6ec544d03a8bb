#pragma once
// One sync pass between the notes database and the notes server: push every local change,
// then pull what changed since the cursor less 300 s, a local change not yet pushed
// winning over the server's copy. Refused changes come back as lines a user can read.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "notes/data/tables.h"

namespace notes {

class AppDatabase;
class ApiClient;

struct SyncReport {
    // "<label>: <first error>", one per refused change, in push order.
    std::vector<std::string> rejected;
    DateTime finishedAt;
    // Rows the server holds that this device cannot show (a text longer than it keeps),
    // counted until a later pull brings them right.
    int unshown = 0;
};

// The pass was stopped because its owner went away or the user signed out.
struct SyncCancelled : std::runtime_error {
    SyncCancelled() : std::runtime_error("The sync was stopped.") {}
};

// An answer of the server that cannot be read as the collection it should be.
struct SyncFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SyncService {
public:
    using ReadCursor = std::function<QCoro::Task<std::optional<std::string>>()>;
    using WriteCursor = std::function<QCoro::Task<>(std::string)>;
    using MyUlid = std::function<std::string()>;
    // False once the pass must stop before its next request or write.
    using StillWanted = std::function<bool()>;
    // Now, as the holds on refused rows read it; empty: the system clock.
    using Clock = std::function<platform::sql::Micros()>;

    // How far behind the cursor a pull starts.
    static constexpr std::chrono::seconds kPullMargin{300};
    // Largest pulled answer read: 256 MiB is some 100,000 long notes in one answer, far
    // past a real account, while its parsed form still fits in memory.
    static constexpr std::uint64_t kPullMaxAnswerBytes = 256ull << 20;

    SyncService(std::shared_ptr<AppDatabase> database, std::shared_ptr<ApiClient> apiClient, ReadCursor readCursor,
                WriteCursor writeCursor, MyUlid myUlid, StillWanted stillWanted = {}, Clock clock = {});

    // Push, then pull. A refusal becomes a line of the report; any other failure ends the
    // pass (ApiException for the server, SyncCancelled, SyncFormatError), and the cursor
    // then stays where it was. A row only this device has that the server refused for lack
    // of rights is not sent again for a while, longer after each refusal, and is named in
    // every report meanwhile. `alsoWanted` is checked with the service's own predicate.
    QCoro::Task<SyncReport> sync(StillWanted alsoWanted = {});

    // The text of a pull cursor less the margin, as the "updated_since" value; none when
    // the cursor is missing or does not parse.
    static std::optional<std::string> sinceFromCursor(const std::optional<std::string>& cursor);

    // 26 characters of Crockford's base 32 in upper case.
    static bool isCanonicalUlid(const std::string& text);

    // What one pass works with (defined in the source file).
    struct Parts;

private:
    std::shared_ptr<Parts> _parts;
};

}  // namespace notes
