#pragma once
// The data the local servers start with (and return to with --reset).

#include <chrono>
#include <string>

#include "testkit/fake_budget_server.h"
#include "testkit/fake_focus_cloud.h"
#include "testkit/fake_notes_server.h"
#include "testkit/fake_radar_server.h"

namespace devserver {

// Three dozen advisories over the four severities, the three lists and read and unread,
// plus the advisory sources.
void seedRadar(testkit::FakeRadarServer& radar, std::chrono::system_clock::time_point now);
// Two block lists with their sites, a work-hours schedule, the free plan and two devices.
void seedFocusCloud(testkit::FakeFocusCloud& cloud, std::chrono::system_clock::time_point now);

// The two people the budget and notes samples are about: the demo account and the second
// one, who shares with it.
struct SamplePeople {
    std::string me;
    std::string meName;
    std::string other;
    std::string otherName;
};

// Three folios, income and expense categories and a month of transactions up to today
// (two of them today) in euros for the demo account, a folio for the other one, and a
// household group of the two with categories, expenses and a settle-up.
void seedBudget(testkit::FakeBudgetServer& budget, const SamplePeople& people,
                std::chrono::system_clock::time_point now);
// Three task lists with tasks (overdue, due today, one with a reminder, one done), four
// notes (one with a checklist, one pinned), and the two people as friends.
void seedNotes(testkit::FakeNotesServer& notes, const SamplePeople& people, std::chrono::system_clock::time_point now);

}  // namespace devserver
