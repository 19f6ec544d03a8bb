/*
 * Loads a sheet's QML file with the engine found around an item and gives it to that pane's host;
 * the component is a child of the C++ model, so the sheet gets back to its model from request to
 * component to parent.
 */
#include "budget/qml/pane_sheets.h"

#include <QtCore/QDebug>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include "budget/qml/sheet_host.h"

namespace budget {

namespace {


// Climbs until some object has an engine, since an item made in C++ may have none of its own. The
// visual parent is tried before the QObject parent; null when the climb ends.
QQmlEngine* paneSheetEngineOf(const QObject* item) {
    for (const QObject* at = item; at;) {
        if (QQmlEngine* engine = qmlEngine(at)) return engine;
        auto* quick = qobject_cast<const QQuickItem*>(at);
        at = quick && quick->parentItem() ? static_cast<const QObject*>(quick->parentItem()) : at->parent();
    }
    return nullptr;
}

}  // namespace

kit::SheetRequest* showModelSheet(const QObject* context, const QString& file, QObject* model) {
    SheetHost* host = budgetDialogContext(context);
    QQmlEngine* engine = paneSheetEngineOf(context);
    if (!host || !engine || !model) return nullptr;
    // The component lives as long as the model, so the sheet's item outlives neither.
    auto* component = new QQmlComponent(engine, QUrl(QStringLiteral("qrc:/Zavrik/Budget/") + file), model);
    // This name is what modelOf checks before it takes a component's parent for a model.
    component->setObjectName(QString::fromLatin1(kModelSheetComponentName));
    if (component->isError()) {
        qWarning().noquote() << "Sheet" << file << "did not load:" << component->errorString();
        return nullptr;
    }
    return host->show(component);
}

QObject* PaneSheets::modelOf(QObject* sheet) const {
    auto* request = qobject_cast<kit::SheetRequest*>(sheet);
    QQmlComponent* component = request ? request->builder() : nullptr;
    if (!component || component->objectName() != QLatin1String(kModelSheetComponentName)) return nullptr;
    return component->parent();
}

}  // namespace budget
