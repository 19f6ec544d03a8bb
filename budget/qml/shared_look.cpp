/*
 * Works out how people and budgets look on the shared screens. A trimmed name yields both the
 * avatar letter and a palette colour, so the same name looks the same wherever it appears. For the
 * meter, spent and budget become a ratio, the ratio a tone, and the tone a colour. No function
 * here keeps state.
 */
#include "budget/qml/shared_look.h"

#include <array>
#include <cmath>

#include <QtCore/QTextBoundaryFinder>
#include <QtQuick/QQuickItem>

#include "budget/qml/budget_theme.h"

namespace budget {

namespace {

constexpr std::array<QRgb, 7> kSharedAvatarPalette = {0xFF6C4BD8, 0xFF0EA5A4, 0xFFF59E0B, 0xFFEF4444,
                                                      0xFF3B82F6, 0xFF10B981, 0xFFEC4899};
constexpr QRgb kSharedMeterAmber = 0xFFF59E0B;

}  // namespace

BudgetTheme* SharedLook::findTheme(const QObject* item) {
    for (const QObject* at = item; at;) {
        // The cast yields null for a missing property and for one holding another type, so the
        // climb goes on in both cases.
        if (auto* theme = qobject_cast<BudgetTheme*>(at->property("theme").value<QObject*>())) return theme;
        auto* quick = qobject_cast<const QQuickItem*>(at);
        // The visual parent comes first because it can differ from the QObject parent; the latter
        // carries the climb past the root item.
        at = quick && quick->parentItem() ? static_cast<const QObject*>(quick->parentItem()) : at->parent();
    }
    return nullptr;
}

QString SharedLook::initialOf(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = graphemes.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

int SharedLook::paletteIndexOf(const QString& name) {
    // FNV-1a over the UTF-8 bytes: the same on every run, unlike qHash's seeded hash.
    std::uint32_t hash = 2166136261u;
    for (const char byte : name.trimmed().toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 16777619u;
    }
    // The remainder stays within the palette, 0 to 6. Adding or removing a colour moves most names
    // to another one.
    return static_cast<int>(hash % kSharedAvatarPalette.size());
}

QColor SharedLook::colorOf(const QString& name) { return QColor::fromRgba(kSharedAvatarPalette[paletteIndexOf(name)]); }

double SharedLook::meterRatio(double spent, double budget) {
    // A spent figure that cannot be told (NaN) fills nothing; its text says why.
    if (std::isnan(spent)) return 0.0;
    return budget > 0 ? spent / budget : 1.0;
}

MeterTone SharedLook::meterTone(double spent, double budget) {
    // 80 of 100 gives primary, 90 gives amber, exactly 100 is still amber, and 101 gives expense.
    // Without a budget the ratio is 1, hence amber.
    const double ratio = meterRatio(spent, budget);
    if (ratio > 1) return MeterTone::expense;
    if (ratio > 0.85) return MeterTone::amber;
    return MeterTone::primary;
}

QColor SharedLook::meterColor(double spent, double budget, const QColor& expense, const QColor& primary) const {
    switch (meterTone(spent, budget)) {
        case MeterTone::expense: return expense;
        case MeterTone::amber: return QColor::fromRgba(kSharedMeterAmber);
        case MeterTone::primary: break;
    }
    return primary;
}

}  // namespace budget
