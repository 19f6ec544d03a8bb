#pragma once
// Sheets opened from C++ in the pane of any item: the sheet's QML file comes from this
// module, and its item reaches its C++ model through `PaneSheets.modelOf(sheet)`.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include "kit/qml/kit_request.h"

namespace budget {

// The object name of components whose parent is their sheet's model.
inline constexpr char kModelSheetComponentName[] = "budget-model-sheet";

// Opens the module's file `file` ("ConfirmSheet.qml") as an adaptive sheet in the pane
// of `context`. The caller keeps owning `model` and deletes it once the sheet has closed.
// Null outside a pane or when the file does not load.
kit::SheetRequest* showModelSheet(const QObject* context, const QString& file, QObject* model);

class PaneSheets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PaneSheets(QObject* parent = nullptr) : QObject(parent) {}

    // The model a sheet was opened with; null for any other request.
    Q_INVOKABLE QObject* modelOf(QObject* sheet) const;
};

}  // namespace budget
