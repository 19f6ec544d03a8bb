#pragma once
// The budget screens' helpers for QML: colour texts, typed amounts, money texts, the
// currency list and the platform's media facts. Texts are made here, not in script.

#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <vector>

#include "budget/data/local/app_database.h"

namespace budget {

// Folios as a ChoiceRow's choices: {value, emoji, label, color}.
QVariantList folioChoiceList(const std::vector<AccountRow>& folios);

class BudgetKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // How far a narrow list's end keeps clear of the pane's bottom where the add button
    // floats: the bottom bar (64), the button over it (16 + 56) and 16 of space.
    Q_PROPERTY(double roomUnderAddButton READ roomUnderAddButton CONSTANT)
    // What the see-through bottom bar covers of a narrow page, and with the add button over it.
    Q_PROPERTY(double coveredByBar READ coveredByBar CONSTANT)
    Q_PROPERTY(double coveredByAddButton READ coveredByAddButton CONSTANT)

public:
    explicit BudgetKit(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QColor colorFromHex(const QString& text) const;
    Q_INVOKABLE bool supportsImageSource() const;
    Q_INVOKABLE bool isWide(double width) const;
    static constexpr double roomUnderAddButton() { return 64 + 16 + 56 + 16; }
    static constexpr double coveredByBar() { return 64; }
    static constexpr double coveredByAddButton() { return 64 + 16 + 56; }

    // One pad key on the amount text ("clear" empties it).
    Q_INVOKABLE QString applyAmountKey(const QString& text, const QString& key) const;
    // Filters one edit of an amount field: {text, caret}; a refused edit gives the old
    // text and caret back.
    Q_INVOKABLE QVariantMap formatAmountEdit(const QString& oldText, int oldCaret, const QString& newText,
                                             int newCaret, bool allowNegative = false) const;
    Q_INVOKABLE QString groupedAmount(const QString& text) const;
    Q_INVOKABLE QString currencySymbol(const QString& code) const;
    Q_INVOKABLE QString money(double minor, const QString& code) const;
    Q_INVOKABLE QString moneyAbs(double minor, const QString& code) const;

    // The offered currencies matching the search: [{code, name}], in list order.
    Q_INVOKABLE QVariantList currencies(const QString& query) const;

    // kit::keepKeys for the pages' and sheets' layers.
    Q_INVOKABLE bool keepKeys(QQuickItem* root, bool marked = false) const;
};

}  // namespace budget
