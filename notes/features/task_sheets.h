#pragma once
// How the task screens open the sheets they share: the task form, the list sheet, the
// confirmation and the share sheet. Each awaitable completes when its sheet closes.

#include <functional>
#include <optional>
#include <string>

#include <QtCore/QString>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include "notes/data/tables.h"

namespace notes {

struct TaskFormRequest {
    bool canEdit = true;
    std::string taskListUlid;
    std::optional<TaskRow> existing;
    std::string initialTitle;
};

using OpenTaskForm = std::function<QCoro::Task<>(TaskFormRequest)>;
using OpenListSheet = std::function<QCoro::Task<>(std::optional<TaskListRow>)>;
using ConfirmAction = std::function<QCoro::Task<bool>(QString title, QString message, QString confirmLabel)>;
using OpenListShare = std::function<void(const TaskListRow&)>;

}  // namespace notes
