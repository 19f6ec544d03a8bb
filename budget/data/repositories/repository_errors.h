#pragma once
// Errors of the local repositories. Their messages are shown to the user unchanged.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace budget {

// An edit of a row that does not exist, for example "Unknown folio: 01J...".
class StateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A folio that live transactions still use cannot be deleted.
class FolioInUseException : public std::runtime_error {
public:
    explicit FolioInUseException(std::int64_t count)
        : std::runtime_error("This folio has " + std::to_string(count) + " " +
                             (count == 1 ? "transaction" : "transactions") + ", so it cannot be deleted."),
          count(count) {}

    std::int64_t count;
};

}  // namespace budget
