// The budget app's small values: prefixed preferences, settings, filter, period, the
// account address, the link opener and the receipt-scan models.

#include <string>
#include <vector>

#include <date/tz.h>
#include <gtest/gtest.h>

#include "budget/app/ai.h"
#include "budget/app/budget_prefs.h"
#include "budget/app/env.h"
#include "budget/app/filters.h"
#include "budget/app/settings.h"
#include "platform/prefs/prefs.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

using namespace budget;

namespace {

// The order of the members matters: the store's path comes from dir, so dir must be built first.
// It is also destroyed last, after the store that uses its folder.
class PrefsTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    platform::prefs::Prefs store{dir.file("prefs.json")};
};

TEST_F(PrefsTest, PrefixedClearRemovesOnlyItsOwnKeys) {
    SharedPreferencesBudgetPrefs budgetPrefs(store, "budget.");
    testkit::runTask(budgetPrefs.setString(kCurrencyKey, "EUR"));
    testkit::runTask(budgetPrefs.setString(kThemeModeKey, "dark"));
    // Written straight to the store under another prefix, as a neighbour's key that the prefixed
    // clear must leave alone.
    store.setString("notes.theme_mode", "light");
    EXPECT_EQ(store.getString("budget.currency"), "EUR");
    EXPECT_EQ(budgetPrefs.getString(kCurrencyKey), "EUR");

    testkit::runTask(budgetPrefs.clear());
    EXPECT_FALSE(budgetPrefs.getString(kCurrencyKey));
    EXPECT_FALSE(store.containsKey("budget.theme_mode"));
    EXPECT_EQ(store.getString("notes.theme_mode"), "light");

    // Without a prefix the whole store goes.
    SharedPreferencesBudgetPrefs alone(store, "");
    testkit::runTask(alone.setString(kCurrencyKey, "USD"));
    testkit::runTask(alone.clear());
    // The notes value written earlier was still in the store, so an empty key list shows that this
    // clear took more than the currency.
    EXPECT_TRUE(store.keys().empty());
}

TEST_F(PrefsTest, SettingsReadStoredValuesWithFallbacks) {
    auto prefs = std::make_shared<SharedPreferencesBudgetPrefs>(store, "budget.");
    {
        SettingsNotifier settings(prefs);
        EXPECT_EQ(settings.state().themeMode, ThemeMode::system);
        EXPECT_EQ(settings.currency(), "USD");  // the app's one locale
    }
    // Nothing is stored yet, so the locale decides the currency.
    EXPECT_EQ(SettingsNotifier(prefs, "de_DE").currency(), "EUR");

    // "sepia" is no theme mode and reads as system, while the valid currency next to it is still
    // taken. One bad value does not reset the other.
    store.setString("budget.theme_mode", "sepia");
    store.setString("budget.currency", "CHF");
    SettingsNotifier stored(prefs);
    EXPECT_EQ(stored.state().themeMode, ThemeMode::system);
    EXPECT_EQ(stored.currency(), "CHF");

    int changes = 0;
    QObject::connect(&stored, &SettingsNotifier::changed, [&] { ++changes; });
    stored.setThemeMode(ThemeMode::dark);
    stored.setCurrency("JPY");
    // Both signals have arrived before the events are drained, so listeners are told at once. The
    // stored values are checked after drainEvents, since the writes need not be finished when the
    // setters return.
    EXPECT_EQ(changes, 2);
    testkit::drainEvents();
    EXPECT_EQ(store.getString("budget.theme_mode"), "dark");
    EXPECT_EQ(store.getString("budget.currency"), "JPY");
    // A new notifier over the same preferences reads both values back, which covers the text form
    // of the theme mode in both directions.
    EXPECT_EQ(SettingsNotifier(prefs).state(), (Settings{ThemeMode::dark, "JPY"}));
}

TEST(DeviceCurrency, FollowsTheLocaleAndFallsBackToUsd) {
    EXPECT_EQ(deviceCurrency(), "USD");
    EXPECT_EQ(deviceCurrency("de_DE"), "EUR");
    EXPECT_EQ(deviceCurrency("ja_JP"), "JPY");
    // The neutral locale has no currency code.
    EXPECT_EQ(deviceCurrency("C"), "USD");
}

TEST(TxnFilterTest, CopyWithKeepsReplacesOrClears) {
    // An empty argument to copyWith means keep, so it cannot also mean clear. The third argument
    // exists for that, and it wins even when a type is passed along with it.
    const TxnFilter start{TxnType::income, "rent"};
    EXPECT_EQ(start.copyWith(), start);
    EXPECT_EQ(start.copyWith(TxnType::expense).type, TxnType::expense);
    EXPECT_EQ(start.copyWith(std::nullopt, std::string("food")), (TxnFilter{TxnType::income, "food"}));
    EXPECT_EQ(start.copyWith(TxnType::expense, std::nullopt, true).type, std::nullopt);
}

