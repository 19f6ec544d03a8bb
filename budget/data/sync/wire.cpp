/*
 * Reads server JSON into ledger values and writes ledger values back as request text, keeping no
 * state between calls. Most readers throw FormatError on a value they cannot take, while when()
 * and ulidOrNull() fall back to a substitute. isRowError() is the other half of that contract: it
 * sorts a caught exception into one row's problem or a failure that must stop the pass. dayText()
 * reverses day(), since both work on local wall time.
 */
#include "budget/data/sync/wire.h"

#include <charconv>

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include "budget/core/ulid.h"
#include "budget/domain/split_allocation.h"
#include "budget/data/local/app_database.h"
#include "platform/http/segment.h"
#include "platform/json/json_reader.h"
#include "platform/sql/errors.h"
#include "platform/text/ulid_text.h"

namespace budget::wire {

// Numbers and numeric texts meet in one double, so 12.5 and "12.5" take the same rounding and
// range check and both give 1250. `out` stays empty when nothing was parsed or when majorToMinor
// refused the value, so one test below covers both.
std::int64_t minor(const Json& value) {
    if (value.is_null()) return 0;
    std::optional<double> number;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        number = parseNumber(trimText(value.get<std::string>()));
    }
    // Stored as anything else, the row would show a different amount than the server has.
    const auto out = number ? majorToMinor(*number) : std::nullopt;
    if (!out) {
        const std::string shown = value.is_string() ? value.get_ref<const std::string&>().substr(0, 40)
                                  : value.is_number() ? value.dump()
                                                      : std::string(value.type_name());
        throw FormatError("an amount that is not a number within range: " + shown);
    }
    return *out;
}

std::string major(std::int64_t minor) { return minorAsDecimal(minor); }

// Never a FormatError, unlike day(): an unreadable time does not cost the row. Two reads of the
// same bad value can therefore give different instants.
DateTime when(const Json& value) {
    if (value.is_string()) {
        if (const auto parsed = platform::sql::parseIso8601(value.get<std::string>())) return parsed->toLocal();
    }
    return localNow();
}

std::optional<std::string> ulidOrNull(const Json& value) {
    if (value.is_string()) {
        const auto text = canonicalUlid(value.get<std::string>());
        if (!text.empty()) return text;
        return std::nullopt;
    }
    if (value.is_object()) {
        const auto it = value.find("ulid");
        if (it != value.end() && it->is_string()) return canonicalUlid(it->get<std::string>());
    }
    return std::nullopt;
}

std::optional<Json> body(const platform::http::Response& answer) {
    // Only the client's bounded reader reads a body: one it refused is no JSON.
    return answer.json;
}

// Only an object is unwrapped: {"data":{"a":1}} gives {"a":1}, but {"data":[1]} comes back whole,
// with its "data" key still in place.
Json data(const platform::http::Response& answer) {
    const auto parsed = body(answer);
    if (!parsed || !parsed->is_object()) return Json::object();
    const auto it = parsed->find("data");
    if (it != parsed->end() && it->is_object()) return *it;
    return *parsed;
}

namespace {
// The whole text must be consumed, so "5T1" gives none, as does a number too large for int.
// from_chars accepts a leading minus, which day() has to rule out itself.
std::optional<int> digits(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int out = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return out;
}
}  // namespace

// With `firstTen`, "2024-03-05T23:30:00Z" is cut to "2024-03-05" and its dashes at 4 and 7 give
// 2024, 3 and 5. The time and zone are dropped unread, so the day never shifts. Without it,
// "2024-3-5" passes too, as the parts need no leading zeros.
DateTime day(const Json& value, std::string_view what, bool firstTen) {
    if (!value.is_string()) throw FormatError(std::string(what) + ": occurred_on is not a text");
    const std::string text = value.get<std::string>();
    if (firstTen && text.size() < 10) throw FormatError(std::string(what) + ": occurred_on is not a day: " + text);
    const std::string_view head(text.data(), firstTen ? 10 : text.size());
    const auto first = head.find('-');
    // A missing first dash is passed on as npos, because npos + 1 wraps to 0 and would restart the
    // search at the beginning.
    const auto second = first == std::string_view::npos ? first : head.find('-', first + 1);
    if (second == std::string_view::npos) throw FormatError(std::string(what) + ": occurred_on is not a day: " + text);
    const auto y = digits(head.substr(0, first));
    const auto m = digits(head.substr(first + 1, second - first - 1));
    const auto d = digits(head.substr(second + 1));
    // A third dash, as in "2024-03--5", would otherwise reach digits() as part of the day and be
    // read as a minus sign.
    if (head.find('-', second + 1) != std::string_view::npos) {
        throw FormatError(std::string(what) + ": occurred_on is not a day: " + text);
    }
    // Built before the parts are tested, hence value_or(0). ok() refuses dates the calendar lacks,
    // such as 2023-02-29.
    const date::year_month_day ymd{date::year{y.value_or(0)}, date::month{static_cast<unsigned>(m.value_or(0))},
                                   date::day{static_cast<unsigned>(d.value_or(0))}};
    if (!y || !m || !d || !ymd.ok()) throw FormatError(std::string(what) + ": occurred_on is not a day: " + text);
    return DateTime::fromLocalTime(platform::sql::LocalMicros{date::local_days{ymd}});
}

// Floor, not truncation, matters before 1970: 1969-12-31 18:00 is six hours below zero and must
// fall to that day, not round up to 1970-01-01.
std::string dayText(const DateTime& day) {
    const auto ymd = date::year_month_day{date::floor<date::days>(day.wallTime())};
    return date::format("%Y-%m-%d", ymd);
}

bool isUlid(std::string_view canonical) { return platform::text::isCanonicalUlid(canonical); }

namespace {
// Folds a missing key and a JSON null into nullptr, so the typed readers below need a single test.
// The pointer leads into `object` and is valid only as long as that is.
const Json* member(const Json& object, const char* key) {
    const Json* value = platform::json::member(object, key);
    return value && !value->is_null() ? value : nullptr;
}
}  // namespace

std::optional<std::string> text(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw FormatError(std::string("\"") + key + "\" is not a text");
    return value->get<std::string>();
}

std::optional<bool> boolean(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) throw FormatError(std::string("\"") + key + "\" is not a boolean");
    return value->get<bool>();
}

std::optional<double> number(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_number()) throw FormatError(std::string("\"") + key + "\" is not a number");
    return value->get<double>();
}

bool isRowError(const std::exception& error) {
    if (dynamic_cast<const FormatError*>(&error) || dynamic_cast<const platform::sql::ValidationError*>(&error)) {
        return true;
    }
    if (const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&error)) {
        // SQLite's extended codes hold the primary code in the low byte: SQLITE_CONSTRAINT_UNIQUE,
        // 2067, masks to 19, SQLITE_CONSTRAINT.
        const int code = sqlite->getErrorCode() & 0xff;
        return code == SQLITE_CONSTRAINT || code == SQLITE_MISMATCH || code == SQLITE_TOOBIG || code == SQLITE_RANGE;
    }
    return false;
}

// dump() would put quotes and escapes around a text, so texts bypass it.
std::string textForm(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// A literal brings its own slash and an id is given one here. `_text` is only a view, so a piece
// must not outlive the id it was made from.
std::string PathPiece::text() const {
    return _literal ? std::string(_text) : "/" + platform::http::segment(_text);
}

std::string path(std::initializer_list<PathPiece> pieces) {
    std::string out;
    for (const auto& piece : pieces) out += piece.text();
    return out;
}

}  // namespace budget::wire
