#pragma once
// The one way a page opens a dialog made from a QML file and waits for its answer.

#include <optional>

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtQuick/QQuickItem>
// moc cannot parse the C++20 library headers that coroutines pull in.
#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include "kit/qml/kit_request.h"

namespace kit {

// Opens the dialog `url` over the window of `context`, with `request` as its `request`,
// and answers what the request was answered with. The request belongs to the launcher from
// the call on: it goes with the dialog, or at once with an answer of none when `context` is
// in no window or the dialog cannot be made.
QCoro::Task<std::optional<QVariant>> openDialog(QQuickItem* context, QString url, KitRequest* request);

}  // namespace kit
