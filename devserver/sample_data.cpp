/*
 * Fills the fake Radar, focus, budget and notes servers with sample content whose dates are
 * counted back or forward from a given `now`, so it looks recent whenever it is made. Each seed
 * function builds JSON rows from small tables and hands them to its server: one by one for Radar,
 * focus and notes, as a single state document for budget. Ids are fixed text plus a counter, which
 * lets rows point at each other and come out the same on every reset. The seed functions share the
 * helpers at the top but no state, so none depends on another having run.
 */
#include "devserver/sample_data.h"

#include <ctime>
#include <string>

#include "devserver/wire.h"

namespace devserver {

using nlohmann::json;

namespace {

// One program on one machine. seedRadar builds the title, the affected entry and the fix text of
// an item from it, so the two versions are written down just here.
struct Component {
    const char* name;
    const char* installed;
    const char* fixed;
    const char* asset;
};

// The position of a row counts: seedRadar numbers its items through this table once per problem
// and derives level, status and age from that number. Inserting a row therefore changes the look
// of the items after it.
const Component kComponents[] = {
    {"openssl", "3.0.13", "3.0.14", "web-01"},      {"nginx", "1.24.0", "1.26.1", "web-01"},
    {"postgresql", "15.5", "15.7", "db-01"},        {"openssh", "9.3p1", "9.8p1", "bastion"},
    {"curl", "8.4.0", "8.9.1", "build-agent"},      {"log4j-core", "2.14.1", "2.17.1", "billing-api"},
    {"libwebp", "1.3.1", "1.3.2", "office-laptop"}, {"glibc", "2.36", "2.37", "db-01"},
    {"node", "20.10.0", "20.15.1", "billing-api"},  {"redis", "7.0.11", "7.2.5", "cache-01"},
    {"sudo", "1.9.13", "1.9.15", "bastion"},        {"xz-utils", "5.6.0", "5.6.2", "build-agent"},
};

// The title ends in a space because the component's name and installed version are appended to it,
// as in "Denial of service in nginx 1.24.0".
struct Problem {
    const char* title;
    const char* summary;
};

// The first row must stay the code execution one: seedRadar recognises it by its address and gives
// its items the two highest levels.
const Problem kProblems[] = {
    {"Remote code execution in ", "A crafted request lets an attacker run code on the host."},
    {"Denial of service in ", "A malformed input makes the service stop answering."},
    {"Information disclosure in ", "Memory contents can leak to an unauthenticated client."},
};

// Writes n as exactly two digits, so n must be from 0 to 99: 7 ends in "07", 35 in "35". The
// sample needs 0 to 35, and a higher limit would need another digit taken from the zeros.
std::string ulidFor(int n) {
    std::string text = "01JRADAR0000000000000000";
    text += static_cast<char>('0' + n / 10);
    text += static_cast<char>('0' + n % 10);
    return text;
}

// A ULID made of a fixed prefix and a number, so the sample rows are the same on every reset.
// Prefixes are Crockford base 32 (no I, L, O or U): the apps skip rows with other ULIDs.
std::string sampleUlid(const std::string& prefix, int n) {
    // Zeros fill the gap up to 26 characters: prefix "01JBF" and 11 leave 26 - 5 - 2 = 19 of them.
    // Prefix and digits together must not exceed 26, or the unsigned subtraction wraps and the
    // string constructor throws. Numbers may repeat between kinds of rows because each kind has
    // its own prefix.
    std::string digits = std::to_string(n);
    return prefix + std::string(26 - prefix.size() - digits.size(), '0') + digits;
}

// The local calendar day `daysAgo` before `now`, as "YYYY-MM-DD".
std::string localDay(std::chrono::system_clock::time_point now, int daysAgo) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now - std::chrono::hours(24 * daysAgo));
    std::tm local{};
    localtime_r(&t, &local);
    // "YYYY-MM-DD" takes 10 characters and the terminator, so 16 leaves room to spare.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// Today's local midnight plus `hours`, as an instant.
std::chrono::system_clock::time_point todayAt(std::chrono::system_clock::time_point now, int hours) {
    // Goes through the broken-down local time so that the date stays today's and just the clock
    // time is replaced: at 14:37:20, hours = 9 gives 09:00:00 of the same day. The result can thus
    // lie before or after `now`.
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    local.tm_hour = hours;
    local.tm_min = 0;
    local.tm_sec = 0;
    // Lets mktime work out whether summer time applies at the new hour. Keeping the flag of `now`
    // could shift the result by an hour on the day the clocks change.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

}  // namespace

// Pairs each of the 3 problems with each of the 12 components, which makes 36 items numbered 0 to
// 35. The variety comes from remainders of that number instead of random values, so a reset brings
// back the same mix.
void seedRadar(testkit::FakeRadarServer& radar, std::chrono::system_clock::time_point now) {
    // The order matters: code execution items alternate between the first two, the others rotate
    // through the last three. Item 12, the first denial of service, gets kLevels[1 + 0],
    // "heads_up".
    static const char* kLevels[] = {"critical", "heads_up", "important", "fyi"};
    // "open" is listed three times so that half of the items are open; the other three statuses
    // get a sixth each.
    static const char* kStatuses[] = {"open", "open", "open", "acknowledged", "snoozed", "resolved"};
    int n = 0;
    for (const auto& problem : kProblems) {
        for (const auto& component : kComponents) {
            const int i = n++;
            // Code execution is critical or heads-up; the other kinds spread over the rest.
            const char* level = &problem == &kProblems[0] ? kLevels[i % 2] : kLevels[1 + i % 3];
            const char* status = kStatuses[i % 6];
            // Items are 7 hours apart: number 0 was first seen 1 hour ago, number 35 was 246 hours
            // ago, a little over ten days.
            const auto firstSeen = now - std::chrono::hours(7 * i + 1);
            // Number 5 is a useful one to trace: unconfirmed as 5 % 11 is 5, "heads_up" as 5 % 2
            // is 1, resolved, already read, with a CVSS of 6.5 + 2 * 0.5 = 7.5 and "fix" as its
            // last change. The epss factor repeats after 30 items, so it peaks at 0.02 + 0.027 *
            // 29 = 0.803 and stays below 1. An empty json() is null: snoozed_until is set just for
            // snoozed items, and changed_at and last_change are set or null together.
            json item = {
                {"ulid", ulidFor(i)},
                {"level", level},
                {"title", std::string(problem.title) + component.name + " " + component.installed},
                {"summary", problem.summary},
                {"unconfirmed", i % 11 == 5},
                {"cve_ids", json::array({"CVE-2026-" + std::to_string(21000 + 37 * i)})},
                {"kev", std::string(level) == "critical" && i % 4 == 0},
                {"epss", 0.02 + 0.027 * (i % 30)},
                {"cvss", std::string(level) == "critical" ? 9.8 : std::string(level) == "fyi" ? 3.7 : 6.5 + (i % 3) * 0.5},
                {"affected", json::array({{{"asset_ulid", "01JASSET00000000000000000" + std::to_string(i % 6)},
                                           {"asset_name", component.asset},
                                           {"component", component.name},
                                           {"installed_version", component.installed},
                                           {"fixed_version", component.fixed}}})},
                {"fix", std::string("Upgrade ") + component.name + " to " + component.fixed + "."},
                {"status", status},
                {"snoozed_until", std::string(status) == "snoozed" ? json(isoUtc(now + std::chrono::hours(20))) : json()},
                {"first_seen_at", isoUtc(firstSeen)},
                {"updated_at", isoUtc(firstSeen + std::chrono::hours(2))},
                {"unread", i % 3 != 2},
                {"changed_at", i % 5 == 0 ? json(isoUtc(firstSeen + std::chrono::hours(1))) : json()},
                {"last_change", i % 5 == 0 ? json(i % 10 == 0 ? "kev" : "fix") : json()},
            };
            radar.addItem(std::move(item));
        }
    }
    // Two sources have run lately; the third waits for a key and has null as its last run, so
    // readers of this list must accept a source that never ran.
    radar.setSources(json::array({
        {{"name", "NVD"}, {"status", "ok"}, {"last_run_at", isoUtc(now - std::chrono::minutes(12))}},
        {{"name", "CISA KEV"}, {"status", "ok"}, {"last_run_at", isoUtc(now - std::chrono::minutes(40))}},
        {{"name", "GitHub advisories"}, {"status", "needs_key"}, {"last_run_at", nullptr}},
    }));
}

// Puts in the blocklists, then the items and the schedule that name them, then the plan and the
// devices. Rows refer to a list by its ulid, never by its name.
void seedFocusCloud(testkit::FakeFocusCloud& cloud, std::chrono::system_clock::time_point now) {
    // Kept in variables because the items, and for this one the schedule too, must repeat exactly
    // the same id.
    const std::string distractions = "01jf0000000000000000000b01";
    const std::string shopping = "01jf0000000000000000000b02";
    cloud.putRow("blocklists", {{"ulid", distractions}, {"name", "Distractions"}, {"color", nullptr},
                                {"icon", nullptr}, {"sort_order", 0}, {"deleted_at", nullptr}});
    cloud.putRow("blocklists", {{"ulid", shopping}, {"name", "Shopping"}, {"color", nullptr}, {"icon", nullptr},
                                {"sort_order", 1}, {"deleted_at", nullptr}});
    int n = 0;
    // The counter is shared by both lists, which keeps the ids distinct, and starts at 10 so that
    // the number has two digits and the ids keep one length: the six items end in c10 to c15.
    const auto item = [&](const std::string& list, const char* pattern) {
        cloud.putRow("blocklist_items", {{"ulid", "01jf0000000000000000000c" + std::to_string(10 + n++)},
                                         {"blocklist_ulid", list},
                                         {"pattern", pattern},
                                         {"kind", "domain"},
                                         {"note", nullptr},
                                         {"deleted_at", nullptr}});
    };
    for (const char* site : {"youtube.com", "reddit.com", "x.com", "news.ycombinator.com"}) item(distractions, site);
    for (const char* site : {"amazon.com", "ebay.com"}) item(shopping, site);
    // The times are in UTC, unlike the budget days and the task times below, which follow the
    // machine's local time. Just the Distractions list is attached, so Shopping belongs to no
    // schedule.
    cloud.putRow("schedules", {{"ulid", "01jf0000000000000000000s01"},
                               {"name", "Work hours"},
                               {"enabled", true},
                               {"days_of_week", json::array({1, 2, 3, 4, 5})},
                               {"start_time", "09:00"},
                               {"end_time", "12:30"},
                               {"timezone", "UTC"},
                               {"strict", false},
                               {"blocklist_ids", json::array({distractions})},
                               {"deleted_at", nullptr}});
    cloud.setPlan({{"plan", "free"}, {"pro", false}});
    // The second device was last seen 40 days ago and revoked 30 days ago. The first has no
    // revoked_at key at all, not even a null one.
    cloud.setDevices(json::array({
        {{"ulid", "01jf0000000000000000000d01"}, {"name", "Office PC"}, {"os", "Windows"}, {"app_version", "0.2.10"},
         {"last_seen_at", isoUtc(now - std::chrono::hours(1))}},
        {{"ulid", "01jf0000000000000000000d02"}, {"name", "Old laptop"}, {"os", "Windows"}, {"app_version", "0.2.4"},
         {"last_seen_at", isoUtc(now - std::chrono::hours(24 * 40))},
         {"revoked_at", isoUtc(now - std::chrono::hours(24 * 30))}},
    }));
}

// Builds two users and the household they share as one document and loads it in a single call at
// the end. The arrays are copied into that document, so each must be complete before `state` is
// made; a row pushed later would be lost.
void seedBudget(testkit::FakeBudgetServer& budget, const SamplePeople& people,
                std::chrono::system_clock::time_point now) {
    using Json = testkit::FakeBudgetServer::Json;
    // Rows are stamped a little in the past and in ascending order, as the server keeps them.
    int stamp = 0;
    // Every call is 1 ms later than the one before, so rows must be built in the order their
    // stamps should have. The 36 rows made here use up 36 ms of the 30 minutes, which keeps every
    // stamp in the past.
    const auto updated = [&] {
        return testkit::FakeBudgetServer::isoTime(now - std::chrono::minutes(30) + std::chrono::milliseconds(++stamp));
    };

    const std::string checking = sampleUlid("01JBF", 1), cash = sampleUlid("01JBF", 2), savings = sampleUlid("01JBF", 3);
    Json folios = Json::array();
    // Amounts are decimal strings, not numbers, so "1850.00" keeps its cents exactly. Currency and
    // colour are the same for all three accounts and therefore not parameters.
    const auto folio = [&](const std::string& ulid, const char* name, const char* type, const char* start,
                           const char* icon, int position) {
        folios.push_back({{"ulid", ulid},       {"name", name},          {"type", type},
                          {"starting_balance", start}, {"currency", "EUR"}, {"color", "#6C4BD8"},
                          {"icon", icon},       {"tracked", true},       {"archived", false},
                          {"position", position}, {"updated_at", updated()}, {"deleted_at", nullptr}});
    };
    folio(checking, "Checking", "checking", "1850.00", "🏦", 0);
    folio(cash, "Cash", "cash", "120.00", "💶", 1);
    folio(savings, "Savings", "savings", "5000.00", "🐖", 2);

    struct Category {
        const char* name;
        const char* kind;
        const char* icon;
        const char* color;
    };
    // The entries below find their category by this name, so a renamed category has to be renamed
    // there as well.
    const Category kCategories[] = {
        {"Groceries", "expense", "🛒", "#4CAF50"}, {"Rent", "expense", "🏠", "#E5544B"},
        {"Transport", "expense", "🚌", "#2196F3"}, {"Eating out", "expense", "🍜", "#FF9800"},
        {"Fun", "expense", "🎬", "#9C27B0"},      {"Salary", "income", "💼", "#009688"},
    };
    Json categories = Json::array();
    int position = 0;
    for (const auto& c : kCategories) {
        // The ulid counts from 1 and the position from 0: Groceries has number 1 at position 0.
        categories.push_back({{"ulid", sampleUlid("01JBC", position + 1)}, {"name", c.name}, {"kind", c.kind},
                              {"color", c.color}, {"icon", c.icon}, {"is_default", false}, {"archived", false},
                              {"position", position}, {"updated_at", updated()}, {"deleted_at", nullptr}});
        ++position;
    }
    // Returns a reference object holding just the ulid, the form a transaction carries. An unknown
    // name gives null, so a typing mistake makes an uncategorised transaction and no error. The
    // array must be filled before the first call.
    const auto category = [&](const char* name) {
        for (const auto& c : categories)
            if (c["name"] == name) return Json{{"ulid", c["ulid"]}};
        return Json(nullptr);
    };

    // The amount has no sign; the type tells income from expense.
    struct Entry {
        int daysAgo;
        const char* type;
        const char* amount;
        const char* categoryName;
        const char* note;
        // True books the entry on the cash account, false on checking.
        bool cash;
    };
    // A month up to today; the last two are today's, for Home's spending figure.
    const Entry kEntries[] = {
        {29, "income", "3200.00", "Salary", "December salary", false},
        {28, "expense", "950.00", "Rent", "Rent", false},
        {27, "expense", "64.30", "Groceries", "Weekly shop", false},
        {25, "expense", "2.90", "Transport", "Bus ticket", true},
        {23, "expense", "38.00", "Eating out", "Dinner with Nico", false},
        {20, "expense", "58.75", "Groceries", "Weekly shop", false},
        {18, "expense", "49.00", "Transport", "Monthly pass", false},
        {15, "expense", "24.00", "Fun", "Cinema", true},
        {13, "expense", "71.20", "Groceries", "Weekly shop", false},
        {10, "expense", "16.40", "Eating out", "Lunch", true},
        {8, "expense", "12.99", "Fun", "Streaming", false},
        {6, "expense", "66.10", "Groceries", "Weekly shop", false},
        {3, "expense", "27.50", "Eating out", "Pizza", false},
        {1, "expense", "8.40", "Groceries", "Bakery", true},
        {0, "expense", "3.80", "Eating out", "Coffee", true},
        {0, "expense", "42.15", "Groceries", "Market", false},
    };
    Json transactions = Json::array();
    int n = 0;
    for (const auto& e : kEntries) {
        // The day it occurred and the stamp are independent: occurred_on goes back up to 29 days,
        // while updated_at lies within the last half hour for every row.
        transactions.push_back({{"ulid", sampleUlid("01JBT", ++n)},
                                {"type", e.type},
                                {"amount", e.amount},
                                {"occurred_on", localDay(now, e.daysAgo)},
                                {"note", e.note},
                                {"account", {{"ulid", e.cash ? cash : checking}}},
                                {"dest_account", nullptr},
                                {"category", category(e.categoryName)},
                                {"currency", "EUR"},
                                {"has_image", false},
                                {"items", Json::array()},
                                {"split", nullptr},
                                {"updated_at", updated()},
                                {"deleted_at", nullptr}});
    }
    // The one row with a target account: 200.00 goes from checking to savings, with no category.
    // It continues the counter, so after the 16 entries it is number 17, and it comes last by
    // stamp although it happened two days ago.
    transactions.push_back({{"ulid", sampleUlid("01JBT", ++n)},
                            {"type", "transfer"},
                            {"amount", "200.00"},
                            {"occurred_on", localDay(now, 2)},
                            {"note", "Monthly saving"},
                            {"account", {{"ulid", checking}}},
                            {"dest_account", {{"ulid", savings}}},
                            {"category", nullptr},
                            {"currency", "EUR"},
                            {"has_image", false},
                            {"items", Json::array()},
                            {"split", nullptr},
                            {"updated_at", updated()},
                            {"deleted_at", nullptr}});

    // Number 11 keeps this account apart from the demo user's 1 to 3, which have the same prefix.
    // It is the second user's whole ledger; their categories and transactions stay empty.
    Json otherFolios = Json::array({{{"ulid", sampleUlid("01JBF", 11)}, {"name", "Current account"},
                                     {"type", "checking"}, {"starting_balance", "900.00"}, {"currency", "EUR"},
                                     {"color", "#2196F3"}, {"icon", "🏦"}, {"tracked", true}, {"archived", false},
                                     {"position", 0}, {"updated_at", updated()}, {"deleted_at", nullptr}}});

    // The household the two share: the demo account owns it, both pay into it.
    const std::string group = sampleUlid("01JBG", 1);
    // Membership ids, distinct from the users' own ulids. Payers, shares and settlements name
    // these, and the members array in `state` ties each one to its user.
    const std::string mine = sampleUlid("01JBM", 1), theirs = sampleUlid("01JBM", 2);
    Json groupCategories = Json::array();
    // The loop below is written for exactly three rows, and the shared expenses refer to them by
    // index, so adding or reordering rows means changing both.
    const char* kGroupCategories[][2] = {{"Groceries", "🛒"}, {"Utilities", "💡"}, {"Household", "🧽"}};
    for (int i = 0; i < 3; ++i) {
        groupCategories.push_back({{"ulid", sampleUlid("01JBK", i + 1)}, {"group", group},
                                   {"name", kGroupCategories[i][0]}, {"icon", kGroupCategories[i][1]},
                                   {"color", "#7B8794"}, {"position", i}, {"updated_at", updated()},
                                   {"deleted_at", nullptr}});
    }
    // An expense split evenly between the two members.
    struct Shared {
        int daysAgo;
        const char* amount;
        // Written out, not computed, and used for both shares: twice this must equal the amount,
        // as 42.10 + 42.10 = 84.20.
        const char* half;
        // Index into the group categories, from 0 to 2; 1 is Utilities.
        int categoryIndex;
        const char* note;
        bool paidByMe;
    };
    const Shared kShared[] = {
        {26, "84.20", "42.10", 0, "Big shop", true},
        {19, "120.00", "60.00", 1, "Electricity", false},
        {12, "23.60", "11.80", 2, "Cleaning things", true},
        {4, "67.00", "33.50", 0, "Weekend shop", false},
    };
    Json expenses = Json::array();
    // Counting can start again because expenses have a ulid prefix of their own.
    n = 0;
    for (const auto& e : kShared) {
        // Whoever paid is also recorded as the one who entered the expense.
        const std::string payer = e.paidByMe ? mine : theirs;
        expenses.push_back({{"ulid", sampleUlid("01JBE", ++n)},
                            {"group", group},
                            {"amount", e.amount},
                            {"occurred_on", localDay(now, e.daysAgo)},
                            {"category", groupCategories[e.categoryIndex]["ulid"]},
                            {"note", e.note},
                            {"created_by", payer},
                            {"updated_by", nullptr},
                            {"paid_by", payer},
                            {"payers", nullptr},
                            {"split_mode", "equal"},
                            {"split_how", nullptr},
                            {"split_input", nullptr},
                            {"shares", Json::array({{{"member", mine}, {"amount", e.half}},
                                                    {{"member", theirs}, {"amount", e.half}}})},
                            {"my_ledger", nullptr},
                            {"split", nullptr},
                            {"updated_at", updated()},
                            {"deleted_at", nullptr}});
    }
    // Both ends are membership ids, like the payers above: 20.00 from the other member to the demo
    // user's.
    Json settlements = Json::array({{{"ulid", sampleUlid("01JBS", 1)}, {"group", group}, {"from", theirs},
                                     {"to", mine}, {"created_by", theirs}, {"amount", "20.00"},
                                     {"occurred_on", localDay(now, 9)}, {"note", "Settling up"},
                                     {"updated_at", updated()}, {"deleted_at", nullptr}}});
    // Takes the last stamp of all, which makes the group row newer than everything inside it.
    const Json groupRow = {{"ulid", group},          {"kind", "household"}, {"name", "Home"},
                           {"icon", "🏡"},           {"currency", "EUR"},   {"monthly_budget", "600.00"},
                           {"funder", nullptr},      {"updated_at", updated()}, {"deleted_at", nullptr}};

    // Users and groups are joined by ulid alone: a member's "user" must equal the "ulid" of one of
    // the users, here people.me as owner and people.other as member. last_tick_us is `now` in
    // microseconds since the epoch, about half an hour later than the newest row stamp.
    const Json state = {
        {"users", Json::array({{{"ulid", people.me},
                                {"name", people.meName},
                                {"default_currency", "EUR"},
                                {"ledger", {{"accounts", folios}, {"categories", categories}, {"transactions", transactions}}}},
                               {{"ulid", people.other},
                                {"name", people.otherName},
                                {"default_currency", "EUR"},
                                {"ledger", {{"accounts", otherFolios},
                                            {"categories", Json::array()},
                                            {"transactions", Json::array()}}}}})},
        {"groups", Json::array({{{"row", groupRow},
                                 {"members", Json::array({{{"ulid", mine}, {"user", people.me}, {"role", "owner"}, {"status", "active"}},
                                                          {{"ulid", theirs}, {"user", people.other}, {"role", "member"}, {"status", "active"}}})},
                                 {"categories", groupCategories},
                                 {"expenses", expenses},
                                 {"settlements", settlements}}})},
        {"invites", Json::array()},
        {"last_tick_us", std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count()},
    };
    budget.loadState(state);
}

// Fills the demo user's side: three task lists, seven tasks in them and four notes. Lists go in
// first because each task is put under a list's ulid.
void seedNotes(testkit::FakeNotesServer& notes, const SamplePeople& people, std::chrono::system_clock::time_point now) {
    // Takes any chrono duration, so hours and minutes can be mixed, as in hours(26) - minutes(i).
    const auto at = [&](std::chrono::system_clock::duration ago) { return isoUtc(now - ago); };
    // The short form of the user that rows embed as creator, editor or completer. It holds a copy
    // of the name, not just the id.
    const json me = {{"ulid", people.me}, {"name", people.meName}};
    using std::chrono::hours;
    using std::chrono::minutes;

    const std::string home = sampleUlid("01JNK", 1), work = sampleUlid("01JNK", 2), groceries = sampleUlid("01JNK", 3);
    notes.putTaskList(people.me, {{"ulid", home}, {"title", "Home"}, {"color", "default"}, {"archived", false},
                                  {"created_at", at(hours(24 * 20))}, {"updated_at", at(hours(30))}});
    notes.putTaskList(people.me, {{"ulid", work}, {"title", "Work"}, {"color", "default"}, {"archived", false},
                                  {"created_at", at(hours(24 * 20))}, {"updated_at", at(hours(29))}});
    notes.putTaskList(people.me, {{"ulid", groceries}, {"title", "Groceries"}, {"color", "default"}, {"archived", false},
                                  {"created_at", at(hours(24 * 12))}, {"updated_at", at(hours(28))}});

    int n = 0;
    // One counter serves all lists and sets the ulid, the position and the ages, so positions run
    // on from list to list: Work starts at 4, Groceries at 6. A later task was updated a minute
    // after the one before it. The two times are json so that a caller can pass either a text or
    // nullptr, which is stored as null.
    const auto task = [&](const std::string& list, const char* title, json due, json reminder, int priority,
                          bool done) {
        const int i = ++n;
        notes.putTask(list, {{"ulid", sampleUlid("01JNT", i)},
                             {"title", title},
                             {"notes", nullptr},
                             {"due_at", std::move(due)},
                             {"reminder_at", std::move(reminder)},
                             {"reminder_lead_minutes", nullptr},
                             {"priority", priority},
                             {"position", i},
                             {"recurrence_rule", nullptr},
                             {"completed_at", done ? json(at(hours(5))) : json()},
                             {"completed_by", done ? me : json()},
                             {"user_completions", json::array()},
                             {"assignees", json::array()},
                             {"created_by", me},
                             {"created_at", at(hours(24 * 5 + i))},
                             {"updated_at", at(hours(26) - minutes(i))}});
    };
    const auto todayAtText = [&](int hour) { return isoUtc(todayAt(now, hour)); };
    // Two open tasks count as due today on Home: one overdue, one due this evening.
    task(home, "Renew the passport", at(hours(48)), nullptr, 2, false);
    // Both times are today's by the local clock, so depending on when the data is made the 09:00
    // reminder, or even the 18:00 due time, may already have passed.
    task(home, "Pay the electricity bill", todayAtText(18), todayAtText(9), 1, false);
    // The one finished task, which makes its completed_at and completed_by the only ones that are
    // not null.
    task(home, "Water the plants", nullptr, nullptr, 0, true);
    // The three days are added to the instant before it becomes text, which is why todayAtText
    // cannot be used: due 72 hours after today's 10:00, with a reminder one hour earlier.
    task(work, "Prepare the quarterly report", isoUtc(todayAt(now, 10) + hours(24 * 3)),
         isoUtc(todayAt(now, 9) + hours(24 * 3)), 2, false);
    task(work, "Reply to the supplier", nullptr, nullptr, 0, false);
    task(groceries, "Oat milk", nullptr, nullptr, 0, false);
    task(groceries, "Apples", nullptr, nullptr, 0, false);

    // The number also sets the age, so a higher one is older: note 1 was edited 21 hours ago and
    // note 4 was 24 hours ago.
    const auto note = [&](int i, const char* title, json body, const char* color, bool pinned) {
        notes.putNote(people.me, {{"ulid", sampleUlid("01JNN", i)},
                                  {"title", title},
                                  {"body", std::move(body)},
                                  {"color", color},
                                  {"pinned", pinned},
                                  {"archived", false},
                                  {"last_edited_by", me},
                                  {"last_edited_at", at(hours(20 + i))},
                                  {"created_at", at(hours(24 * 10 + i))},
                                  {"updated_at", at(hours(20 + i))}});
    };
    // A body is an array of blocks even when it holds one paragraph. json::array says so
    // explicitly, since a bare brace list of string pairs can be taken for an object.
    const auto text = [](const char* paragraph) { return json::array({{{"type", "p"}, {"text", paragraph}}}); };
    // The one pinned note and the one with two kinds of block, a paragraph and a checklist with
    // both ticked and open items.
    note(1, "Packing for the trip",
         json::array({{{"type", "p"}, {"text", "Leave on Friday morning."}},
                      {{"type", "checklist"},
                       {"items", json::array({{{"text", "Passport"}, {"done", true}},
                                              {{"text", "Charger"}, {"done", false}},
                                              {{"text", "Rain jacket"}, {"done", false}}})}}}),
         "default", true);
    note(2, "Wi-Fi at the office", text("Network: Guest. Ask at the desk for today's code."), "default", false);
    note(3, "Book ideas", text("The long winter; A field guide to clouds; Notes on focus."), "default", false);
    note(4, "Meeting notes", text("Move the release to next week. Nico checks the invoices."), "default", false);

    // All that the other person gets here is this link; the lists, tasks and notes above belong to
    // the demo user.
    notes.befriend(people.me, people.other);
}

}  // namespace devserver
