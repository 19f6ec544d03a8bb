/*
 * Backs a form that creates a task, or shows, edits or deletes an existing one. The constructor
 * copies the request's values into members, the setters and pickers change only those copies, and
 * saveNow turns them into a create or an update on the repository. An existing task in the request
 * selects the mode, and its canEdit flag guards saving and deleting. The form reports closed once,
 * and its coroutines check a shared alive flag before they touch the model after a wait.
 */
#include "notes/features/task_form_model.h"

#include "notes/core/formatting.h"
#include "notes/data/auth/auth_notifier.h"
#include "notes/data/task_repository.h"
#include "notes/features/error_text.h"
#include "notes/features/task_texts.h"
#include "notes/scope.h"
#include "platform/async/detach.h"
#include "platform/time/calendar.h"
#include "platform/text/qtext.h"

namespace notes {

using platform::sql::Micros;

namespace {

using platform::qtext;

// The form works with bare instants; this and stored convert at its edges, and an absent time
// stays absent both ways.
std::optional<Micros> instantOf(const std::optional<DateTime>& t) {
    return t ? std::optional<Micros>(t->instant()) : std::nullopt;
}

std::optional<DateTime> stored(const std::optional<Micros>& t) {
    return t ? std::optional<DateTime>(DateTime::local(*t)) : std::nullopt;
}

}  // namespace

// The clock decides what "now" means for the labels and the pickers; an empty one is replaced by
// currentTime, so _clock can be called without a check.
TaskFormModel::TaskFormModel(Scope& scope, TaskFormRequest request, Clock clock, QObject* parent)
    : QObject(parent), _scope(&scope), _request(std::move(request)), _clock(clock ? std::move(clock) : Clock(currentTime)) {
    if (const auto& t = _request.existing) {
        _title = qtext(t->title);
        // Missing notes open as an empty text; saveNow turns blank notes back into none through
        // clearNotes.
        _notes = qtext(t->notes.value_or(""));
        _due = instantOf(t->dueAt);
        _reminder = instantOf(t->reminderAt);
        _lead = t->reminderLeadMinutes;
        _priority = t->priority;
    } else {
        _title = qtext(_request.initialTitle);
    }
}

TaskFormModel::~TaskFormModel() {
    *_alive = false;
    // A form destroyed while open still reports closed, so a listener waiting for that signal gets
    // it. The flag falls first, so a slot that reads isOpen sees false.
    if (_open) {
        _open = false;
        Q_EMIT closed();
    }
}

Micros TaskFormModel::_now() const { return _clock(); }

QString TaskFormModel::heading() const { return isNew() ? QStringLiteral("New task") : QStringLiteral("Details"); }
QString TaskFormModel::cancelLabel() const { return canEdit() ? QStringLiteral("Cancel") : QStringLiteral("Close"); }
QString TaskFormModel::saveLabel() const { return isNew() ? QStringLiteral("Add") : QStringLiteral("Save"); }
// Taken from the request and not from _title, so this CONSTANT property keeps its value while the
// user types.
QString TaskFormModel::initialTitle() const {
    return _request.existing ? qtext(_request.existing->title) : qtext(_request.initialTitle);
}
QString TaskFormModel::initialNotes() const {
    return _request.existing ? qtext(_request.existing->notes.value_or("")) : QString();
}

QString TaskFormModel::dueText() const {
    return _due ? qtext(whenLabel(*_due, _now(), platform::sql::localZone())) : QString();
}
QString TaskFormModel::reminderText() const {
    return _reminder ? qtext(whenLabel(*_reminder, _now(), platform::sql::localZone())) : QString();
}

// The qualifier is needed: a plain leadIndex would find this member, which takes no argument.
int TaskFormModel::leadIndex() const { return notes::leadIndex(_lead); }

QStringList TaskFormModel::leadLabels() const {
    QStringList out;
    for (const auto& c : leadChoices()) out << QString::fromUtf8(c.label);
    return out;
}

QStringList TaskFormModel::priorityLabels() const {
    QStringList out;
    for (const char* label : notes::priorityLabels()) out << QString::fromUtf8(label);
    return out;
}

QString TaskFormModel::footer() const { return _request.existing ? qtext(taskFooter(*_request.existing)) : QString(); }

void TaskFormModel::setLeadIndex(int index) {
    const auto& choices = leadChoices();
    if (!canEdit()) return;
    // An index outside the choices gives a lead of 0 instead of being ignored: with five choices 4
    // is the last one accepted, while -1 and 5 both give 0.
    _lead = index >= 0 && index < static_cast<int>(choices.size()) ? choices[static_cast<std::size_t>(index)].minutes : 0;
    Q_EMIT changed();
}

void TaskFormModel::setPriority(int priority) {
    // A priority outside 0 to 3 is dropped, not clamped: 4 leaves the earlier value.
    if (!canEdit() || priority < 0 || priority > 3) return;
    _priority = priority;
    Q_EMIT changed();
}

void TaskFormModel::clearDue() {
    if (!canEdit()) return;
    _due.reset();
    Q_EMIT changed();
}

void TaskFormModel::clearReminder() {
    if (!canEdit()) return;
    _reminder.reset();
    Q_EMIT changed();
}

QVariantMap TaskFormModel::pickerStart(const QString& which) const {
    const auto* zone = platform::sql::localZone();
    const Micros now = _now();
    const bool reminder = which == QLatin1String("reminder");
    const Micros start = notes::pickerStart(reminder ? _reminder : _due, now, zone);
    const int thisYear = int(platform::time::localDate(now, zone).year());
    // If the local year is 2025, the range runs from 1 January 2024 to 1 January 2030.
    const int firstYear = thisYear - 1;
    const int lastYear = thisYear + 5;
    const auto wall = platform::time::localTime(start, zone);
    // The floor gives the day and the rest gives the time: 14:35 leaves 875 minutes, which become
    // hour 14 and minute 35. Flooring keeps the rest from going negative for times before 1970.
    const auto day = std::chrono::floor<date::days>(wall);
    date::year_month_day ymd{day};
    const auto minutes = std::chrono::floor<std::chrono::minutes>(wall - day).count();
    // Opens on the range's nearest end when the start lies outside it.
    if (int(ymd.year()) < firstYear) ymd = date::year{firstYear} / 1 / 1;
    // The last selectable day is 1 January itself, so 2 January of that year is pulled back too.
    // Only the date is moved; the hour and minute stay those of the start.
    if (ymd > date::year_month_day{date::year{lastYear} / 1 / 1}) ymd = date::year{lastYear} / 1 / 1;
    return {{"year", int(ymd.year())},
            {"month", int(unsigned(ymd.month()))},
            {"day", int(unsigned(ymd.day()))},
            {"hour", static_cast<int>(minutes / 60)},
            {"minute", static_cast<int>(minutes % 60)},
            {"firstYear", firstYear},
            {"lastYear", lastYear}};
}

void TaskFormModel::pickDue(int year, int month, int day) {
    // A picker can answer after the form has closed; such an answer is dropped.
    if (!_open || !canEdit()) return;
    _due = dueOn(year, month, day, platform::sql::localZone());
    Q_EMIT changed();
}

void TaskFormModel::pickReminder(int year, int month, int day, int hour, int minute) {
    if (!_open || !canEdit()) return;
    _reminder = atLocal(year, month, day, hour, minute, platform::sql::localZone());
    Q_EMIT changed();
}

void TaskFormModel::pickReminderDay(int year, int month, int day) {
    // Only the hour and minute are used: with a start at 18:30, picking the 12th gives the 12th at
    // 18:30. The guards are those of pickReminder.
    const QVariantMap start = pickerStart(QStringLiteral("reminder"));
    pickReminder(year, month, day, start.value("hour").toInt(), start.value("minute").toInt());
}

void TaskFormModel::save() { platform::async::detach(saveNow(), "save a task"); }

QCoro::Task<> TaskFormModel::saveNow() {
    if (!_open || !canEdit()) co_return;
    const QString title = _title.trimmed();
    if (title.isEmpty()) {
        _error = QStringLiteral("What needs doing?");
        Q_EMIT changed();
        co_return;
    }
    // Copied before the write, because the form can be destroyed while it runs and _alive could
    // then no longer be read through this.
    auto alive = _alive;
    Scope* scope = _scope;
    try {
        if (!_request.existing) {
            const auto& user = scope->auth().state().user;
            // Copies, so a change of the auth state during the write does not reach them. With no
            // user both are empty strings.
            const std::string name = user ? user->name : std::string();
            const std::string ulid = user ? user->ulid : std::string();
            NewTask options;
            options.notes = _notes.toStdString();
            options.dueAt = stored(_due);
            options.reminderAt = stored(_reminder);
            options.reminderLeadMinutes = _lead;
            options.priority = _priority;
            const std::string text = title.toStdString();
            co_await scope->taskRepository().create(name, ulid, _request.taskListUlid, text, std::move(options));
        } else {
            TaskEdit edit;
            edit.title = title.toStdString();
            edit.notes = _notes.toStdString();
            // Each value that may be absent travels with a flag saying that it was removed:
            // without a due time, dueAt is empty and clearDue is true. Notes of only spaces count
            // as removed.
            edit.clearNotes = _notes.trimmed().isEmpty();
            edit.dueAt = stored(_due);
            edit.clearDue = !_due;
            edit.reminderAt = stored(_reminder);
            edit.clearReminder = !_reminder;
            edit.reminderLeadMinutes = _lead;
            edit.priority = _priority;
            co_await scope->taskRepository().update(_request.existing->ulid, std::move(edit));
        }
    } catch (const std::exception&) {
        // The sheet stays open with what went wrong.
        if (!*alive) co_return;
        // current_exception gives the failure only inside the handler, so the text is made here.
        _error = saveFailedText(std::current_exception());
        Q_EMIT changed();
        co_return;
    }
    // Closing waits for the write to succeed. If the form was dismissed meanwhile, _close does
    // nothing.
    if (*alive) _close();
}

void TaskFormModel::remove() { platform::async::detach(removeNow(), "delete a task"); }

QCoro::Task<> TaskFormModel::removeNow() {
    if (!_open || !canDelete()) co_return;
    auto alive = _alive;
    // Nothing is caught here: a failure skips _close, leaves the form open and passes to whoever
    // runs this coroutine.
    co_await _scope->taskRepository().softDelete(_request.existing->ulid);
    if (*alive) _close();
}

// Save, delete and dismiss all end here; the guard keeps a second call from sending the signal
// again.
void TaskFormModel::_close() {
    if (!_open) return;
    _open = false;
    Q_EMIT closed();
}

}  // namespace notes
