/*
 * Fills the sign-out and What's new requests with finished texts and runs the What's new dialog to
 * its answer. maybeShowWhatsNew picks the unseen notes and hands them to showWhatsNew, which
 * awaits the dialog and passes a chosen help slug to the callback. The sign-out request is only
 * built here; whoever opens it awaits the answer.
 */
#include "hub/src/ui/qml/page_dialogs.h"


#include "hub/src/platform/device_info.h"
#include "hub/src/storage/kv_store.h"
#include "hub/src/ui/settings_texts.h"
#include "kit/qml/kit_dialog.h"
#include "platform/text/qtext.h"

namespace hub {

namespace {

using platform::qtext;

}  // namespace

// The label and the warning turn on the same test: 0 gives the plain action without a warning, 3
// gives the "anyway" action with one.
SignOutPrompt::SignOutPrompt(qint64 unsynced, QObject* parent)
    : kit::KitRequest(QString::fromUtf8(kSignOutTitle), parent),
      _paragraphs{QString::fromStdString(signOutFirstParagraph(unsynced)), QString::fromUtf8(kSignOutFocusParagraph)},
      _actionLabel(QString::fromUtf8(unsynced > 0 ? kSignOutAnywayAction : kSignOutAction)),
      _warns(unsynced > 0) {}

WhatsNewPrompt::WhatsNewPrompt(const std::vector<Feature>& features, QObject* parent)
    : kit::KitRequest(QStringLiteral("What's new in Zavrik Workspace"), parent) {
    for (const Feature& feature : features) {
        _features.push_back(QVariantMap{{QStringLiteral("id"), qtext(feature.id)},
                                        {QStringLiteral("icon"), qtext(feature.icon)},
                                        {QStringLiteral("title"), qtext(feature.title)},
                                        {QStringLiteral("body"), qtext(feature.body)},
                                        {QStringLiteral("helpSlug"), qtext(feature.helpSlug)}});
    }
}

QCoro::Task<> showWhatsNew(QQuickItem* context, std::vector<Feature> features,
                           std::function<void(const QString&)> onHelp) {
    auto* request = new WhatsNewPrompt(features, nullptr);
    const auto answer = co_await kit::openDialog(context, QStringLiteral("qrc:/Zavrik/Hub/WhatsNewDialog.qml"), request);
    // A closed dialog answers none, and calling an empty std::function would throw.
    if (!answer || !onHelp) co_return;
    const QString slug = answer->toString();
    if (!slug.isEmpty()) onHelp(slug);
}

QCoro::Task<> maybeShowWhatsNew(QQuickItem* context, KvStore& store, std::function<void(const QString&)> onHelp,
                                bool radarVisible) {
    QPointer<QQuickItem> caller(context);
    auto features = unseenFeatures(store.getString(kWhatsNewSeenKey), radarVisible);
    // The earlier version has to be read before this write replaces it. `store` is not used after
    // the first co_await, so the reference need not outlive the dialog.
    store.set(kWhatsNewSeenKey, std::string(kAppVersion));
    if (features.empty() || !caller || !caller->window()) co_return;
    co_await showWhatsNew(caller, std::move(features), std::move(onHelp));
}

}  // namespace hub
