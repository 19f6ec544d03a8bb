#pragma once
// Looks of the shared screens decided in C++: a person's avatar letter and colour, and the
// budget meter's fill and colour.

#include <cstdint>

#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include "budget/qml/budget_theme.h"

namespace budget {

enum class MeterTone { primary, amber, expense };

class SharedLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SharedLook(QObject* parent = nullptr) : QObject(parent) {}

    // The first user-perceived character of the trimmed name, upper-cased; "?" when blank.
    static QString initialOf(const QString& name);
    // An index into the avatar palette that depends only on the trimmed name.
    static int paletteIndexOf(const QString& name);
    static QColor colorOf(const QString& name);

    // spent / budget, or 1 without a budget.
    static double meterRatio(double spent, double budget);
    static MeterTone meterTone(double spent, double budget);

    // The theme of the nearest item at or above `item` that carries one; null when none does.
    static BudgetTheme* findTheme(const QObject* item);
    Q_INVOKABLE budget::BudgetTheme* themeOf(QObject* item) const { return findTheme(item); }

    Q_INVOKABLE QString avatarLetter(const QString& name) const { return initialOf(name); }
    Q_INVOKABLE QColor avatarColor(const QString& name) const { return colorOf(name); }
    Q_INVOKABLE double ratio(double spent, double budget) const { return meterRatio(spent, budget); }
    // The meter colour, given the theme's expense and primary colours.
    Q_INVOKABLE QColor meterColor(double spent, double budget, const QColor& expense, const QColor& primary) const;
};

}  // namespace budget
