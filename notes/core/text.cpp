#include "notes/core/text.h"

#include <algorithm>

#include <QtCore/QChar>
#include <QtCore/QString>

namespace notes {

namespace {

// Decodes the code point that starts at `pos`; returns its byte length, or 0 when the
// bytes there are not valid UTF-8 (such bytes never count as white space).
std::size_t decodeAt(std::string_view s, std::size_t pos, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    std::size_t len = 0;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (pos + len > s.size()) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    return len;
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool spaceAt(std::string_view s, std::size_t pos, std::size_t& len) {
    char32_t cp = 0;
    len = decodeAt(s, pos, cp);
    return len != 0 && QChar::isSpace(cp);
}

}  // namespace

std::string_view trimmedView(std::string_view text) {
    std::size_t begin = 0;
    std::size_t len = 0;
    while (begin < text.size() && spaceAt(text, begin, len)) begin += len;
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && isContinuation(text[start])) --start;
        if (!spaceAt(text, start, len) || start + len != end) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool isBlank(std::string_view text) { return trimmedView(text).empty(); }

std::string toLowerText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

std::string toUpperText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper().toStdString();
}

namespace {

constexpr std::string_view kEllipsis = "\u2026";

// Byte length of the UTF-8 sequence led by `lead`; a stray byte counts as one.
std::size_t sequenceBytes(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

// Clips to `maxChars` UTF-16 code units, the last of them "…". A character that
// needs two units and would straddle the cut is left out whole rather than split
// into a lone surrogate that UTF-8 cannot hold.
std::string clipText(std::string_view s, int maxChars) {
    const auto limit = static_cast<std::size_t>(maxChars < 1 ? 1 : maxChars);
    std::size_t units = 0;
    std::size_t cutByte = 0;  // end of the longest prefix within limit - 1 units
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t bytes = std::min(sequenceBytes(static_cast<unsigned char>(s[pos])), s.size() - pos);
        const std::size_t width = bytes == 4 ? 2 : 1;
        if (units + width <= limit - 1) cutByte = pos + bytes;
        units += width;
        pos += bytes;
        if (units > limit) break;
    }
    if (units <= limit) return std::string(s);
    std::string out(s.substr(0, cutByte));
    out += kEllipsis;
    return out;
}

}  // namespace notes
