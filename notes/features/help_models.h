#pragma once
// The help screen (the index, or one page by its slug), the what's-new sheet, and the
// once-only check that decides which features the sheet offers by itself.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include "notes/features/help_content.h"

namespace notes {

class Router;
class Scope;

class HelpScreenModel : public QObject {
    Q_OBJECT
    // True without a slug: the list of pages.
    Q_PROPERTY(bool isIndex READ isIndex CONSTANT)
    // A page was asked for and exists.
    Q_PROPERTY(bool found READ found CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QStringList paragraphs READ paragraphs CONSTANT)
    // The index rows: {slug, title, icon}.
    Q_PROPERTY(QVariantList pages READ pages CONSTANT)
    Q_PROPERTY(QString notFoundTitle READ notFoundTitle CONSTANT)
    Q_PROPERTY(QString notFoundMessage READ notFoundMessage CONSTANT)

public:
    HelpScreenModel(Router* router, std::optional<std::string> slug, QObject* parent = nullptr);

    bool isIndex() const { return !_slug.has_value(); }
    bool found() const { return _page != nullptr; }
    QString title() const;
    QStringList paragraphs() const;
    QVariantList pages() const;
    QString notFoundTitle() const { return QStringLiteral("Page not found"); }
    QString notFoundMessage() const { return QStringLiteral("This help page is not in this version."); }

    Q_INVOKABLE void openPage(const QString& slug);
    Q_INVOKABLE void back();

private:
    QPointer<Router> _router;
    std::optional<std::string> _slug;
    const HelpPage* _page = nullptr;
};

class WhatsNewSheetModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString heading READ heading CONSTANT)
    // {id, icon, title, body, helpSlug} per feature, in the order given.
    Q_PROPERTY(QVariantList features READ featureList CONSTANT)

public:
    WhatsNewSheetModel(std::vector<Feature> features, Router* router, QObject* parent = nullptr);

    QString heading() const { return QStringLiteral("What's new in Zavrik Notes"); }
    QVariantList featureList() const;
    const std::vector<Feature>& features() const { return _features; }
    bool isClosed() const { return _closed; }

    // Closes the sheet, then opens the feature's help page.
    Q_INVOKABLE void learnMore(int index);
    // "Continue", or the sheet dismissed.
    Q_INVOKABLE void close();

signals:
    // Once, queued.
    void closed();

private:
    std::vector<Feature> _features;
    QPointer<Router> _router;
    bool _closed = false;
};

// Which features the sheet offers by itself: none inside the workspace; else the ones not
// in the seen record. When there are any and `stillShown` holds, the record is replaced by
// every feature's id before this returns, so they count as seen once offered.
std::vector<Feature> takeUnseenFeatures(Scope& scope, const std::function<bool()>& stillShown);

}  // namespace notes
