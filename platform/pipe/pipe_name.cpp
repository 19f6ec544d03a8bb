/*
 * Validates and converts pipe names without keeping any state. localPipeName strips the local
 * prefix and accepts only a single plain component after it; utf16FromUtf8 is a strict decoder
 * that gives up at the first malformed sequence. Both answer nullopt instead of a partial result.
 */
#include "platform/pipe/pipe_name.h"

#include <cstdint>

namespace platform::pipe {

namespace {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> localPipeName(std::string_view path) {
    // Windows treats the "pipe" part without regard to case.
    constexpr std::string_view prefix = "\\\\.\\pipe\\";
    // The `<=` also turns away the bare prefix, so the name taken below has at least one
    // character.
    if (path.size() <= prefix.size() || !equalsIgnoringAsciiCase(path.substr(0, prefix.size()), prefix))
        return std::nullopt;
    const std::string_view name = path.substr(prefix.size());
    if (name == "." || name == "..") return std::nullopt;
    // The explicit length of 3 keeps the NUL in the search set; built from the literal alone, the
    // view would end before it.
    if (name.find_first_of(std::string_view("\\/\0", 3)) != std::string_view::npos) return std::nullopt;
    return std::string(name);
}

std::optional<std::u16string> utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::uint32_t code = 0;
        std::size_t length = 0;
        // The smallest code point that needs a sequence of this length. The bytes C0 80 decode to
        // 0, which is below 0x80, so they are refused as overlong.
        std::uint32_t least = 0;
        if (lead < 0x80) {
            code = lead, length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F, length = 2, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F, length = 3, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07, length = 4, least = 0x10000;
        } else {
            return std::nullopt;
        }
        // A sequence cut off by the end of the text is refused here, before the loop below would
        // read past it.
        if (i + length > text.size()) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return std::nullopt;
        // UTF-16 needs a surrogate pair here. U+1F600 minus 0x10000 is 0xF600; its upper ten bits
        // (0x3D) give D83D and its lower ten (0x200) give DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

}  // namespace platform::pipe
