#pragma once
// The values the Focus subsystem shares, read from the blocking service's replies
// and from the focus cloud. Reading never fails on a missing value (each field has a
// default); a value of the wrong type throws FormatError.

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/focus/iso_time.h"

namespace focus {

struct FocusSession {
    std::string id;
    std::string source = "quick";
    Timestamp startedAt{};
    Timestamp endsAt{};
    std::optional<Timestamp> endedAt;
    std::optional<std::string> endReason;
    bool strict = false;
    std::vector<std::string> blocklistIds;
    std::optional<std::string> scheduleId;

    // From the start to the end (or the planned end while running); never negative.
    std::chrono::microseconds duration() const;

    // A missing start or planned end reads as `now`.
    static FocusSession fromJson(const nlohmann::json& map, Timestamp now);
    static FocusSession fromJson(const nlohmann::json& map);

    bool operator==(const FocusSession&) const = default;
};

struct FocusStatus {
    bool focusing = false;
    std::vector<FocusSession> sessions;
    std::optional<Timestamp> endsAt;
    bool strict = false;
    std::optional<Timestamp> nextScheduledAt;
    std::optional<std::string> nextScheduledName;
    std::int64_t appliedHosts = 0;
    bool extensionConnected = false;

    // Lists and schedules held by a strict session that is still running.
    std::set<std::string> strictLockedListIds() const;
    std::set<std::string> strictLockedScheduleIds() const;

    static FocusStatus fromJson(const nlohmann::json& map);

    bool operator==(const FocusStatus&) const = default;
};

struct FocusItem {
    std::string id;
    std::string pattern;
    std::string kind = "domain";

    static FocusItem fromJson(const nlohmann::json& map);

    bool operator==(const FocusItem&) const = default;
};

struct FocusList {
    std::string id;
    std::string name = "Unnamed";
    std::int64_t sortOrder = 0;
    std::vector<FocusItem> items;

    static FocusList fromJson(const nlohmann::json& map);

    bool operator==(const FocusList&) const = default;
};

struct FocusSchedule {
    std::string id;  // empty until the schedule is saved
    std::string name = "Unnamed";
    bool enabled = true;
    std::vector<int> daysOfWeek;  // 1 = Monday ... 7 = Sunday
    std::string startTime = "09:00";
    std::string endTime = "17:00";
    std::string timezone = "UTC";
    bool strict = false;
    std::vector<std::string> blocklistIds;

    nlohmann::ordered_json toJson() const;
    FocusSchedule copyWith(bool enabled) const;

    static FocusSchedule fromJson(const nlohmann::json& map);

    bool operator==(const FocusSchedule&) const = default;
};

// The service's own sign-in.
struct ServiceAccount {
    bool signedIn = false;
    std::optional<std::string> email;
    std::optional<Timestamp> lastSyncAt;
    std::optional<std::string> lastSyncError;
    std::int64_t pending = 0;

    static ServiceAccount fromJson(const nlohmann::json& map);

    bool operator==(const ServiceAccount&) const = default;
};

struct FocusPlan {
    std::string plan = "free";
    bool pro = false;
    std::optional<Timestamp> planUntil;

    std::string label() const;

    static FocusPlan fromJson(const nlohmann::json& map);

    bool operator==(const FocusPlan&) const = default;
};

struct FocusDevice {
    std::string ulid;
    std::string name = "Unnamed PC";
    std::optional<std::string> appVersion;
    std::optional<Timestamp> lastSeenAt;
    std::optional<Timestamp> revokedAt;  // set once the device has been signed out

    static FocusDevice fromJson(const nlohmann::json& map);

    bool operator==(const FocusDevice&) const = default;
};

struct FocusPreset {
    std::string key;
    std::string name;
    std::int64_t patternCount = 0;

    static FocusPreset fromJson(const nlohmann::json& map);

    bool operator==(const FocusPreset&) const = default;
};

struct TopBlocked {
    std::string domain;
    std::int64_t count = 0;

    static TopBlocked fromJson(const nlohmann::json& map);

    bool operator==(const TopBlocked&) const = default;
};

}  // namespace focus
