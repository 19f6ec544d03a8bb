#pragma once
// The help pages and the "What's new" features as QML reads them.

#include <vector>

#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "budget/features/help/help_content.h"

namespace budget {

class BudgetHelp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{slug, title, icon}] in the help screen's order.
    Q_PROPERTY(QVariantList pages READ pages CONSTANT)
    // Every feature, newest first (the settings' "What's new").
    Q_PROPERTY(QVariantList allFeatures READ allFeatures CONSTANT)

public:
    explicit BudgetHelp(QObject* parent = nullptr) : QObject(parent) {}

    QVariantList pages() const;
    QVariantList allFeatures() const;

    // {title, found, blocks: [{kind, text, number}]}; an unknown slug is titled "Help".
    Q_INVOKABLE QVariantMap page(const QString& slug) const;

    static QVariantList featureList(const std::vector<Feature>& features);
};

}  // namespace budget
