/*
 * Keeps the editable state of a split: the mode, the ticked people, the item drafts and one text
 * field per mode and person. Because texts are stored under their mode, switching away and back
 * brings them back. Changes are announced through the changed signal, and the fields forward
 * theirs to the controller, so a listener needs one connection. typedTexts and itemShares hand the
 * state out in the form evaluateSplit takes, and fillTheRest writes a computed amount back into a
 * field.
 */
#include "budget/domain/split_how_controller.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace budget {

void SplitTypedField::setText(const std::string& text) {
    // The cursor counts UTF-16 units as Qt does, not the bytes of the UTF-8 text: "é" is two bytes
    // but one position.
    const int end = static_cast<int>(QString::fromStdString(text).size());
    // Without this return, a listener that writes the same text back would set off another signal.
    // Text and cursor are both stored before the signal, so listeners see a matching pair.
    if (text == _text && end == _cursor) return;
    _text = text;
    _cursor = end;
    emit changed();
}

void SplitTypedField::setCursor(int cursor) {
    if (cursor == _cursor) return;
    _cursor = cursor;
    emit changed();
}

SplitHowController::SplitHowController(std::vector<std::string> included, std::string mode, QObject* parent)
    : QObject(parent), _mode(std::move(mode)) {
    // Repeated keys are dropped and the first one keeps its place. The mode is stored directly,
    // not through setMode, so no share texts are filled in at this point.
    for (auto& key : included)
        if (!isIncluded(key)) _included.push_back(std::move(key));
}

// Each field is held by a unique_ptr and is also a QObject child of this controller. Deleting it
// here takes it off the child list, so the base destructor does not delete it a second time.
SplitHowController::~SplitHowController() { _fields.clear(); }

void SplitHowController::setMode(const std::string& mode) {
    if (mode == _mode) return;
    // Set before any field is filled, because setText emits changed and listeners read the texts
    // of the current mode.
    _mode = mode;
    if (mode == "shares") {
        // A first visit to "shares" starts everyone ticked at one share each.
        bool blank = true;
        // One text that is not blank, even that of a person no longer ticked, keeps the whole set
        // as it was left.
        for (const auto& [_, field] : _fields["shares"])
            if (!trimText(field->text()).empty()) blank = false;
        if (blank)
            for (const auto& key : _included) fieldOf("shares", key)->setText("1");
    }
    emit changed();
}

bool SplitHowController::isIncluded(const std::string& key) const {
    // Compares keys exactly, including case, unlike the allocation code.
    return std::find(_included.begin(), _included.end(), key) != _included.end();
}

void SplitHowController::include(const std::vector<std::string>& keys) {
    // Replaces the ticks instead of adding to them; repeated keys are stored once.
    _included.clear();
    for (const auto& key : keys)
        if (!isIncluded(key)) _included.push_back(key);
    emit changed();
}

void SplitHowController::toggle(const std::string& key) {
    auto it = std::find(_included.begin(), _included.end(), key);
    if (it != _included.end()) {
        _included.erase(it);
    } else {
        // A person ticked again goes to the end, so this list is in tick order and not display
        // order.
        _included.push_back(key);
    }
    emit changed();
}

void SplitHowController::setItems(std::vector<SplitItemDraft> entries) {
    _items = std::move(entries);
    emit changed();
}

void SplitHowController::toggleItemPerson(std::size_t index, const std::string& key) {
    // An index past the end throws std::out_of_range before anything is changed.
    auto& people = _items.at(index).people;
    auto it = std::find(people.begin(), people.end(), key);
    if (it != people.end()) {
        people.erase(it);
    } else {
        people.push_back(key);
    }
    emit changed();
}

std::vector<SplitItemShare> SplitHowController::itemShares() const {
    std::vector<SplitItemShare> shares;
    for (const auto& draft : _items) {
        // Goes back to major units, which evaluateSplit turns into minor units again by rounding:
        // 1999 becomes 19.99 and then 1999. An empty name is passed on as no name.
        shares.push_back({static_cast<double>(draft.amountMinor) / 100.0, draft.people, draft.item,
                          draft.name.empty() ? std::nullopt : std::optional<std::string>(draft.name)});
    }
    return shares;
}

// Creates the field on first use, so the returned pointer is never null.
SplitTypedField* SplitHowController::typed(const std::string& key) { return fieldOf(_mode, key); }

OrderedMap<std::string, std::string> SplitHowController::typedTexts(const std::vector<std::string>& keys) const {
    OrderedMap<std::string, std::string> texts;
    for (const auto& key : keys) {
        // Looks without creating, so reading the texts leaves the state unchanged; a person
        // without a field gets empty text.
        const auto* field = existingField(_mode, key);
        texts.insertOrAssign(key, field ? field->text() : std::string());
    }
    return texts;
}

