// The blocking service's reply readers over any JSON: a value of the wrong type is a
// FormatError, nothing else escapes.
#include "fuzz_support.h"
#include "hub/focus/focus_protocol.h"

namespace {
template <class F>
void read(F&& reader) {
    try {
        reader();
    } catch (const focus::FormatError&) {
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = fuzz::json(data, size);
    if (json.is_discarded()) return 0;
    read([&] { focus::reply::status(json); });
    read([&] { focus::reply::account(json); });
    read([&] { focus::reply::blocklists(json); });
    read([&] { focus::reply::schedules(json); });
    read([&] { focus::reply::history(json); });
    read([&] { focus::reply::topBlocked(json); });
    read([&] { focus::reply::presets(json); });
    return 0;
}
