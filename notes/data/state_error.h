#pragma once
// A change asked of a row that is not there (or of the wrong state). Its message is the
// text the caller may show or log, such as "Unknown note: " and the ULID.

#include <stdexcept>

namespace notes {

class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace notes
