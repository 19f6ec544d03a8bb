// The servers' error answers: any body reads, as a text or as JSON.
#include "fuzz_support.h"
#include "platform/http/error_body.h"
#include "platform/json/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::http::Response response;
    response.status = 422;
    response.body = fuzz::text(data, size);
    const auto read = platform::http::readErrorBody(response);
    if (read.message) fuzz::require(!read.message->empty());
    static const std::string fallback = "fallback";
    (void)platform::http::firstError(read.errors, fallback);
    // The same body handed over as JSON reads the same.
    response.json = platform::json::readOrdered(response.body);
    if (!response.json->is_discarded()) {
        const auto again = platform::http::readErrorBody(response);
        fuzz::require(again.message == read.message && again.error == read.error && again.errors == read.errors);
    }
    return 0;
}
