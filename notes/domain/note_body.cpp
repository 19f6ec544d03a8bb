/*
 * Turns a stored note body into one text plus a set of checklists, and back into JSON blocks. The
 * other members derive the preview, the search text and the item counts from those two parts.
 * Blank items stay in memory and are left out only when blocks are written. Two free functions
 * split a note's first line from the rest and join them again.
 */
#include "notes/domain/note_body.h"

#include <algorithm>

#include "notes/core/text.h"
#include "platform/json/json_reader.h"

namespace notes {

namespace {

constexpr std::string_view kCheckbox = "\u2610 ";

std::string textOf(const nlohmann::json& item) {
    const auto it = item.find("text");
    // A text of another kind (number, array) reads as "" so the item and its tick survive.
    return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Each inner pair starts with a string, so the braces build an object; the ordered type keeps
// "text" ahead of "done".
nlohmann::ordered_json ChecklistItem::toJson() const {
    return nlohmann::ordered_json{{"text", text}, {"done", done}};
}

// An absent argument keeps the current value, while an empty string is a real new text.
// copyWith(std::nullopt, true) only ticks the item.
ChecklistItem ChecklistItem::copyWith(std::optional<std::string> newText, std::optional<bool> newDone) const {
    return ChecklistItem{newText ? std::move(*newText) : text, newDone.value_or(done)};
}

NoteBody NoteBody::parse(std::string_view stored) {
    if (isBlank(stored)) return {};
    // Stored by this app (or pulled and stored as read): its texts may be longer than an
    // outside answer's bound, and read back whole.
    const auto decoded = platform::json::readStored(stored);
    // A body kept as plain text (or broken JSON) reads as that text, untouched.
    if (decoded.is_discarded()) return NoteBody{std::string(stored), {}};
    if (!decoded.is_array()) return {};

    // The order between paragraphs and checklists is not kept. Paragraph "a", a checklist and
    // paragraph "b" give the text "a\nb" and one list, which toBlocks() writes as one paragraph
    // followed by the list.
    NoteBody body;
    bool firstParagraph = true;
    for (const auto& block : decoded) {
        if (!block.is_object()) continue;
        const auto type = block.find("type");
        const bool hasType = type != block.end();
        const auto items = block.find("items");
        // hasType comes first because an end iterator must not be dereferenced.
        if (hasType && *type == "checklist" && items != block.end() && items->is_array()) {
            auto& list = body.checklists.emplace_back();
            for (const auto& item : *items) {
                if (!item.is_object()) continue;
                const auto done = item.find("done");
                // Only a JSON true counts as ticked; 1 or "true" reads as not done.
                list.push_back({textOf(item), done != item.end() && done->is_boolean() && done->get<bool>()});
            }
            continue;
        }
        const auto text = block.find("text");
        if (hasType && *type == "p" && text != block.end() && text->is_string()) {
            const auto& paragraph = text->get_ref<const std::string&>();
            // Skipped before the separator is added, so "a", "" and "b" give "a\nb" with no blank
            // line.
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
            // A blank item is dropped even when ticked, and a list left with no items is not
            // written at all.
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
        return clipText(trimmed.substr(0, trimmed.find('\n')), maxChars);
    }
    for (const auto& list : checklists) {
        for (const auto& item : list) {
            const std::string_view itemText = trimmedView(item.text);
            // The box is added before clipping, so it counts towards maxChars. Ticked items get
            // the same box.
            if (!itemText.empty()) return clipText(std::string(kCheckbox) + std::string(itemText), maxChars);
        }
    }
    return {};
}

// The newline before each item keeps a search from matching across two neighbouring texts. Search
// terms need the same lowercasing to match.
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

// Ticks do not count as content. This is true exactly when toBlocks() would give an empty array.
bool NoteBody::isEmpty() const {
    if (!isBlank(text)) return false;
    for (const auto& list : checklists) {
        for (const auto& item : list) {
            if (!isBlank(item.text)) return false;
        }
    }
    return true;
}

// Blank items are included: three items, one of them blank, count as 3 here but as 2 after being
// written and parsed again.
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

// Cuts at the first newline only: "Shop\nMilk\nEggs" gives "Shop" and "Milk\nEggs".
std::pair<std::string, std::string> splitNoteText(std::string_view text) {
    const auto newline = text.find('\n');
    if (newline == std::string_view::npos) return {std::string(text), std::string()};
    return {std::string(text.substr(0, newline)), std::string(text.substr(newline + 1))};
}

// Undoes splitNoteText(), except that a lone trailing newline is lost: "Shop\n" comes back as
// "Shop". Without a title the result starts with the newline, so the rest does not become the
// title on the next split.
std::string joinNoteText(const std::optional<std::string>& title, std::string_view rest) {
    std::string out = title.value_or(std::string());
    if (!rest.empty()) {
        out += '\n';
        out += rest;
    }
    return out;
}

}  // namespace notes