TEST(DateRangeTest, MonthEndsOnItsLastDay) {
    const auto* zone = date::locate_zone("Europe/Berlin");
    using namespace date::literals;
    struct Case {
        date::year_month_day day, first, last;
    };
    const std::vector<Case> cases{
        {2024_y / 2 / 10, 2024_y / 2 / 1, 2024_y / 2 / 29},
        {2023_y / 2 / 28, 2023_y / 2 / 1, 2023_y / 2 / 28},
        {2025_y / 12 / 31, 2025_y / 12 / 1, 2025_y / 12 / 31},
    };
    for (const auto& c : cases) {
        // The input is 15:00 on the day, so the time of day must be dropped. The end of the range
        // is midnight at the start of the last day: for 10 February 2024 it is 29 February 00:00,
        // not 1 March.
        const DateRange range = DateRange::month(localMidnight(c.day, zone) + std::chrono::hours(15), zone);
        EXPECT_EQ(range.from, localMidnight(c.first, zone));
        EXPECT_EQ(range.to, localMidnight(c.last, zone));
    }
}

TEST(EnvTest, AccountUrlHasExactlyOneSlash) {
    EXPECT_EQ(Env::accountUrlOf("https://id.example"), "https://id.example/account");
    EXPECT_EQ(Env::accountUrlOf("https://id.example///"), "https://id.example/account");
    // "/account" has 8 characters. The address configured for the app is not spelled out here, so
    // the test checks just its ending and that no double slash comes before it.
    EXPECT_EQ(Env::accountUrl().substr(Env::accountUrl().size() - 8), "/account");
    EXPECT_EQ(Env::accountUrl().find("//account"), std::string::npos);
}

TEST(LinkOpenerTest, OpensOnlyWebLinksAndNeverThrows) {
    std::vector<std::string> launched;
    // Records what reaches the launcher. It throws before recording, so a link with "boom" does
    // not appear in the list compared at the end.
    const LinkOpener open = makeLinkOpener([&](const std::string& link) {
        if (link.find("boom") != std::string::npos) throw std::runtime_error("launcher failed");
        launched.push_back(link);
        return true;
    });
    EXPECT_TRUE(testkit::runTask(open("https://id.example/account")));
    // The scheme is matched without regard to case, and the link is passed on exactly as given.
    EXPECT_TRUE(testkit::runTask(open("HTTP://example.com/a")));
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@example.com", "", "not a link",
                                "https:///no-host"}) {
        // Refused links must not reach the launcher at all, which the final list confirms. An
        // https link without a host is among them.
        EXPECT_FALSE(testkit::runTask(open(refused))) << refused;
    }
    // The launcher's exception turns into false, so callers have one kind of failure to handle.
    EXPECT_FALSE(testkit::runTask(open("https://example.com/boom")));
    EXPECT_EQ(launched, (std::vector<std::string>{"https://id.example/account", "HTTP://example.com/a"}));
}

TEST(ScanProblemTest, ByCodeAndAction) {
    struct Case {
        const char* body;
        // Empty means the body is not a scan problem; the message and offer of that row are then
        // not looked at.
        std::optional<ScanProblemKind> kind;
        std::string message;
        bool offer;
    };
    // A non-empty message from the server replaces the default text. A missing configuration
    // offers the settings even when the action says "none", while a failed scan offers them just
    // when the action is "settings". Another code, no code, or a body that is not an object gives
    // no problem.
    const std::vector<Case> cases{
        {R"({"code":"ai_not_configured"})", ScanProblemKind::notConfigured, kScanNotConfiguredMessage, true},
        {R"({"code":"ai_not_configured","message":"Add a key.","action":"none"})", ScanProblemKind::notConfigured,
         "Add a key.", true},
        {R"({"code":"ai_failed","message":""})", ScanProblemKind::failed, kScanFailedMessage, false},
        {R"({"code":"ai_failed","message":"Too blurry.","action":"settings"})", ScanProblemKind::failed, "Too blurry.",
         true},
        {R"({"code":"other","message":"No."})", std::nullopt, "", false},
        {R"({"message":"No."})", std::nullopt, "", false},
        {R"(["ai_failed"])", std::nullopt, "", false},
    };
    for (const auto& c : cases) {
        const auto problem = ScanProblem::fromBody(Json::parse(c.body));
        // Must stop the test on a mismatch, because *c.kind below is read without a further check.
        ASSERT_EQ(problem.has_value(), c.kind.has_value()) << c.body;
        if (!problem) continue;
        EXPECT_EQ(problem->kind, *c.kind) << c.body;
        EXPECT_EQ(problem->message, c.message) << c.body;
        EXPECT_EQ(problem->offerSettings, c.offer) << c.body;
    }
}

