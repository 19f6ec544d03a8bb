/*
 * Turns the help pages and feature entries into lists and maps of plain Qt values that QML can
 * read. Each call builds its result afresh from the help content functions, and the object itself
 * keeps nothing between calls. The map keys are the contract with the QML side, so renaming one
 * needs the same change there.
 */
#include "budget/qml/budget_help.h"

namespace budget {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The words are what QML compares against, so they must stay as they are. The switch has no
// default, which lets a compiler that warns about unhandled enum values point at a kind added
// later; a value that matches no case reads as a paragraph.
const char* kindName(HelpBlockKind kind) {
    switch (kind) {
        case HelpBlockKind::step: return "step";
        case HelpBlockKind::bullet: return "bullet";
        case HelpBlockKind::smallHeading: return "smallHeading";
        case HelpBlockKind::heading: return "heading";
        case HelpBlockKind::paragraph: return "paragraph";
    }
    return "paragraph";
}

}  // namespace

QVariantList BudgetHelp::pages() const {
    QVariantList out;
    for (const HelpPage& p : helpPages())
        out.push_back(QVariantMap{{QStringLiteral("slug"), qs(p.slug)},
                                  {QStringLiteral("title"), qs(p.title)},
                                  {QStringLiteral("icon"), qs(p.icon)}});
    return out;
}

QVariantList BudgetHelp::featureList(const std::vector<Feature>& features) {
    QVariantList out;
    for (const Feature& f : features)
        out.push_back(QVariantMap{{QStringLiteral("id"), qs(f.id)},
                                  {QStringLiteral("version"), f.version},
                                  {QStringLiteral("icon"), qs(f.icon)},
                                  {QStringLiteral("title"), qs(f.title)},
                                  {QStringLiteral("body"), qs(f.body)},
                                  {QStringLiteral("helpSlug"), qs(f.helpSlug)}});
    return out;
}

QVariantList BudgetHelp::allFeatures() const { return featureList(features()); }

QVariantMap BudgetHelp::page(const QString& slug) const {
    const HelpPage* found = helpPage(slug.toStdString());
    // A missing page still gives the same three keys with an empty block list, so bindings never
    // meet an undefined value; "found" tells the two cases apart.
    if (!found) {
        return {{QStringLiteral("title"), QStringLiteral("Help")},
                {QStringLiteral("found"), false},
                {QStringLiteral("blocks"), QVariantList{}}};
    }
    QVariantList blocks;
    for (const HelpBlock& b : helpBlocks(found->lines))
        blocks.push_back(QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(kindName(b.kind))},
                                     {QStringLiteral("text"), qs(b.text)},
                                     {QStringLiteral("number"), b.number}});
    return {{QStringLiteral("title"), qs(found->title)},
            {QStringLiteral("found"), true},
            {QStringLiteral("blocks"), blocks}};
}

}  // namespace budget
