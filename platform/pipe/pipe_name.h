#pragma once
// Local pipe names. Only `\\.\pipe\NAME` on this PC is accepted: a server part would send
// the request (and the tokens in it) to another machine. Free of Qt.

#include <optional>
#include <string>
#include <string_view>

namespace platform::pipe {

// NAME of `\\.\pipe\NAME`, or none when the path is not a local pipe or NAME is not a single
// plain name (empty, ".", "..", or holding a slash, backslash or NUL).
std::optional<std::string> localPipeName(std::string_view path);

// UTF-16 code units of UTF-8 text, or none when the text is not valid UTF-8.
std::optional<std::u16string> utf16FromUtf8(std::string_view text);

}  // namespace platform::pipe
