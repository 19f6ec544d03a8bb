// The ISO-8601 scanner under every combination of its looser forms.
#include "fuzz_support.h"
#include "platform/time/iso8601.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = fuzz::text(data, size);
    for (int mask = 0; mask < 8; ++mask) {
        platform::time::IsoForms forms{(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
        const auto parsed = platform::time::parseIsoDateTime(input, forms);
        if (!parsed) continue;
        const auto instant = parsed->instant();
        fuzz::require(instant.has_value() == (parsed->zone != platform::time::Zone::none));
        // An offset is within a day.
        fuzz::require(std::chrono::abs(parsed->offset) < std::chrono::hours(24));
    }
    return 0;
}
