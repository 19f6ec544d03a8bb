/*
 * Turns reminder candidates into a time-ordered list of notifications and works out the step from
 * one such list to the next. plan filters the candidates, computes fire times, takes ids from
 * reminderId and then separates tasks that hash to the same id. diff matches two plans by that id
 * and compares the matches with operator==. An id moved by a clash depends on the other
 * candidates, so it can change from one plan to the next although the task did not.
 */
#include "notes/domain/reminder_planner.h"

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include <QtCore/QString>

#include "notes/core/text.h"

namespace notes {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Insertion-ordered index by id: a later duplicate replaces the value in place.
struct ById {
    // Points into the list given to the constructor, which must stay alive and unchanged while the
    // index is used.
    std::vector<const PlannedReminder*> order;
    std::unordered_map<std::int32_t, std::size_t> position;

    explicit ById(const std::vector<PlannedReminder>& list) {
        order.reserve(list.size());
        position.reserve(list.size());
        for (const PlannedReminder& r : list) {
            // emplace leaves an id already present alone, so ids 5, 9, 5 give two slots, with the
            // third reminder in the first of them.
            const auto [it, added] = position.emplace(r.id, order.size());
            if (added) order.push_back(&r);
            else order[it->second] = &r;
        }
    }
    const PlannedReminder* find(std::int32_t id) const {
        const auto it = position.find(id);
        return it == position.end() ? nullptr : order[it->second];
    }
};

}  // namespace

bool PlannedReminder::operator==(const PlannedReminder& other) const {
    return id == other.id && fireAt.instant() == other.fireAt.instant() && fireAt.isUtc() == other.fireAt.isUtc() &&
           title == other.title && body == other.body;
}

// Mixes the same fields that operator== compares. The task ULID has to stay out here as well, or
// two equal reminders could hash apart.
std::size_t PlannedReminderHash::operator()(const PlannedReminder& r) const {
    std::size_t h = std::hash<std::int32_t>{}(r.id);
    const auto mix = [&h](std::size_t v) { h = h * 31 + v; };
    mix(std::hash<std::int64_t>{}(r.fireAt.instant().time_since_epoch().count()));
    mix(r.fireAt.isUtc() ? 1 : 0);
    mix(std::hash<std::string>{}(r.title));
    // An absent body and an empty one are unequal, so the absent one gets a constant of its own.
    mix(r.body ? std::hash<std::string>{}(*r.body) : 0x9E3779B9u);
    return h;
}

std::int32_t reminderId(std::string_view taskUlid) {
    std::uint32_t h = 0x811C9DC5u;
    const auto step = [&h](std::uint32_t unit) {
        // FNV-1a order: XOR first, then multiply. The unsigned product wraps modulo 2^32, which
        // the hash relies on.
        h ^= unit;
        h *= 16777619u;
    };
    if (isAscii(taskUlid)) {
        // A ULID is ASCII: each byte is one UTF-16 code unit.
        for (const char c : taskUlid) step(static_cast<unsigned char>(c));
    } else {
        const QString text = QString::fromUtf8(taskUlid.data(), static_cast<qsizetype>(taskUlid.size()));
        for (const QChar unit : text) step(unit.unicode());
    }
    // Clearing the top bit keeps the id non-negative: an empty text leaves 0x811C9DC5 and returns
    // 0x011C9DC5.
    return static_cast<std::int32_t>(h & 0x7FFFFFFFu);
}

std::vector<PlannedReminder> ReminderPlanner::plan(const std::vector<ReminderCandidate>& candidates, Micros now) {
    std::vector<PlannedReminder> out;
    for (const ReminderCandidate& c : candidates) {
        if (!c.reminderAt || c.completed || c.deleted) continue;
        // One minute is 60,000,000 microseconds. A lead of 90 minutes is 5,400,000,000, more than
        // 32 bits hold, so the product needs the 64-bit leadMinutes.
        const Micros fire = c.reminderAt->instant() - std::chrono::microseconds(c.leadMinutes * 60'000'000);
        // A fire time equal to now is dropped too: a 10:00 reminder with a 30 minute lead is gone
        // from a plan made at 9:30.
        if (fire <= now) continue;
        PlannedReminder r;
        r.id = reminderId(c.taskUlid);
        r.taskUlid = c.taskUlid;
        // Without a lead the reminder time is the fire time; skip the zone look-up.
        if (c.leadMinutes == 0) r.fireAt = *c.reminderAt;
        else r.fireAt = c.reminderAt->isUtc() ? DateTime::utc(fire) : DateTime::local(fire);
        const std::string_view title = trimmedView(c.title);
        r.title = title.empty() ? "Reminder" : std::string(title);
        r.body = c.listTitle;
        out.push_back(std::move(r));
    }

    // Two tasks on one id would leave one of them unscheduled: move the later ULIDs on.
    std::unordered_map<std::int32_t, std::vector<PlannedReminder*>> byId;
    byId.reserve(out.size());
    // These pointers stay valid because out no longer grows. The final sort moves the elements, so
    // it has to come after the ids are settled.
    for (PlannedReminder& r : out) byId[r.id].push_back(&r);
    if (byId.size() != out.size()) {
        std::unordered_set<std::int32_t> taken;
        for (const auto& [id, _] : byId) taken.insert(id);
        // Ordered by id, since ids taken for one clash are lost to the next; the unordered map's
        // own order could give different results for the same tasks.
        std::map<std::int32_t, std::vector<PlannedReminder*>> clashes;
        for (auto& [id, members] : byId)
            if (members.size() > 1) clashes.emplace(id, members);
        for (auto& [id, members] : clashes) {
            std::sort(members.begin(), members.end(),
                      [](const PlannedReminder* a, const PlannedReminder* b) { return a->taskUlid < b->taskUlid; });
            std::int32_t next = id;
            for (std::size_t i = 1; i < members.size(); ++i) {
                // Skip a task listed twice: it keeps the id of its first entry.
                if (members[i]->taskUlid == members[i - 1]->taskUlid) {
                    members[i]->id = members[i - 1]->id;
                    continue;
                }
                // Tasks A, B and C on id 7 with another task on 8: A keeps 7, B skips 8 and gets
                // 9, C gets 10. After the highest id the search goes on from 0.
                do {
                    next = next == 0x7FFFFFFF ? 0 : next + 1;
                } while (taken.count(next));
                taken.insert(next);
                members[i]->id = next;
            }
        }
    }

    // Reminders due at the same instant keep the order of their candidates.
    std::stable_sort(out.begin(), out.end(),
                     [](const PlannedReminder& a, const PlannedReminder& b) { return a.fireAt.instant() < b.fireAt.instant(); });
    return out;
}

ReminderDiff ReminderPlanner::diff(const std::vector<PlannedReminder>& previous, const std::vector<PlannedReminder>& next) {
    const ById before(previous);
    const ById after(next);
    ReminderDiff d;
    for (const PlannedReminder* r : before.order)
        if (!after.find(r->id)) d.cancel.push_back(r->id);
    for (const PlannedReminder* r : after.order) {
        const PlannedReminder* old = before.find(r->id);
        // A changed reminder is listed here under its existing id and not in cancel, so whoever
        // applies the diff has to replace what is waiting under that id.
        if (!old || !(*old == *r)) d.schedule.push_back(*r);
    }
    return d;
}

}  // namespace notes