TEST(ReceiptModels, NumberRuleEmptyDraftAndDates) {
    // Of the four items the bare 7 is skipped and three remain. "1,234.5" is read with its comma
    // dropped. An amount that is no number becomes 0, but a total of the same kind stays empty, so
    // an unreadable total is not mistaken for a free purchase. The warning 3 is kept as text.
    const auto draft = ReceiptDraft::fromJson(Json::parse(R"({
        "total": "abc", "confidence": 0.5, "warnings": ["dark", 3],
        "items": [{"name": "TV", "amount": "1,234.5"}, {"name": "x", "amount": "abc"}, 7, {"amount": 2}]})"));
    ASSERT_EQ(draft.items.size(), 3u);
    EXPECT_DOUBLE_EQ(draft.items[0].amount, 1234.5);
    EXPECT_DOUBLE_EQ(draft.items[1].amount, 0);
    EXPECT_EQ(draft.items[2].name, "");
    EXPECT_FALSE(draft.total);
    EXPECT_EQ(draft.warnings, (std::vector<std::string>{"dark", "3"}));
    EXPECT_FALSE(draft.isEmpty());

    const auto onlyWarnings = ReceiptDraft::fromJson(Json::parse(R"({"warnings": ["blurry"], "confidence": 0.2})"));
    // Warnings and confidence describe the scan and not the receipt, so a draft with nothing else
    // is empty. A merchant alone is enough to make it count.
    EXPECT_TRUE(onlyWarnings.isEmpty());
    EXPECT_FALSE(ReceiptDraft::fromJson(Json::parse(R"({"merchant": "Shop"})")).isEmpty());

    ReceiptDraft dated;
    dated.date = "2025-03-01";
    using namespace date::literals;
    EXPECT_EQ(dated.parsedDate(), 2025_y / 3 / 1);
    // The time part is ignored and the date is taken as written, without a shift into another time
    // zone.
    dated.date = "2025-03-01T18:30:00Z";
    EXPECT_EQ(dated.parsedDate(), 2025_y / 3 / 1);
    dated.date = "01/03/2025";
    EXPECT_FALSE(dated.parsedDate());

    EXPECT_EQ(readNumber(Json(nullptr)), std::nullopt);
    // A boolean is not read as 1, and null is not read as 0.
    EXPECT_EQ(readNumber(Json(true)), std::nullopt);
    EXPECT_EQ(readNumber(Json(12)), 12.0);
}

TEST(AiModels, DefaultsAndLabels) {
    // The body has no "settings", so those fields take their defaults. The "junk" provider is
    // skipped, and one without a stated key rule is assumed to need a key. A missing label falls
    // back to the provider id, or to "AI" when there is no id either.
    const auto payload = AiSettingsPayload::fromJson(Json::parse(R"({
        "providers": [{"id": "gemini"}, "junk"],
        "app_provider": {"provider": "gemini", "model": "m"},
        "active": {}})"));
    EXPECT_FALSE(payload.settings.enabled);
    EXPECT_EQ(payload.settings.provider, "gemini");
    EXPECT_FALSE(payload.settings.apiKeySet);
    ASSERT_EQ(payload.providers.size(), 1u);
    EXPECT_TRUE(payload.providers[0].needsKey);
    EXPECT_EQ(payload.appProvider.label, "gemini");
    EXPECT_EQ(payload.active.label, "AI");
    EXPECT_EQ(payload.active.source, "app");

    const auto settings = AiSettings::fromJson(Json::parse(R"({"last_tested_at": "yesterday", "last_test_ok": true})"));
    // A time that cannot be parsed is dropped by itself; the test result beside it is still kept.
    EXPECT_FALSE(settings.lastTestedAt);
    EXPECT_EQ(settings.lastTestOk, true);
    EXPECT_TRUE(AiSettings::fromJson(Json::parse(R"({"last_tested_at": "2025-03-01T10:00:00Z"})")).lastTestedAt);

    // A test result with nothing but "ok" is refused, unlike the settings above, where gaps are
    // filled with defaults.
    EXPECT_THROW(AiTestResult::fromJson(Json::parse(R"({"ok": true})")), std::invalid_argument);
}

}  // namespace
