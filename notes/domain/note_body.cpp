#include "notes/domain/note_body.h"

#include <algorithm>

#include "notes/core/text.h"
#include "platform/json/json_reader.h"

namespace notes {

namespace {

constexpr std::string_view kCheckbox = "\u2610 ";
constexpr std::string_view kEllipsis = "\u2026";

// Byte length of the UTF-8 sequence led by `lead`; a stray byte counts as one.
std::size_t sequenceBytes(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Clips to `maxChars` UTF-16 code units, the last of them "…". A character that
// needs two units and would straddle the cut is left out whole rather than split
// into a lone surrogate that UTF-8 cannot hold.
std::string clip(std::string_view s, int maxChars) {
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

std::string textOf(const nlohmann::json& item) {
    const auto it = item.find("text");
    // A text of another kind (number, array) reads as "" so the item and its tick survive.
    return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

nlohmann::ordered_json ChecklistItem::toJson() const {
    return nlohmann::ordered_json{{"text", text}, {"done", done}};
}

ChecklistItem ChecklistItem::copyWith(std::optional<std::string> newText, std::optional<bool> newDone) const {
    return ChecklistItem{newText ? std::move(*newText) : text, newDone.value_or(done)};
}

NoteBody NoteBody::parse(std::string_view stored) {
    if (isBlank(stored)) return {};
    const auto decoded = platform::json::read(stored);
    // A body kept as plain text (or broken JSON) reads as that text, untouched.
    if (decoded.is_discarded()) return NoteBody{std::string(stored), {}};
    if (!decoded.is_array()) return {};

    NoteBody body;
    bool firstParagraph = true;
    for (const auto& block : decoded) {
        if (!block.is_object()) continue;
        const auto type = block.find("type");
        const bool hasType = type != block.end();
        const auto items = block.find("items");
        if (hasType && *type == "checklist" && items != block.end() && items->is_array()) {
            auto& list = body.checklists.emplace_back();
            for (const auto& item : *items) {
                if (!item.is_object()) continue;
                const auto done = item.find("done");
                list.push_back({textOf(item), done != item.end() && done->is_boolean() && done->get<bool>()});
            }
            continue;
        }
        const auto text = block.find("text");
        if (hasType && *type == "p" && text != block.end() && text->is_string()) {
            const auto& paragraph = text->get_ref<const std::string&>();
            if (paragraph.empty()) continue;
            if (!firstParagraph) body.text += '\n';
            body.text += paragraph;
            firstParagraph = false;
        }
    }
    return body;
}

nlohmann::ordered_json NoteBody::toBlocks() const {
    auto blocks = nlohmann::ordered_json::array();
    if (!isBlank(text)) blocks.push_back({{"type", "p"}, {"text", text}});
    for (const auto& list : checklists) {
        auto items = nlohmann::ordered_json::array();
        for (const auto& item : list) {
            if (!isBlank(item.text)) items.push_back(item.toJson());
        }
        if (!items.empty()) blocks.push_back({{"type", "checklist"}, {"items", std::move(items)}});
    }
    return blocks;
}

std::string NoteBody::toJsonString() const {
    // Replace rather than throw on bytes that are not UTF-8 (a plain-text body read as is).
    return toBlocks().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string NoteBody::preview(int maxChars) const {
    const std::string_view trimmed = trimmedView(text);
    if (!trimmed.empty()) {
        // The trimmed text starts with a visible character, so its first line is the one.
        return clip(trimmed.substr(0, trimmed.find('\n')), maxChars);
    }
    for (const auto& list : checklists) {
        for (const auto& item : list) {
            const std::string_view itemText = trimmedView(item.text);
            if (!itemText.empty()) return clip(std::string(kCheckbox) + std::string(itemText), maxChars);
        }
    }
    return {};
}

std::string NoteBody::searchable() const {
    std::string all = text;
    for (const auto& list : checklists) {
        for (const auto& item : list) {
            all += '\n';
            all += item.text;
        }
    }
    return toLowerText(all);
}

bool NoteBody::isEmpty() const {
    if (!isBlank(text)) return false;
    for (const auto& list : checklists) {
        for (const auto& item : list) {
            if (!isBlank(item.text)) return false;
        }
    }
    return true;
}

int NoteBody::totalItems() const {
    int total = 0;
    for (const auto& list : checklists) total += static_cast<int>(list.size());
    return total;
}

int NoteBody::doneItems() const {
    int done = 0;
    for (const auto& list : checklists) {
        for (const auto& item : list) done += item.done ? 1 : 0;
    }
    return done;
}

std::pair<std::string, std::string> splitNoteText(std::string_view text) {
    const auto newline = text.find('\n');
    if (newline == std::string_view::npos) return {std::string(text), std::string()};
    return {std::string(text.substr(0, newline)), std::string(text.substr(newline + 1))};
}

std::string joinNoteText(const std::optional<std::string>& title, std::string_view rest) {
    std::string out = title.value_or(std::string());
    if (!rest.empty()) {
        out += '\n';
        out += rest;
    }
    return out;
}

}  // namespace notes
