// The theme document and the CSS colour reader it uses.
#include "fuzz_support.h"
#include "hub/src/theme/color.h"
#include "hub/src/theme/hub_tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = fuzz::text(data, size);
    if (const auto colour = hub::parseCssColor(std::string_view(input))) {
        // What it reads writes as a colour it reads back the same.
        fuzz::require(hub::parseCssColor(std::string_view(colour->hex())) == colour);
    }
    const auto json = fuzz::json(data, size);
    if (!json.is_discarded()) (void)hub::HubTokens::fromDocument(json);
    return 0;
}
