/*
 * Lists the controller's schedules as rows and drives the form that creates or changes one. The
 * page model rebuilds its rows on each controller change; opening the form makes a fresh editor
 * from a copy of the stored schedule, or from defaults, and shows it in a sheet. Edits stay in the
 * editor until a save assembles a schedule and sends it: success emits the closed signal, failure
 * leaves its text in the form. The editor follows the controller only for the lists on offer, so a
 * change to the stored schedule does not disturb what was typed.
 */
#include "hub/focus/qml/focus_schedules_model.h"

#include <algorithm>

#include "hub/focus/focus_controller.h"
#include "hub/focus/local_timezone.h"
#include "hub/focus/qml/focus_format.h"
#include "hub/focus/qml/focus_report.h"
#include "hub/src/hub/qml/hub.h"
#include "hub/src/ui_kit/qml/page_kit.h"
#include "platform/text/qtext.h"

namespace focus {

namespace {

using platform::qtext;

// Seven entries for the day numbers 1 to 7 that toggleDay accepts, while the array index starts at
// 0.
const char* const kDayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

const QString kFormError = QStringLiteral("Give it a name, pick days and at least one list.");

// "America/New_York" reads "America/New York"; "Etc/UTC" reads "UTC".
QString placeName(const std::string& zone) {
    QString name = qtext(zone);
    if (name.startsWith(QLatin1String("Etc/"))) name = name.mid(4);
    return name.replace(QLatin1Char('_'), QLatin1Char(' '));
}

}  // namespace

// Compares text, which matches clock order only for zero-padded 24-hour times. "22:00" to "06:00"
// ends the next day, "09:00" to "17:00" does not, and equal times such as "09:00" and "09:00"
// count as ending the next day.
bool endsNextDay(const std::string& start, const std::string& end) { return end <= start; }

QString scheduleLine(const FocusSchedule& schedule, const std::vector<FocusList>& lists) {
    QString times = qtext(schedule.startTime) + QChar(0x2013) + qtext(schedule.endTime);
    if (endsNextDay(schedule.startTime, schedule.endTime)) times += QStringLiteral(" (next day)");
    QStringList parts{describeDays(schedule.daysOfWeek), times, listNames(lists, schedule.blocklistIds)};
    if (schedule.strict) parts << QStringLiteral("Strict");
    // An empty part, for instance when no list name is found, would otherwise leave a stray
    // separator in the line.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

// ---- ScheduleEditorModel

ScheduleEditorModel::ScheduleEditorModel(hub::Hub* hub, std::optional<FocusSchedule> schedule, std::string zone,
                                         QObject* parent)
    : QObject(parent), _hub(hub), _existing(std::move(schedule)) {
    // An existing schedule keeps its own timezone and the `zone` argument is ignored; only a new
    // one takes it.
    if (_existing) {
        _name = qtext(_existing->name);
        _days.insert(_existing->daysOfWeek.begin(), _existing->daysOfWeek.end());
        _start = _existing->startTime;
        _end = _existing->endTime;
        _listIds.insert(_existing->blocklistIds.begin(), _existing->blocklistIds.end());
        _strict = _existing->strict;
        _zone = _existing->timezone;
    } else {
        // No name or list is preset, so a new form is not valid until both are given.
        _days = {1, 2, 3, 4, 5};
        _start = "09:00";
        _end = "17:00";
        _zone = std::move(zone);
    }
    if (_hub) connect(&_hub->focus(), &FocusController::changed, this, &ScheduleEditorModel::_updateLists);
    _updateLists();
}

QString ScheduleEditorModel::title() const {
    return _existing ? QStringLiteral("Schedule") : QStringLiteral("New schedule");
}

void ScheduleEditorModel::setName(const QString& name) {
    // An unchanged value stops here, so it neither clears an error nor signals, and a two-way
    // binding cannot loop.
    if (name == _name) return;
    _name = name;
    _edited();
}

void ScheduleEditorModel::_edited() {
    // An error from the controller goes away at the first edit, but the form's own error stays
    // until the form is valid. With the name and the lists both missing, typing a name keeps the
    // message; picking a list as well clears it.
    if (!_error.isEmpty() && (!_formError || valid())) {
        _error.clear();
        _formError = false;
    }
    emit changed();
}

QStringList ScheduleEditorModel::dayNames() const {
    QStringList names;
    for (const char* name : kDayNames) names << QString::fromLatin1(name);
    return names;
}

QVariantList ScheduleEditorModel::selectedDays() const {
    QVariantList days;
    for (int day : _days) days << day;
    return days;
}

QString ScheduleEditorModel::zoneLine() const {
    QString line = placeName(_zone);
    if (endsNextDay(_start, _end)) line += QStringLiteral(" · ends the next day");
    return line;
}

QStringList ScheduleEditorModel::selectedListIds() const {
    QStringList ids;
    for (const auto& id : _listIds) ids << qtext(id);
    return ids;
}

void ScheduleEditorModel::setStrict(bool strict) {
    if (strict == _strict) return;
    _strict = strict;
    _edited();
}

void ScheduleEditorModel::_updateLists() {
    QVariantList lists;
    if (_hub) {
        for (const auto& list : _hub->focus().lists()) {
            lists.append(QVariantMap{{QStringLiteral("id"), qtext(list.id)}, {QStringLiteral("name"), qtext(list.name)}});
        }
    }
    // The controller signals for other changes too; comparing first keeps the chips from being
    // rebuilt when the lists are the same.
    if (lists == _lists) return;
    _lists = lists;
    emit listsChanged();
}

// The times are not tested here; their setters refuse an empty text.
bool ScheduleEditorModel::valid() const { return !_name.trimmed().isEmpty() && !_days.empty() && !_listIds.empty(); }

FocusSchedule ScheduleEditorModel::schedule() const {
    FocusSchedule out;
    // A new schedule goes out with an empty id and switched on. An edited one keeps its id and its
    // on or off state, which the form does not change.
    out.id = _existing ? _existing->id : std::string();
    out.name = _name.trimmed().toStdString();
    out.enabled = _existing ? _existing->enabled : true;
    out.daysOfWeek.assign(_days.begin(), _days.end());
    out.startTime = _start;
    out.endTime = _end;
    out.timezone = _zone;
    out.strict = _strict;
    // The chips' order, which is the controller's order of the lists; ids of lists that
    // went away meanwhile stay as they were chosen.
    for (const auto& list : _lists) {
        const std::string id = list.toMap().value(QStringLiteral("id")).toString().toStdString();
        if (_listIds.count(id) != 0) out.blocklistIds.push_back(id);
    }
    // Appends the chosen ids the first loop did not meet. With lists A, B and C on offer and B, A
    // and a deleted X chosen, the first loop gives A, B and this one adds X.
    for (const auto& id : _listIds) {
        if (std::find(out.blocklistIds.begin(), out.blocklistIds.end(), id) == out.blocklistIds.end())
            out.blocklistIds.push_back(id);
    }
    return out;
}

void ScheduleEditorModel::toggleDay(int day) {
    if (day < 1 || day > 7) return;
    // `erase` returns how many entries it removed; zero means the day was not selected, so it is
    // added.
    if (!_days.erase(day)) _days.insert(day);
    _edited();
}

void ScheduleEditorModel::toggleList(const QString& id) {
    const std::string key = id.toStdString();
    if (!_listIds.erase(key)) _listIds.insert(key);
    _edited();
}

kit::TimeRequest* ScheduleEditorModel::_ask(bool start) {
    // The editor is the parent, so a request that never finishes is destroyed with it.
    auto* request = new kit::TimeRequest(qtext(start ? _start : _end), this);
    connect(request, &kit::KitRequest::finished, this, [this, request, start] {
        const auto& answer = request->answer();
        // A picker closed without an answer leaves the time as it was.
        if (answer) {
            if (start) {
                setStartTime(answer->toString());
            } else {
                setEndTime(answer->toString());
            }
        }
        // Deletion is deferred because the request is still emitting `finished` when this runs.
        request->deleteLater();
    });
    return request;
}

kit::TimeRequest* ScheduleEditorModel::askStart() { return _ask(true); }
kit::TimeRequest* ScheduleEditorModel::askEnd() { return _ask(false); }

void ScheduleEditorModel::setStartTime(const QString& time) {
    if (time.isEmpty() || time.toStdString() == _start) return;
    _start = time.toStdString();
    _edited();
}

void ScheduleEditorModel::setEndTime(const QString& time) {
    if (time.isEmpty() || time.toStdString() == _end) return;
    _end = time.toStdString();
    _edited();
}

void ScheduleEditorModel::_answer(QCoro::Task<std::optional<std::string>> work) {
    // Save and remove both return early while this is set, so one form has at most one operation
    // under way.
    _busy = true;
    emit changed();
    auto wait = [](QPointer<ScheduleEditorModel> self, QCoro::Task<std::optional<std::string>> work) -> QCoro::Task<> {
        const auto message = co_await std::move(work);
        // The editor can be replaced while the controller works; the outcome is then dropped.
        if (!self) co_return;
        self->_busy = false;
        if (message) {
            self->_error = qtext(*message);
            // Marks the text as the controller's, so the next edit clears it even if the form is
            // valid already.
            self->_formError = false;
            emit self->changed();
        } else {
            emit self->changed();
            // Comes after `changed`, so listeners see the form no longer busy before it closes.
            emit self->closed();
        }
    };
    runDetached(wait(this, std::move(work)), "focus schedule");
}

void ScheduleEditorModel::save() {
    if (_busy) return;
    // An incomplete form is answered with a message and never reaches the controller.
    if (!valid()) {
        _error = kFormError;
        _formError = true;
        emit changed();
        return;
    }
    if (!_hub) return;
    _answer(_hub->focus().saveSchedule(schedule()));
}

void ScheduleEditorModel::remove() {
    // A schedule that was never saved has nothing to delete.
    if (_busy || !_hub || !_existing) return;
    _answer(_hub->focus().deleteSchedule(_existing->id));
}

// ---- FocusSchedulesModel

FocusSchedulesModel::FocusSchedulesModel(QObject* parent)
    : KeyedRows(parent), _zone([] { return localIanaTimezone(); }) {}

hub::Hub* FocusSchedulesModel::hub() const { return _hub.data(); }

FocusController* FocusSchedulesModel::_controller() const { return _hub ? &_hub->focus() : nullptr; }

void FocusSchedulesModel::setHub(hub::Hub* hub) {
    if (_hub == hub) return;
    // Without this the previous controller would still trigger rebuilds here.
    if (_hub) disconnect(&_hub->focus(), nullptr, this, nullptr);
    _hub = hub;
    if (_hub) connect(&_hub->focus(), &FocusController::changed, this, &FocusSchedulesModel::_update);
    emit hubChanged();
    _update();
}

bool FocusSchedulesModel::_locked(const std::string& id) const {
    // Asks the controller for its current state instead of reading the row, which is only as fresh
    // as the last update.
    const auto* c = _controller();
    return c && c->status().strictLockedScheduleIds().count(id) != 0;
}

void FocusSchedulesModel::_update() {
    std::vector<FocusScheduleRow> rows;
    if (const auto* c = _controller()) {
        const auto locked = c->status().strictLockedScheduleIds();
        for (const auto& schedule : c->schedules()) {
            rows.push_back({schedule.id, qtext(schedule.name), scheduleLine(schedule, c->lists()), schedule.enabled,
                            locked.count(schedule.id) != 0});
        }
    }
    apply(std::move(rows));
    // Also needed when no row changed: whether a schedule can be created, and the empty text,
    // depend on the block lists.
    emit changed();
}

bool FocusSchedulesModel::canCreate() const {
    const auto* c = _controller();
    return c && !c->lists().empty();
}

QString FocusSchedulesModel::emptyText() const {
    if (!canCreate()) {
        return QStringLiteral(
            "Make a block list first. Then a schedule can start focus on its own, for example on weekdays from 9:00 to "
            "17:00.");
    }
    return QStringLiteral(
        "No schedules yet. A schedule starts focus on its own, for example on weekdays from 9:00 to 17:00, even when "
        "this window is closed.");
}

QVariant FocusSchedulesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& row = _items[static_cast<std::size_t>(index.row())];
    switch (role) {
        case IdRole: return qtext(row.key);
        case NameRole: return row.name;
        case LineRole: return row.line;
        case EnabledRole: return row.enabled;
        case LockedRole: return row.locked;
        // A locked schedule cannot be turned off; one that is off can still be turned on.
        case SwitchableRole: return !(row.locked && row.enabled);
        default: return {};
    }
}

QHash<int, QByteArray> FocusSchedulesModel::roleNames() const {
    return {{IdRole, "scheduleId"}, {NameRole, "name"},     {LineRole, "line"},
            {EnabledRole, "switchedOn"}, {LockedRole, "locked"}, {SwitchableRole, "switchable"}};
}

void FocusSchedulesModel::edit(QQuickItem* context, const QString& id, QQmlComponent* body) {
    auto* c = _controller();
    if (!c || !body) return;
    std::optional<FocusSchedule> schedule;
    // An empty id asks for a new schedule, which needs at least one block list; an id that is no
    // longer known opens nothing.
    if (!id.isEmpty()) {
        const std::string key = id.toStdString();
        const auto it = std::find_if(c->schedules().begin(), c->schedules().end(),
                                     [&](const FocusSchedule& s) { return s.id == key; });
        if (it == c->schedules().end()) return;
        // A copy, so the form does not depend on the controller's own storage while it is open.
        schedule = *it;
    } else if (!canCreate()) {
        return;
    }
    // Deferred, because the page may still be bound to the old editor until `editorChanged` below
    // has been handled.
    if (_editor) _editor->deleteLater();
    // The local timezone is looked up only for a new schedule; an existing one brings its own.
    auto* editor = new ScheduleEditorModel(_hub, std::move(schedule), id.isEmpty() ? _zone() : std::string(), this);
    _editor = editor;
    emit editorChanged();
    // The form stays until the next editor replaces it: the closing sheet still shows it.
    auto work = [](QPointer<QQuickItem> page, QPointer<QQmlComponent> body, QString title) -> QCoro::Task<> {
        if (page && body) co_await hub::showSheet(page, std::move(title), body);
    };
    runDetached(work(context, body, editor->title()), "focus schedule editor");
}

void FocusSchedulesModel::open(QQuickItem* context, const QString& id, QQmlComponent* body) {
    // The lock is tested here because edit makes no such test itself.
    if (_locked(id.toStdString())) {
        hub::toast(context, kLockedScheduleText);
        return;
    }
    edit(context, id, body);
}

void FocusSchedulesModel::toggle(QQuickItem* context, const QString& id, bool enabled) {
    auto* c = _controller();
    if (!c) return;
    const std::string key = id.toStdString();
    // Only switching off is refused under a lock, in line with SwitchableRole; switching on goes
    // through.
    if (!enabled && _locked(key)) return;
    runDetached(report(context, c->toggleSchedule(key, enabled)), "focus toggle schedule");
}

}  // namespace focus
