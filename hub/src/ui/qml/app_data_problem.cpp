#include "hub/src/ui/qml/app_data_problem.h"

#include "hub/src/data/hub_data.h"
#include "hub/src/hub/qml/hub.h"
#include "hub/src/ui/data_folder_problem.h"

namespace hub {

namespace {

std::optional<HubApp> synced(const QString& app) {
    const auto found = hubAppNamed(app.toStdString());
    if (found != HubApp::notes && found != HubApp::budget) return std::nullopt;
    return found;
}

}  // namespace

AppDataProblem::AppDataProblem(QObject* parent) : QObject(parent) {}

void AppDataProblem::setHub(Hub* hub) {
    if (_hub == hub) return;
    if (_hub) disconnect(&_hub->sync(), nullptr, this, nullptr);
    _hub = hub;
    if (_hub) connect(&_hub->sync(), &SyncCoordinator::changed, this, &AppDataProblem::changed);
    emit hubChanged();
    emit changed();
}

void AppDataProblem::setApp(const QString& app) {
    if (_app == app) return;
    _app = app;
    emit changed();
}

bool AppDataProblem::shown() const {
    const auto app = synced(_app);
    return _hub && app && _hub->sync().unreadableData(*app).has_value();
}

std::optional<UnreadableData> AppDataProblem::_texts() const {
    if (!shown()) return std::nullopt;
    const HubApp app = *synced(_app);
    const std::string_view name = label(app);
    const auto file = _hub->dataDirPath() / (app == HubApp::notes ? HubData::kNotesFile : HubData::kBudgetFile);
    return describeUnreadableData(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), file,
                                  *_hub->sync().unreadableData(app));
}

QString AppDataProblem::title() const {
    const auto texts = _texts();
    return texts ? texts->title : QString();
}

QString AppDataProblem::message() const {
    const auto texts = _texts();
    return texts ? texts->message : QString();
}

}  // namespace hub
