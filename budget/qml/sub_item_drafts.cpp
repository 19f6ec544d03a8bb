/*
 * Keeps the line items as the texts that were typed and works out the total line from them
 * whenever hint() or hintOver() is read. Setters ignore an equal value, so a binding that writes
 * back what it read stops there. Limit, amount and currency emit changed() but not edited(), which
 * is kept for changes to the items.
 */
#include "budget/qml/sub_item_drafts.h"

#include <cmath>

#include "budget/widgets/sub_items.h"

namespace budget {

void SubItemDrafts::setLimit(int limit) {
    if (_limit == limit) return;
    _limit = limit;
    emit changed();
}

void SubItemDrafts::setAmount(double minor) {
    // Compared after rounding to whole minor units: 1249.6 becomes 1250, and setting 1250 next
    // emits nothing.
    const auto value = static_cast<std::int64_t>(std::llround(minor));
    if (_amount == value) return;
    _amount = value;
    emit changed();
}

void SubItemDrafts::setCurrency(const QString& code) {
    if (_currency == code) return;
    _currency = code;
    emit changed();
}

std::vector<std::string> SubItemDrafts::_amounts() const {
    std::vector<std::string> out;
    for (const auto& item : _items) out.push_back(item.amount.toStdString());
    return out;
}

QString SubItemDrafts::hint() const {
    if (_items.empty()) return QString();
    return QString::fromStdString(itemsLine(_amounts(), _amount, _currency.toStdString()).text);
}

bool SubItemDrafts::hintOver() const { return !_items.empty() && itemsLine(_amounts(), _amount, _currency.toStdString()).over; }

void SubItemDrafts::add(const QString& name, const QString& amount, const QString& ulid) {
    // A full list ignores the call: with 50 items and a limit of 50, nothing is added or emitted.
    if (!canAdd()) return;
    _items.push_back({ulid, name, amount});
    emit countChanged();
    // canAdd and hint notify through changed(), so countChanged() alone would leave them stale.
    emit changed();
    emit edited();
}

void SubItemDrafts::remove(int index) {
    if (index < 0 || index >= count()) return;
    _items.erase(_items.begin() + index);
    emit countChanged();
    emit changed();
    emit edited();
}

QString SubItemDrafts::name(int index) const { return index >= 0 && index < count() ? _items[index].name : QString(); }

QString SubItemDrafts::amountText(int index) const {
    return index >= 0 && index < count() ? _items[index].amount : QString();
}

void SubItemDrafts::setName(int index, const QString& text) {
    if (index < 0 || index >= count() || _items[index].name == text) return;
    _items[index].name = text;
    // No changed() here, as the total line does not depend on names.
    emit edited();
}

void SubItemDrafts::setAmountText(int index, const QString& text) {
    if (index < 0 || index >= count() || _items[index].amount == text) return;
    _items[index].amount = text;
    emit changed();
    emit edited();
}

}  // namespace budget
