// The friend list over 200 shared groups (40 friends' pair groups, 160 trips and
// households shared with them) holding 5,000 expenses: rebuilt after one new expense by
// the builder the live friend list keeps (and, for comparison, from nothing),
// against a plain loop over the same expenses summing their amounts, in the same samples.
// Prints the medians, the 99th percentiles, the ratio of the medians and whether the
// rebuild fits one 16 ms frame.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "budget/features/shared/friends.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFriends = 40;
constexpr int kGroups = 200;
constexpr int kExpenses = 5000;
constexpr int kSamples = 200;

// The user ulid ties memberships together: the same one in two groups means the same friend, while
// the member ulid is unique to one group.
budget::SharedMemberRow member(std::string ulid, std::string name, std::string user) {
    budget::SharedMemberRow m;
    m.ulid = std::move(ulid);
    m.name = std::move(name);
    m.status = "active";
    m.userUlid = std::move(user);
    return m;
}

// Payer and amount follow from `n` and the member count alone, so each run works on the same data.
// The group needs at least one member, since the payer is picked modulo the member count.
void addExpense(budget::SharedGroupBundle& g, int n) {
    budget::SharedExpenseRow e;
    e.ulid = "E" + std::to_string(n);
    e.groupUlid = g.group.ulid;
    const auto& payer = g.members[static_cast<std::size_t>(n) % g.members.size()];
    e.paidByMemberUlid = payer.ulid;
    // The base divides evenly among the members and `n % 97` adds an uneven rest. Expense 1 falls
    // in pair group 31: 300 * 2 + 1 = 601, split below into 300 and 301.
    e.amountMinor = 300 * static_cast<std::int64_t>(g.members.size()) + n % 97;
    std::map<std::string, std::int64_t> shares;
    std::int64_t left = e.amountMinor;
    for (std::size_t i = 0; i < g.members.size(); ++i) {
        // The last member takes what is left instead of the rounded-down quotient, so the shares
        // add up to the amount exactly.
        const std::int64_t share = i + 1 == g.members.size() ? left : e.amountMinor / static_cast<std::int64_t>(g.members.size());
        shares[g.members[i].ulid] = share;
        left -= share;
    }
    // Stored before the expense is moved into the list, because the key is read from `e.ulid`.
    g.shares[e.ulid] = std::move(shares);
    g.expenses.push_back(std::move(e));
}

}  // namespace

int main() {
    std::vector<budget::SharedGroupBundle> groups;
    for (int g = 0; g < kGroups; ++g) {
        budget::SharedGroupBundle b;
        b.group.ulid = "G" + std::to_string(g);
        b.group.currency = g % 5 == 0 ? "USD" : "EUR";
        b.group.myMemberUlid = b.group.ulid + "-ME";
        b.members.push_back(member(b.group.myMemberUlid, "Me", "U-ME"));
        if (g < kFriends) {
            b.group.kind = "pair";
            b.members.push_back(member(b.group.ulid + "-F", "Friend " + std::to_string(g), "U" + std::to_string(g)));
        } else {
            b.group.kind = g % 3 == 0 ? "household" : "trip";
            for (int k = 0; k < 3; ++k) {
                // The offsets 0, 11 and 22 differ modulo 40, so a group's three friends are
                // distinct; group 40 gets friends 0, 11 and 22. Their user ulids are those of the
                // pair groups, so one friend turns up in several groups.
                const int f = (g * 7 + k * 11) % kFriends;
                b.members.push_back(member(b.group.ulid + "-M" + std::to_string(k), "Friend " + std::to_string(f),
                                           "U" + std::to_string(f)));
            }
        }
        b.group.name = "Group " + std::to_string(g);
        groups.push_back(std::move(b));
    }
    // 31 shares no factor with 200, so 200 consecutive expenses reach each group once, and 5,000
    // leave 25 in each.
    for (int n = 0; n < kExpenses; ++n) addExpense(groups[static_cast<std::size_t>(n * 31) % groups.size()], n);

    budget::FriendsBuilder builder;
    // An untimed first build, so each timed call on this builder follows one over the same groups
    // with one expense fewer.
    builder.build(groups);
    std::vector<double> rebuild;
    std::vector<double> fresh;
    std::vector<double> plain;
    std::int64_t sink = 0;
    for (int s = 0; s < kSamples; ++s) {
        // One new expense in one group, as a sync delivers it.
        auto& changed = groups[static_cast<std::size_t>(s) % groups.size()];
        // Numbering goes on from 5,000, which keeps expense ulids unique. With 200 samples over
        // 200 groups, each group gets one extra expense, added before the clock starts.
        addExpense(changed, kExpenses + s);

        const auto z = Clock::now();
        const auto all = budget::buildFriends(groups);
        const auto a = Clock::now();
        const auto friends = builder.build(groups);
        const auto b = Clock::now();
        std::int64_t total = 0;
        for (const auto& g : groups)
            for (const auto& e : g.expenses) total += e.amountMinor;
        const auto c = Clock::now();

        // The results feed the printed checksum, so the compiler can't drop the summing loop as
        // unused. This runs after the last clock reading.
        sink += total + static_cast<std::int64_t>(friends.size());
        for (const auto& f : friends)
            for (const auto& [currency, amount] : f.totals()) sink += amount;
        sink += static_cast<std::int64_t>(all.size());
        fresh.push_back(std::chrono::duration<double, std::milli>(a - z).count());
        rebuild.push_back(std::chrono::duration<double, std::milli>(b - a).count());
        plain.push_back(std::chrono::duration<double, std::milli>(c - b).count());
    }
    const double rebuildMedian = bench::percentile(rebuild, 0.5);
    const double plainMedian = bench::percentile(plain, 0.5);
    std::printf("friends rebuild:  median %.3f ms, p99 %.3f ms\n", rebuildMedian, bench::percentile(rebuild, 0.99));
    std::printf("fresh build:      median %.3f ms, p99 %.3f ms\n", bench::percentile(fresh, 0.5),
                bench::percentile(fresh, 0.99));
    std::printf("plain loop:       median %.3f ms, p99 %.3f ms\n", plainMedian, bench::percentile(plain, 0.99));
    std::printf("ratio of medians: %.1f\n", plainMedian > 0 ? rebuildMedian / plainMedian : 0.0);
    std::printf("within one 16 ms frame: %s\n", rebuildMedian <= 16.0 ? "yes" : "no");
    std::printf("(checksum %lld)\n", static_cast<long long>(sink));
    return 0;
}
