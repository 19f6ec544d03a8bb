// Radar's model readers over any JSON: a value of the wrong type is a FormatError,
// nothing else escapes.
#include "fuzz_support.h"
#include "radar/data/models.h"

namespace {
// Runs one reader and drops only radar::FormatError, the refusal a reader may give. An exception
// of another type passes through and leaves the fuzz target uncaught, which ends the run as a
// finding.
template <class F>
void read(F&& reader) {
    try {
        reader();
    } catch (const radar::FormatError&) {
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = fuzz::json(data, size);
    if (json.is_discarded()) return 0;
    // Each reader has its own call to read, so a FormatError from one does not keep the later ones
    // from seeing the same document. The returned models are dropped; only how a reader ends
    // matters here.
    read([&] { radar::AffectedAsset::fromJson(json); });
    read([&] { radar::Item::fromJson(json); });
    read([&] { radar::FeedCounts::fromJson(json); });
    read([&] { radar::FeedPage::fromJson(json); });
    read([&] { radar::AiSummary::fromJson(json); });
    read([&] { radar::NewsLink::fromJson(json); });
    read([&] { radar::SourceLink::fromJson(json); });
    read([&] { radar::ItemDetail::fromJson(json); });
    read([&] { radar::DigestSection::fromJson(json); });
    read([&] { radar::Digest::fromJson(json); });
    read([&] { radar::MarkAllPreview::fromJson(json); });
    read([&] { radar::MarkAllResult::fromJson(json); });
    read([&] { radar::SourceHealth::fromJson(json); });
    read([&] { radar::RadarSettings::fromJson(json); });
    return 0;
}
