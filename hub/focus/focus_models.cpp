/*
 * Turns parsed JSON objects into the value structs the Focus code passes around, and derives a few
 * answers from them, such as which lists a strict session holds. Each fromJson fills a fresh
 * struct key by key through the json_read helpers, giving a default where one is wanted. Nested
 * values take the same path: a status reads its sessions, and a list its items, through their own
 * fromJson. No state is kept between calls; the system clock stands in for missing session times.
 */
#include "hub/focus/focus_models.h"

#include <limits>

#include <QtCore/QString>

#include "hub/focus/focus_errors.h"
#include "hub/focus/json_read.h"

namespace focus {

namespace jr = json_read;

namespace {

// "id" when it holds a value, else "ulid": service rows and cloud rows share readers.
std::string idOrUlid(const nlohmann::json& map) {
    // An "id" that is present but null counts as missing, so {"id": null, "ulid": "A1"} falls
    // through to the ulid. When both hold a value, "id" wins.
    const auto* id = jr::find(map, "id");
    if (id != nullptr && !id->is_null()) return jr::textForm(*id);
    return jr::id(map, "ulid");
}

// The cast is needed because system_clock may tick finer than a microsecond, and chrono does not
// drop precision implicitly.
Timestamp nowMicros() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

}  // namespace

std::chrono::microseconds FocusSession::duration() const {
    // A recorded end wins over the planned one: a session planned from 10:00 to 10:50 but ended at
    // 10:20 gives 20 minutes.
    const auto end = endedAt.value_or(endsAt);
    return end > startedAt ? end - startedAt : std::chrono::microseconds(0);
}

FocusSession FocusSession::fromJson(const nlohmann::json& map, Timestamp now) {
    FocusSession s;
    s.id = jr::id(map, "id");
    s.source = jr::text(map, "source", "quick");
    // Both fallbacks use the same instant, so a session with neither time lasts exactly zero.
    s.startedAt = jr::timestamp(map, "started_at").value_or(now);
    s.endsAt = jr::timestamp(map, "ends_at").value_or(now);
    s.endedAt = jr::timestamp(map, "ended_at");
    s.endReason = jr::text(map, "end_reason");
    s.strict = jr::flag(map, "strict");
    s.blocklistIds = jr::idList(jr::find(map, "blocklist_ids"));
    s.scheduleId = jr::text(map, "schedule_id");
    return s;
}

FocusSession FocusSession::fromJson(const nlohmann::json& map) { return fromJson(map, nowMicros()); }

// The union over strict sessions without a recorded end. Running sessions holding {a, b} and {b,
// c} give {a, b, c}. The clock is not consulted, so a session past its planned end still holds its
// lists until endedAt is set.
std::set<std::string> FocusStatus::strictLockedListIds() const {
    std::set<std::string> ids;
    for (const auto& s : sessions)
        if (s.strict && !s.endedAt) ids.insert(s.blocklistIds.begin(), s.blocklistIds.end());
    return ids;
}

std::set<std::string> FocusStatus::strictLockedScheduleIds() const {
    std::set<std::string> ids;
    for (const auto& s : sessions)
        if (s.strict && !s.endedAt && s.scheduleId) ids.insert(*s.scheduleId);
    return ids;
}

FocusStatus FocusStatus::fromJson(const nlohmann::json& map) {
    FocusStatus st;
    const auto* state = jr::find(map, "state");
    // Only the exact string "focusing" counts. A missing key, another text or another type reads
    // as not focusing and does not throw.
    st.focusing = state != nullptr && state->is_string() && *state == "focusing";
    // Read once, so that sessions in one reply that lack a time all get the same one.
    const auto now = nowMicros();
    st.sessions = jr::objects<FocusSession>(
        map, "sessions", [now](const nlohmann::json& m) { return FocusSession::fromJson(m, now); });
    st.endsAt = jr::timestamp(map, "ends_at");
    // Taken as sent, not worked out from the sessions; the locked sets go by each session's own
    // flag.
    st.strict = jr::flag(map, "strict");
    if (const auto* next = jr::find(map, "next_scheduled"); next != nullptr && next->is_object()) {
        st.nextScheduledAt = jr::timestamp(*next, "at");
        st.nextScheduledName = jr::text(*next, "name");
    }
    st.appliedHosts = jr::whole(map, "applied_hosts");
    st.extensionConnected = jr::flag(map, "extension_connected");
    return st;
}

FocusItem FocusItem::fromJson(const nlohmann::json& map) {
    FocusItem item;
    item.id = idOrUlid(map);
    item.pattern = jr::text(map, "pattern", "");
    item.kind = jr::text(map, "kind", "domain");
    jr::text(map, "note");  // not kept, but its type is checked like every text
    return item;
}

FocusList FocusList::fromJson(const nlohmann::json& map) {
    FocusList list;
    list.id = idOrUlid(map);
    list.name = jr::text(map, "name", "Unnamed");
    list.sortOrder = jr::whole(map, "sort_order");
    list.items = jr::objects<FocusItem>(map, "items", &FocusItem::fromJson);
    // Read for the type check alone, like an item's note.
    jr::text(map, "color");
    jr::text(map, "icon");
    return list;
}

nlohmann::ordered_json FocusSchedule::toJson() const {
    // The outer braces become an object because each inner pair starts with a string; one entry
    // without a leading string would turn the whole value into an array.
    return nlohmann::ordered_json{
        {"id", id},
        {"name", name},
        {"enabled", enabled},
        {"days_of_week", daysOfWeek},
        {"start_time", startTime},
        {"end_time", endTime},
        {"timezone", timezone},
        {"strict", strict},
        {"blocklist_ids", blocklistIds},
    };
}

FocusSchedule FocusSchedule::copyWith(bool enabledValue) const {
    FocusSchedule copy = *this;
    copy.enabled = enabledValue;
    return copy;
}

FocusSchedule FocusSchedule::fromJson(const nlohmann::json& map) {
    FocusSchedule s;
    s.id = idOrUlid(map);
    s.name = jr::text(map, "name", "Unnamed");
    const auto* enabled = jr::find(map, "enabled");
    // Only a literal false switches a schedule off. Missing, null, 0 or the text "false" all leave
    // it on.
    s.enabled = !(enabled != nullptr && enabled->is_boolean() && !enabled->get<bool>());
    if (const auto* days = jr::find(map, "days_of_week"); days != nullptr && !days->is_null()) {
        if (!days->is_array()) throw FormatError("Unreadable answer: \"days_of_week\" is not a list.");
        for (const auto& day : *days) {
            const auto n = jr::wholeValue(day, "days_of_week");
            // Checked before the narrowing cast, which could otherwise turn 4294967297 into 1 and
            // so into Monday.
            if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
                throw FormatError("Unreadable answer: \"days_of_week\" is out of range.");
            s.daysOfWeek.push_back(static_cast<int>(n));
        }
    }
    s.startTime = jr::text(map, "start_time", "09:00");
    s.endTime = jr::text(map, "end_time", "17:00");
    s.timezone = jr::text(map, "timezone", "UTC");
    s.strict = jr::flag(map, "strict");
    const auto* ids = jr::find(map, "blocklist_ids");
    // Null falls back like a missing key, but an empty "blocklist_ids" array is a value and stops
    // the fallback.
    if (ids == nullptr || ids->is_null()) ids = jr::find(map, "blocklist_ulids");
    s.blocklistIds = jr::idList(ids);
    return s;
}

ServiceAccount ServiceAccount::fromJson(const nlohmann::json& map) {
    ServiceAccount a;
    a.signedIn = jr::flag(map, "signed_in");
    a.email = jr::text(map, "email");
    a.lastSyncAt = jr::timestamp(map, "last_sync_at");
    a.lastSyncError = jr::text(map, "last_sync_error");
    a.pending = jr::whole(map, "pending");
    return a;
}

// The pro flag outranks the plan text. The empty check must come before text.at(0), which needs at
// least one character. For "team", first is 1 and the result is "T" + "eam".
std::string FocusPlan::label() const {
    if (pro) return "Pro";
    if (plan.empty()) return "Free";
    const QString text = QString::fromStdString(plan);
    // The first character may be a surrogate pair.
    const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return (text.left(first).toUpper() + text.mid(first)).toStdString();
}

FocusPlan FocusPlan::fromJson(const nlohmann::json& map) {
    FocusPlan p;
    p.plan = jr::text(map, "plan", "free");
    p.pro = jr::flag(map, "pro");
    p.planUntil = jr::timestamp(map, "plan_until");
    return p;
}

FocusDevice FocusDevice::fromJson(const nlohmann::json& map) {
    FocusDevice d;
    d.ulid = jr::id(map, "ulid");
    d.name = jr::text(map, "name", "Unnamed PC");
    d.appVersion = jr::text(map, "app_version");
    d.lastSeenAt = jr::timestamp(map, "last_seen_at");
    d.revokedAt = jr::timestamp(map, "revoked_at");
    jr::text(map, "os");
    return d;
}

FocusPreset FocusPreset::fromJson(const nlohmann::json& map) {
    FocusPreset p;
    p.key = jr::id(map, "key");
    // The key doubles as the default name, so it has to be read first.
    p.name = jr::text(map, "name", p.key);
    p.patternCount = jr::whole(map, "pattern_count");
    return p;
}

TopBlocked TopBlocked::fromJson(const nlohmann::json& map) {
    TopBlocked t;
    t.domain = jr::id(map, "domain");
    t.count = jr::whole(map, "count");
    return t;
}

}  // namespace focus
