#pragma once
// The reading and writing rules that the ledger sync, the shared-group sync and the split
// and shared repositories share: money, times, days, references and answer bodies.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/request.h"
#include "platform/http/response.h"
#include "platform/sql/date_time.h"
#include "platform/sql/table_of.h"

namespace budget::wire {

using Json = platform::http::Json;
using platform::sql::DateTime;

// A server object that breaks the reading rules; the sync or call stops with it.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A number in major units, or numeric text, as rounded minor units (halves away from
// zero); null gives 0. Anything else (unreadable text, not-a-number, infinity, an amount
// past kMaxAmountMinor, another JSON type) is a FormatError: that row's error.
std::int64_t minor(const Json& value);
// Minor units as major text with two decimals: 1250 → "12.50", -500 → "-5.00".
std::string major(std::int64_t minor);
// An ISO-8601 text in local time; anything else gives the current local time.
DateTime when(const Json& value);
// A non-empty text, or an object whose "ulid" is text, in canonical form; else none.
std::optional<std::string> ulidOrNull(const Json& value);
// The answer's "data" when it is an object, else the body itself; an empty object when
// the body is not a JSON object.
Json data(const platform::http::Response& answer);
// The answer's body as the client read it; none when it is not JSON or the client's
// reader refused it.
std::optional<Json> body(const platform::http::Response& answer);
// The local midnight of a "yyyy-MM-dd" text split on "-" into three numbers: its first
// ten characters (a full timestamp is accepted), or the whole text when `firstTen` is
// false. Throws FormatError for anything else.
DateTime day(const Json& value, std::string_view what, bool firstTen = true);
// "yyyy-MM-dd" of a stored day.
std::string dayText(const DateTime& day);
// A canonical ulid: 26 characters of the Crockford alphabet.
bool isUlid(std::string_view canonical);

// Whether a failure in applying one pulled row is the row's own (a FormatError, a value
// the tables refuse): the row is skipped. Anything else (a full disk, a broken file) is the
// database's and stops the pass.
bool isRowError(const std::exception& error);

// Member of an object, null treated as absent; a value of another JSON type is a
// FormatError naming the key.
std::optional<std::string> text(const Json& object, const char* key);
std::optional<bool> boolean(const Json& object, const char* key);
std::optional<double> number(const Json& object, const char* key);
// Text form of any value: a text as it is, other values as JSON.
std::string textForm(const Json& value);

// One piece of a request path: a string literal of the code ("/transactions") is kept as
// it is; any other text is an id and always goes through segment(), so an id that begins
// with "/" cannot pass for a literal.
class PathPiece {
public:
    template <std::size_t N>
    PathPiece(const char (&literal)[N]) : _text(literal, N - 1), _literal(true) {}
    PathPiece(const std::string& id) : _text(id), _literal(false) {}

    std::string text() const;

private:
    std::string_view _text;
    bool _literal;
};

// "/a/b/c" from literal pieces and ids.
std::string path(std::initializer_list<PathPiece> pieces);

// A row as a write source that writes every column, nulls included: an applied server
// row replaces the stored one whole.
template <class R>
platform::sql::CompanionOf<R> wholeRow(const platform::sql::TableOf<R>& table, const R& row) {
    return table.allColumns(row);
}

}  // namespace budget::wire
