/*
 * Keeps the pane's open sheets in two lists that change together: the requests themselves and a
 * list model for the views. Showing a sheet adds its request to both and listens for its end; when
 * it finishes it leaves both, the views are told and the request is deleted later. Dismissing only
 * asks the top request to end, so the lists change once that request reports that it has finished.
 */
#include "budget/qml/sheet_host.h"

#include <algorithm>

#include <QtQml/QQmlEngine>

#include "budget/qml/budget_app_model.h"

namespace budget {

// A valid parent is one of the rows, and a flat list has nothing below a row.
int SheetStackModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant SheetStackModel::data(const QModelIndex& index, int role) const {
    if (role != requestRole || !index.isValid() || index.row() >= rowCount()) return {};
    return QVariant::fromValue(static_cast<QObject*>(_rows[static_cast<std::size_t>(index.row())].data()));
}

void SheetStackModel::push(kit::SheetRequest* request) {
    // The new row's index is the count before adding: with two sheets open, the third becomes row
    // 2.
    const int row = rowCount();
    beginInsertRows({}, row, row);
    _rows.emplace_back(request);
    endInsertRows();
}

void SheetStackModel::remove(kit::SheetRequest* request) {
    const auto at = std::find(_rows.begin(), _rows.end(), request);
    // An unknown request leaves before any row signal, so views are not told of a removal that did
    // not happen.
    if (at == _rows.end()) return;
    const int row = static_cast<int>(at - _rows.begin());
    beginRemoveRows({}, row, row);
    _rows.erase(at);
    endRemoveRows();
}

SheetHost::SheetHost(QObject* parent) : QObject(parent) {
    // A member, never the engine's to delete.
    QQmlEngine::setObjectOwnership(&_stack, QQmlEngine::CppOwnership);
}

// A pane that closes with sheets open leaves no caller waiting.
SheetHost::~SheetHost() {
    // The entries are guarded pointers: a request deleted elsewhere reads as null and is passed
    // over.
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
    _stack.push(request);
    // Connected before the request is returned, so the lists are already being kept when the
    // caller gets it.
    connect(request, &kit::KitRequest::finished, this, [this, request] { _closed(request); });
    emit changed();
    return request;
}

void SheetHost::dismissTop() {
    if (kit::SheetRequest* request = top()) request->dismiss();
}

void SheetHost::_closed(kit::SheetRequest* request) {
    _open.erase(std::remove(_open.begin(), _open.end(), request), _open.end());
    _stack.remove(request);
    emit changed();
    // Awaiting callers hold the answer's state, not the request.
    request->deleteLater();
}

}  // namespace budget
