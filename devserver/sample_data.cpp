#include "devserver/sample_data.h"

#include <string>

#include "devserver/wire.h"

namespace devserver {

using nlohmann::json;

namespace {

struct Component {
    const char* name;
    const char* installed;
    const char* fixed;
    const char* asset;
};

const Component kComponents[] = {
    {"openssl", "3.0.13", "3.0.14", "web-01"},      {"nginx", "1.24.0", "1.26.1", "web-01"},
    {"postgresql", "15.5", "15.7", "db-01"},        {"openssh", "9.3p1", "9.8p1", "bastion"},
    {"curl", "8.4.0", "8.9.1", "build-agent"},      {"log4j-core", "2.14.1", "2.17.1", "billing-api"},
    {"libwebp", "1.3.1", "1.3.2", "office-laptop"}, {"glibc", "2.36", "2.37", "db-01"},
    {"node", "20.10.0", "20.15.1", "billing-api"},  {"redis", "7.0.11", "7.2.5", "cache-01"},
    {"sudo", "1.9.13", "1.9.15", "bastion"},        {"xz-utils", "5.6.0", "5.6.2", "build-agent"},
};

struct Problem {
    const char* title;
    const char* summary;
};

const Problem kProblems[] = {
    {"Remote code execution in ", "A crafted request lets an attacker run code on the host."},
    {"Denial of service in ", "A malformed input makes the service stop answering."},
    {"Information disclosure in ", "Memory contents can leak to an unauthenticated client."},
};

std::string ulidFor(int n) {
    std::string text = "01JRADAR0000000000000000";
    text += static_cast<char>('0' + n / 10);
    text += static_cast<char>('0' + n % 10);
    return text;
}

}  // namespace

void seedRadar(testkit::FakeRadarServer& radar, std::chrono::system_clock::time_point now) {
    static const char* kLevels[] = {"critical", "heads_up", "important", "fyi"};
    static const char* kStatuses[] = {"open", "open", "open", "acknowledged", "snoozed", "resolved"};
    int n = 0;
    for (const auto& problem : kProblems) {
        for (const auto& component : kComponents) {
            const int i = n++;
            // Code execution is critical or heads-up; the other kinds spread over the rest.
            const char* level = &problem == &kProblems[0] ? kLevels[i % 2] : kLevels[1 + i % 3];
            const char* status = kStatuses[i % 6];
            const auto firstSeen = now - std::chrono::hours(7 * i + 1);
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
    radar.setSources(json::array({
        {{"name", "NVD"}, {"status", "ok"}, {"last_run_at", isoUtc(now - std::chrono::minutes(12))}},
        {{"name", "CISA KEV"}, {"status", "ok"}, {"last_run_at", isoUtc(now - std::chrono::minutes(40))}},
        {{"name", "GitHub advisories"}, {"status", "needs_key"}, {"last_run_at", nullptr}},
    }));
}

void seedFocusCloud(testkit::FakeFocusCloud& cloud, std::chrono::system_clock::time_point now) {
    const std::string distractions = "01jf0000000000000000000b01";
    const std::string shopping = "01jf0000000000000000000b02";
    cloud.putRow("blocklists", {{"ulid", distractions}, {"name", "Distractions"}, {"color", nullptr},
                                {"icon", nullptr}, {"sort_order", 0}, {"deleted_at", nullptr}});
    cloud.putRow("blocklists", {{"ulid", shopping}, {"name", "Shopping"}, {"color", nullptr}, {"icon", nullptr},
                                {"sort_order", 1}, {"deleted_at", nullptr}});
    int n = 0;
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
    cloud.setDevices(json::array({
        {{"ulid", "01jf0000000000000000000d01"}, {"name", "Office PC"}, {"os", "Windows"}, {"app_version", "0.2.10"},
         {"last_seen_at", isoUtc(now - std::chrono::hours(1))}},
        {{"ulid", "01jf0000000000000000000d02"}, {"name", "Old laptop"}, {"os", "Windows"}, {"app_version", "0.2.4"},
         {"last_seen_at", isoUtc(now - std::chrono::hours(24 * 40))},
         {"revoked_at", isoUtc(now - std::chrono::hours(24 * 30))}},
    }));
}

}  // namespace devserver
