/*
 * Lets QML call the budget's shared text, money, currency and layout functions. Most methods
 * convert their arguments from Qt types, call the free function of the same name and convert the
 * answer back, so the rules themselves stay in those functions. The object holds no state, and one
 * call does not affect the next.
 */
#include "budget/qml/budget_kit.h"

#include <cmath>

#include "budget/core/formatting.h"
#include "budget/core/router.h"
#include "budget/core/screen_helpers.h"
#include "budget/features/settings/currencies.h"
#include "budget/widgets/amount_entry.h"
#include "budget/widgets/colors.h"
#include "kit/qml/focus_trap.h"
#include "platform/text/qtext.h"

namespace budget {

QVariantList folioChoiceList(const std::vector<AccountRow>& folios) {
    QVariantList out;
    for (const AccountRow& folio : folios) {
        out.push_back(QVariantMap{{"value", platform::qtext(folio.ulid)}, {"emoji", platform::qtext(folio.icon)},
                                  {"label", platform::qtext(folio.name)}, {"color", platform::qtext(folio.color)}});
    }
    return out;
}

namespace {

// QML numbers are doubles, while the money functions take whole minor units. Both money methods
// convert here, so they treat a value alike. A double holds every whole number only up to 2^53;
// beyond that, low digits can be gone before the value arrives.
std::int64_t minorOf(double minor) { return budget::minorOfShown(minor); }

}  // namespace

// The budget:: prefix is needed here and in the methods below: inside the class the member hides
// the free function of the same name. fromRgba keeps the alpha in the top byte, which fromRgb
// would drop.
QColor BudgetKit::colorFromHex(const QString& text) const {
    return QColor::fromRgba(budget::colorFromHex(text.toStdString()));
}

bool BudgetKit::supportsImageSource() const { return budget::supportsImageSource(); }

bool BudgetKit::isWide(double width) const { return budget::isWide(width); }

QString BudgetKit::applyAmountKey(const QString& text, const QString& key) const {
    // This key is answered here and never reaches the shared function, which gets the other keys
    // together with the current text.
    if (key == QLatin1String("clear")) return QString();
    return QString::fromStdString(budget::applyAmountKey(text.toStdString(), key.toStdString()));
}

QVariantMap BudgetKit::formatAmountEdit(const QString& oldText, int oldCaret, const QString& newText, int newCaret,
                                        bool allowNegative) const {
    // Amount texts are ASCII once accepted, so characters and bytes agree for the caret.
    const DecimalInputFormatter formatter(2, 9, allowNegative);
    const auto out = formatter.formatEditUpdate({oldText.toStdString(), oldCaret},
                                                {newText.toStdString(), newCaret});
    return {{QStringLiteral("text"), QString::fromStdString(out.text)}, {QStringLiteral("caret"), out.caret}};
}

QString BudgetKit::groupedAmount(const QString& text) const {
    return QString::fromStdString(budget::groupedAmount(text.toStdString()));
}

QString BudgetKit::currencySymbol(const QString& code) const {
    return QString::fromStdString(budget::currencySymbol(code.toStdString()));
}

QString BudgetKit::money(double minor, const QString& code) const {
    return QString::fromStdString(budget::money(minorOf(minor), code.toStdString()));
}

QString BudgetKit::moneyAbs(double minor, const QString& code) const {
    return QString::fromStdString(budget::moneyAbs(minorOf(minor), code.toStdString()));
}

QVariantList BudgetKit::currencies(const QString& query) const {
    QVariantList out;
    // The names are decoded as UTF-8, so they may hold letters beyond Latin-1; the codes must stay
    // within it.
    for (const Currency& c : filterCurrencies(query.toStdString()))
        out.push_back(QVariantMap{{QStringLiteral("code"), QString::fromLatin1(c.code)},
                                  {QStringLiteral("name"), QString::fromUtf8(c.name)}});
    return out;
}

bool BudgetKit::keepKeys(QQuickItem* root, bool marked) const { return kit::keepKeys(root, marked); }

}  // namespace budget
