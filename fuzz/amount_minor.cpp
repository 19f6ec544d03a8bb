// Typed amounts: an answer is never negative (a tiny positive text may round to zero) and
// never past what an amount field holds.
#include "budget/core/formatting.h"
#include "budget/core/money_range.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto minor = budget::parseAmountMinor(fuzz::text(data, size));
    if (minor) fuzz::require(*minor >= 0 && *minor <= budget::kMaxAmountMinor);
    return 0;
}
