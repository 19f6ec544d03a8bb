#include "budget/qml/sheet_host.h"

#include <algorithm>

#include "budget/qml/budget_app_model.h"

namespace budget {

SheetHost::SheetHost(QObject* parent) : QObject(parent) {}

// A pane that closes with sheets open leaves no caller waiting.
SheetHost::~SheetHost() {
    for (auto& request : _open) {
        if (request) request->abandon();
    }
}

SheetHost* SheetHost::of(const QObject* item) {
    BudgetAppModel* app = BudgetAppModel::of(item);
    return app ? app->sheets() : nullptr;
}

QVariantList SheetHost::sheets() const {
    QVariantList out;
    for (const auto& request : _open) {
        if (request) out.push_back(QVariant::fromValue(static_cast<QObject*>(request.data())));
    }
    return out;
}

kit::SheetRequest* SheetHost::show(QQmlComponent* builder, const QString& title) {
    auto* request = new kit::SheetRequest(title, builder, this);
    _open.emplace_back(request);
    connect(request, &kit::KitRequest::finished, this, [this, request] { _closed(request); });
    emit changed();
    return request;
}

void SheetHost::dismissTop() {
    if (kit::SheetRequest* request = top()) request->dismiss();
}

void SheetHost::_closed(kit::SheetRequest* request) {
    _open.erase(std::remove(_open.begin(), _open.end(), request), _open.end());
    emit changed();
    // Awaiting callers hold the answer's state, not the request.
    request->deleteLater();
}

}  // namespace budget
