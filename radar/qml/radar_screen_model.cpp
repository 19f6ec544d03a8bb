/*
 * Builds the model a screen needs from its kind, and passes the screen's navigation on to the
 * pane's container. The model is made only in componentComplete, after QML has set the initial
 * properties, so a later change of pane, kind or ulid does not rebuild it. This object owns the
 * model, and the two go together.
 */
#include "radar_screen_model.h"

#include "radar/app/radar_container.h"
#include "radar/app/radar_router.h"
#include "radar/features/auth/radar_login_model.h"
#include "radar/features/detail/item_detail_model.h"
#include "radar/features/digest/digest_model.h"
#include "radar/features/settings/radar_settings_model.h"
#include "radar/features/whats_new/whats_new.h"
#include "radar_notices.h"
#include "radar_pane_model.h"

namespace radar {

RadarScreenModel::RadarScreenModel(QObject* parent) : QObject(parent) {}

RadarScreenModel::~RadarScreenModel() = default;

void RadarScreenModel::componentComplete() {
    RadarContainer* container = _pane ? _pane->container() : nullptr;
    if (!container) {
        // The whatsNew kind stays quiet here because takeWhatsNew answers a missing container with
        // an empty map.
        if (_kind != "whatsNew") qWarning("RadarScreenModel: no radar to show");
        return;
    }
    QPointer<RadarNotices> notices = _pane->notices();
    // Holds a QPointer, so a text that comes after the notices are gone is dropped.
    auto notify = [notices](const std::string& text) {
        if (notices) notices->say(text);
    };
    if (_kind == "detail") {
        auto detail = std::make_unique<ItemDetailModel>(*container, _ulid.toStdString(),
                                                        _pane->standIn(_ulid.toStdString()), notify);
        detail->start();
        _model = std::move(detail);
    } else if (_kind == "digest") {
        auto digest = std::make_unique<DigestModel>(*container);
        digest->start();
        _model = std::move(digest);
    } else if (_kind == "settings") {
        auto settings = std::make_unique<RadarSettingsModel>(*container, notify);
        settings->start();
        _model = std::move(settings);
    } else if (_kind == "login") {
        _model = std::make_unique<RadarLoginModel>(container->auth());
    } else if (_kind != "whatsNew") {
        qWarning("RadarScreenModel: unknown screen %s", qPrintable(_kind));
    }
    // Sent after the assignment so that bindings read the new model; for whatsNew and unknown
    // kinds it is still null.
    emit modelChanged();
}

void RadarScreenModel::openItem(const QString& ulid) {
    RadarContainer* container = _pane ? _pane->container() : nullptr;
    auto* digest = qobject_cast<DigestModel*>(_model.get());
    if (!container || ulid.isEmpty()) return;
    container->router().go("/item/" + ulid.toStdString(),
                           digest ? digest->itemOf(ulid.toStdString()) : std::nullopt);
}

QVariantMap RadarScreenModel::takeWhatsNew() {
    RadarContainer* container = _pane ? _pane->container() : nullptr;
    if (!container) return {};
    // The qualifier is needed: inside this method the plain name would find the member itself, not
    // the free function.
    const auto sheet = radar::takeWhatsNew(*container);
    if (!sheet) return {};
    QVariantList points;
    for (const auto& point : sheet->points) {
        points.append(QVariantMap{{"icon", QString::fromStdString(point.icon)},
                                  {"colour", QString::fromStdString(point.colour)},
                                  {"title", QString::fromStdString(point.title)},
                                  {"text", QString::fromStdString(point.text)}});
    }
    return {{"returning", sheet->returning},
            {"title", QString::fromStdString(sheet->title)},
            {"subtitle", QString::fromStdString(sheet->subtitle)},
            {"points", points}};
}

}  // namespace radar
