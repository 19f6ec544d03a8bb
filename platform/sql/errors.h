#pragma once
// Errors of the SQL layer. SQLite's own failures pass through as SQLite::Exception.

#include <stdexcept>
#include <string>
#include <vector>

namespace platform::sql {

// One column of a record that breaks the integrity check.
struct IntegrityFailure {
    enum class Reason { Missing, Null, TooShort, TooLong };

    std::string field;   // lower camel case, as the row record names it
    std::string column;  // the SQL name
    Reason reason;

    bool operator==(const IntegrityFailure&) const = default;
};

// A record refused before any SQL ran. The message lists field names and reasons only,
// never the values, so it is safe to log.
class ValidationError : public std::runtime_error {
public:
    ValidationError(std::string record, std::vector<IntegrityFailure> failures);

    const std::string& record() const { return _record; }
    const std::vector<IntegrityFailure>& failures() const { return _failures; }
    // Whether `field` (or its SQL column name) is among the failures.
    bool names(const std::string& field) const;

private:
    std::string _record;
    std::vector<IntegrityFailure> _failures;
};

// A stored value that cannot become a row: NULL in a NOT NULL column, or a date-time
// text that does not parse. The query that read it fails.
class MappingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A job's answer that can no longer reach its caller: the application ended before it was
// delivered, or the job came after its database closed (then it never ran). The awaiting
// task resumes with this on the thread that ends the delivery, so that it ends instead of
// waiting for ever; it must write nothing more.
class JobCancelled : public std::runtime_error {
public:
    JobCancelled() : std::runtime_error("the database's answer could not reach its caller") {}
};

}  // namespace platform::sql
