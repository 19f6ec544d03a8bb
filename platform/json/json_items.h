#pragma once
// Reading a large answer of many rows without holding all of them: the bounded reader of
// json_reader.h, handing the items of one list over as they are read.

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform::json {

// Reads `text` as readOrdered() does, an object whose member `list` is an array, but hands
// each item of that array to `item` as soon as it is read and keeps none of them: a large
// answer of many rows never stands whole in memory. Answers the document with that member
// as an empty array; a discarded value when readOrdered() would refuse the text, when it is
// not an object, or when its `list` is missing, not an array or named twice. The refusal
// may come after some items were handed over: a caller undoes what it did with them.
// An exception thrown by `item` ends the reading and passes through.
nlohmann::ordered_json readOrderedItems(std::string_view text, std::string_view list,
                                        const std::function<void(nlohmann::ordered_json&&)>& item);

// The same, but an item that holds a text (a string or a key) past kMaxTextBytes is that
// item's fault, not the document's: it goes to `tooLong` instead of `item`, each such text
// read as null (a key as the empty key), so that its other members (its id) can still be
// read. Such a text is passed over unread and costs nothing. A text past the bound outside
// the list's items still makes the whole document unreadable.
nlohmann::ordered_json readOrderedItems(std::string_view text, std::string_view list,
                                        const std::function<void(nlohmann::ordered_json&&)>& item,
                                        const std::function<void(nlohmann::ordered_json&&)>& tooLong);

}  // namespace platform::json
