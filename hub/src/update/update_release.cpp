/*
 * Turns one JSON entry of the update manifest into a checked release value, and orders version
 * strings. Parsing gives nothing as soon as the version, the address or the digest breaks a rule,
 * while an odd size or rollout does not refuse the entry. Comparison stands apart from parsing and
 * is more lenient, since it also takes strings that never went through the parser.
 */
#include "hub/src/update/update_release.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <vector>

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace hub {

namespace {

// The empty check matters because all_of is true for an empty range: without it "1..3" would count
// as a version.
bool allDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// Empty pieces are kept, so "1..3" gives "1", "" and "3", and empty text gives one empty piece.
std::vector<std::string> splitDots(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) return parts;
        start = dot + 1;
    }
}

bool isVersion(const std::string& text) {
    const auto parts = splitDots(text);
    return parts.size() == 3 && std::all_of(parts.begin(), parts.end(), allDigits);
}

bool isDigest(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A JSON integer as a signed 64-bit value; larger unsigned values saturate.
std::optional<std::int64_t> integer(const nlohmann::json& value) {
    // Asked first because is_number_integer is also true for unsigned numbers, which may lie
    // beyond the signed range.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

// A decimal integer with an optional sign; 0 when it does not parse.
std::int64_t versionPart(const std::string& text) {
    std::string_view digits = text;
    // from_chars accepts a minus sign but no plus, so a plus is dropped by hand.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The test of the end pointer refuses trailing text: "3-rc" counts as 0, not as 3.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return 0;
    return value;
}

}  // namespace

std::optional<UpdateRelease> UpdateRelease::tryParse(const nlohmann::json& json, const std::string& host) {
    if (!json.is_object()) return std::nullopt;

    const auto version = json.find("version");
    if (version == json.end() || !version->is_string() || !isVersion(version->get<std::string>())) {
        return std::nullopt;
    }

    const auto url = json.find("url");
    if (url == json.end() || !url->is_string()) return std::nullopt;
    const QUrl parsed(QString::fromStdString(url->get<std::string>()), QUrl::StrictMode);
    // QUrl hands the host back in lower case, so the expected host is lowered too before they are
    // compared.
    if (!parsed.isValid() || parsed.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        parsed.host().isEmpty() || parsed.host().toStdString() != lower(host)) {
        return std::nullopt;
    }

    const auto digest = json.find("sha256");
    if (digest == json.end() || !digest->is_string()) return std::nullopt;
    // Upper-case digests are accepted but stored in lower case, because the updater compares them
    // as text with lower-case output.
    const std::string sha256 = lower(digest->get<std::string>());
    if (!isDigest(sha256)) return std::nullopt;

    UpdateRelease release;
    release.version = version->get<std::string>();
    release.url = url->get<std::string>();
    release.sha256 = sha256;
    if (const auto size = json.find("size"); size != json.end()) release.size = integer(*size);
    if (const auto rollout = json.find("rollout"); rollout != json.end()) {
        // 150 becomes 100 and -5 becomes 0; a value that is no integer leaves the default of 100.
        if (const auto value = integer(*rollout)) release.rollout = static_cast<int>(std::clamp<std::int64_t>(*value, 0, 100));
    }
    return release;
}

int compareVersions(const std::string& a, const std::string& b) {
    const auto left = splitDots(a);
    const auto right = splitDots(b);
    for (std::size_t i = 0; i < 3; ++i) {
        // Parts compare as numbers: for "1.10.0" against "1.9.0" the second parts are 10 and 9, so
        // the answer is 1, where a text comparison would say the opposite.
        const std::int64_t x = i < left.size() ? versionPart(left[i]) : 0;
        const std::int64_t y = i < right.size() ? versionPart(right[i]) : 0;
        if (x != y) return x > y ? 1 : -1;
    }
    return 0;
}

}  // namespace hub
