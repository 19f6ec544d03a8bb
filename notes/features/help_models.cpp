/*
 * Feeds the help screen and the what's-new sheet from the static help tables, converting their
 * strings for QML. Both models hold the router through a QPointer, so navigation does nothing when
 * it is null or already deleted. The sheet closes once at most, and the record of seen features is
 * written before they are handed out.
 */
#include "notes/features/help_models.h"

#include <QtCore/QMetaObject>
#include <QtCore/QVariantMap>

#include "notes/features/router.h"
#include "notes/scope.h"
#include "platform/prefs/prefs.h"

namespace notes {

// The page pointer can be kept because the table is static. An unknown slug leaves it null: the
// screen is then neither the index nor a found page, and its title falls back to "Help".
HelpScreenModel::HelpScreenModel(Router* router, std::optional<std::string> slug, QObject* parent)
    : QObject(parent), _router(router), _slug(std::move(slug)) {
    if (_slug) _page = helpPage(*_slug);
}

QString HelpScreenModel::title() const {
    return _page ? QString::fromStdString(_page->title) : QStringLiteral("Help");
}

QStringList HelpScreenModel::paragraphs() const {
    QStringList out;
    if (_page)
        for (const auto& p : _page->paragraphs) out << QString::fromStdString(p);
    return out;
}

QVariantList HelpScreenModel::pages() const {
    QVariantList out;
    for (const HelpPage& p : helpPages()) {
        out << QVariantMap{{QStringLiteral("slug"), QString::fromStdString(p.slug)},
                           {QStringLiteral("title"), QString::fromStdString(p.title)},
                           {QStringLiteral("icon"), QString::fromStdString(p.icon)}};
    }
    return out;
}

void HelpScreenModel::openPage(const QString& slug) {
    if (_router) _router->pushTo("/help/" + slug.toStdString());
}

void HelpScreenModel::back() {
    if (_router) _router->pop();
}

WhatsNewSheetModel::WhatsNewSheetModel(std::vector<Feature> features, Router* router, QObject* parent)
    : QObject(parent), _features(std::move(features)), _router(router) {}

QVariantList WhatsNewSheetModel::featureList() const {
    QVariantList out;
    for (const Feature& f : _features) {
        out << QVariantMap{{QStringLiteral("id"), QString::fromStdString(f.id)},
                           {QStringLiteral("icon"), QString::fromStdString(f.icon)},
                           {QStringLiteral("title"), QString::fromStdString(f.title)},
                           {QStringLiteral("body"), QString::fromStdString(f.body)},
                           {QStringLiteral("helpSlug"), QString::fromStdString(f.helpSlug)}};
    }
    return out;
}

void WhatsNewSheetModel::learnMore(int index) {
    if (_closed || index < 0 || index >= static_cast<int>(_features.size())) return;
    // The slug and router are copied first, so the navigation after close() reads no member of the
    // sheet.
    const std::string slug = _features[static_cast<std::size_t>(index)].helpSlug;
    QPointer<Router> router = _router;
    close();
    if (router) router->pushTo("/help/" + slug);
}

void WhatsNewSheetModel::close() {
    if (_closed) return;
    // Set before the signal is queued, so a click on "learn more" followed by the sheet's own
    // dismissal still gives one closed().
    _closed = true;
    // Queued, so whoever awaits the sheet resumes outside this call.
    QMetaObject::invokeMethod(this, &WhatsNewSheetModel::closed, Qt::QueuedConnection);
}

std::vector<Feature> takeUnseenFeatures(Scope& scope, const std::function<bool()>& stillShown) {
    if (scope.isEmbedded()) return {};
    platform::prefs::Prefs& prefs = scope.preferences();
    const std::string key = whatsNewSeenKey(scope.prefsPrefix());
    const std::vector<std::string> seen = prefs.getStringList(key).value_or(std::vector<std::string>{});
    std::vector<Feature> unseen = unseenFeatures(seen);
    // stillShown is asked last, right before the write: if the page has gone, the record stays as
    // it was and the features are offered next time. An empty function counts as shown.
    if (unseen.empty() || (stillShown && !stillShown())) return {};
    prefs.setStringList(key, featureIds());
    return unseen;
}

}  // namespace notes
