/*
 * Checks a typed category name and supplies the display texts for a category's kind and its delete
 * dialog.
 */
#include "budget/features/categories/category_choices.h"

#include <QtCore/QString>

namespace budget {

// Trimming comes first, so a name of spaces counts as empty. The trimmed name is returned even
// alongside an error.
CategoryName checkCategoryName(const std::string& typed) {
    const QString trimmed = QString::fromStdString(typed).trimmed();
    CategoryName out{trimmed.toStdString(), std::nullopt};
    // Characters as the user sees them count, not bytes or UTF-16 units.
    const auto length = static_cast<std::size_t>(trimmed.toUcs4().size());
    if (length == 0) {
        out.error = "Give the category a name.";
    } else if (length > kCategoryNameMax) {
        out.error = "Keep the name under 60 characters.";
    }
    return out;
}

// Any unrecognised kind is labelled as an expense.
std::string categoryKindLabel(const std::string& kind) {
    if (kind == "income") return "Income";
    if (kind == "both") return "Expense and income";
    return "Expense";
}

std::string categoryDeleteTitle(const std::string& name) { return "Delete \"" + name + "\"?"; }

}  // namespace budget