void SplitHowController::setTyped(const OrderedMap<std::string, double>& values) {
    // Writes into the current mode's fields, so the mode has to be set first. People missing from
    // values keep their text.
    for (const auto& [key, value] : values) typed(key)->setText(typedNumberText(value));
}

// Picks whose amount can absorb the difference, or none. With a total of 1000 and amounts 600, 0
// and 0, the last focused person is chosen if theirs is 0, otherwise the last such key in the
// list.
std::optional<std::string> SplitHowController::fillTarget(int64_t total, const std::vector<std::string>& keys) const {
    if (_mode != "exact" || total <= 0) return std::nullopt;
    OrderedMap<std::string, int64_t> amounts;
    int64_t sum = 0;
    for (const auto& key : keys) {
        const std::optional<int64_t> minor = typedMinor(key);
        if (!minor) return std::nullopt;  // a typed amount out of range: nothing to fill
        amounts.insertOrAssign(key, *minor);
        sum += amounts.at(key);
    }
    if (sum == total) return std::nullopt;
    const int64_t rest = total - sum;

    std::optional<std::string> candidate;
    // The focused person may not be among these keys, and at() below needs an entry.
    if (_lastFocused && amounts.contains(*_lastFocused)) candidate = _lastFocused;
    if (sum < total) {
        if (candidate && amounts.at(*candidate) == 0) return candidate;
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            if (amounts.at(*it) == 0) return *it;
    }
    // Reached when the sum is over, or when it is short and nobody is at 0. With a total of 1000
    // and amounts 700 and 500, rest is -200, so a focused 500 can drop to 300, but a focused 100
    // beside 1100 would go negative and is turned down.
    if (candidate && amounts.at(*candidate) + rest >= 0) return candidate;
    return std::nullopt;
}

bool SplitHowController::fillTheRest(int64_t total, const std::vector<std::string>& keys) {
    const auto target = fillTarget(total, keys);
    if (!target) return false;
    // fillTarget found every typed amount in range.
    int64_t sum = 0;
    for (const auto& key : keys) sum += typedMinor(key).value_or(0);
    // The target's own amount is kept and the difference added: with a total of 1000, 600 and a
    // focused 150 leave 250, so the target becomes 400 and is written as "4".
    const int64_t amount = typedMinor(*target).value_or(0) + (total - sum);
    typed(*target)->setText(amount % 100 == 0 ? std::to_string(amount / 100) : minorAsDecimal(amount));
    return true;
}

void SplitHowController::flipSign(const std::string& key) {
    auto* field = typed(key);
    std::string text = trimText(field->text());
    // Empty text becomes a lone "-", which does not read as a number until digits follow.
    text = !text.empty() && text.front() == '-' ? text.substr(1) : "-" + text;
    // Stored before the text changes, so a listener that asks for fillTarget during the signal
    // already finds this person focused.
    _lastFocused = key;
    field->setText(text);  // cursor goes to the end
    emit changed();
}

SplitTypedField* SplitHowController::fieldOf(const std::string& mode, const std::string& key) {
    // The reference points into the map, so filling slot stores the new field there, and later
    // calls return the same object.
    auto& slot = _fields[mode][key];
    if (!slot) {
        slot = std::make_unique<SplitTypedField>(this);
        connect(slot.get(), &SplitTypedField::changed, this, &SplitHowController::changed);
    }
    return slot.get();
}

const SplitTypedField* SplitHowController::existingField(const std::string& mode, const std::string& key) const {
    // Uses find because operator[] would insert an entry and cannot be called on a const map.
    auto byMode = _fields.find(mode);
    if (byMode == _fields.end()) return nullptr;
    auto it = byMode->second.find(key);
    return it == byMode->second.end() ? nullptr : it->second.get();
}

std::optional<int64_t> SplitHowController::typedMinor(const std::string& key) const {
    const auto* field = existingField(_mode, key);
    // No field and unreadable text both count as 0. None is kept for a number out of range, which
    // is what makes fillTarget give up.
    if (!field) return 0;
    const auto number = parseTypedNumber(field->text());
    return number ? majorToMinor(*number) : 0;
}

std::string typedNumberText(double value) {
    // Below 1e15 a whole double converts to an integer exactly, so 5.0 is written "5" without
    // decimals.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<int64_t>(value));
    // Fixed notation avoids an exponent in the field, and to_chars picks the shortest digits that
    // read back to the same value, so 0.1 stays "0.1". The largest doubles run to 309 digits in
    // this form, hence the long buffer.
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc()) return std::to_string(value);
    return std::string(buffer, end);
}

}  // namespace budget
