// AI settings: the form's texts, the check that keeps a key away from unsafe addresses,
// and the load, save, test and key-removal flows against the fake budget server.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "budget/features/settings/ai_settings_view.h"
#include "budget/qml/ai_settings_model.h"
#include "budget/qml/budget_app_model.h"
#include "budget/tests/budget_app_support.h"
#include "testkit/run_task.h"

namespace {

using budget::AiSettingsModel;
using Json = nlohmann::json;
using testkit::Reply;
using testkit::waitUntil;

// Each row gives an address, whether a key would go with it, and whether aiBaseUrlProblem must
// find nothing wrong. A blank address passes even with a key, surrounding spaces are ignored, and
// the scheme is matched without regard to case. Plain http passes only in the localhost row, which
// has no key.
TEST(AiSettingsView, BaseAddressesThatMayCarryAKey) {
    struct Case {
        std::string url;
        bool withKey;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"", true, true},
        {"   ", true, true},
        {"https://api.example.com/v1", true, true},
        {" https://api.example.com/v1 ", true, true},
        {"http://localhost:11434/v1", false, true},
        {"http://api.example.com/v1", true, false},  // the key would travel in the clear
        {"HTTPS://api.example.com/v1", true, true},
        {"api.example.com/v1", false, false},         // no scheme
        {"/v1", false, false},
        {"file:///etc/passwd", false, false},
        {"ftp://example.com", false, false},
        {"https://", true, false},                    // no host
        {"javascript:alert(1)", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!budget::aiBaseUrlProblem(c.url, c.withKey).has_value(), c.accepted) << c.url;
    }
}

// These helpers are plain functions of the payload, the settings and the chosen option, so the
// test changes one field at a time and reads the text again.
TEST(AiSettingsView, HintsAndNotesFollowTheOptionAndTheSavedKey) {
    budget::AiSettingsPayload payload;
    // With no providers there is nothing to fall back on, so the result is null, and aiModelHint
    // has to accept that null.
    EXPECT_EQ(budget::selectedAiOption(payload, "gemini"), nullptr);
    EXPECT_EQ(budget::aiModelHint(nullptr), "model id");
    budget::AiProviderOption local{"local", "Local", "", false, "", true};
    budget::AiProviderOption openai{"openai", "OpenAI", "gpt-mini", true, "sk-\u2026", true};
    // The order matters below: an id that is not in the list, such as "gone", selects the first
    // entry, here openai.
    payload.providers = {openai, local};
    EXPECT_EQ(budget::selectedAiOption(payload, "local")->id, "local");
    EXPECT_EQ(budget::selectedAiOption(payload, "gone")->id, "openai");
    budget::AiSettings settings;
    // Without a saved key the hint is the option's own text. The local option has an empty one, so
    // it gets the general "API key".
    EXPECT_EQ(budget::aiKeyHint(settings, &openai), "sk-\u2026");
    EXPECT_EQ(budget::aiKeyHint(settings, &local), "API key");
    EXPECT_EQ(budget::aiKeyNote(settings, &openai), "No key saved yet.");
    EXPECT_EQ(budget::aiKeyNote(settings, &local), "Optional for local servers.");
    // From here the saved key decides both texts, ahead of what the option supplies.
    settings.apiKeySet = true;
    EXPECT_EQ(budget::aiKeyHint(settings, &openai), "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022 (saved \u2014 leave blank to keep)");
    EXPECT_EQ(budget::aiKeyNote(settings, &openai), "A key is saved (encrypted on the server; it is never shown again).");
    EXPECT_EQ(budget::aiLastTestLine(settings), "");
    // Having a test time at all is what counts as tested, so even a zero time point turns the
    // empty line into a result.
    settings.lastTestedAt = budget::TimePoint{};
    EXPECT_EQ(budget::aiLastTestLine(settings), "Last test failed.");
    settings.lastTestOk = true;
    EXPECT_EQ(budget::aiLastTestLine(settings), "Last test succeeded.");

    payload.appProvider.label = "Zavrik AI";
    // A model called "none" is left out of the sentence; a real one such as "flash" follows the
    // label in brackets.
    payload.appProvider.model = "none";
    EXPECT_EQ(budget::aiIntro(payload),
              "Photograph a bill when adding an expense and the amount, date, shop and items are filled in. By default it "
              "runs on Zavrik AI.");
    payload.appProvider.model = "flash";
    EXPECT_NE(budget::aiIntro(payload).find("Zavrik AI (flash)."), std::string::npos);
    EXPECT_EQ(budget::aiChip(payload), "Built-in");
    payload.active.source = "user";
    EXPECT_EQ(budget::aiChip(payload), "Your own key");
}

// Gives each test a signed-in scope and an app that uses it. The model is created later by open(),
// so a test can first script what the server will answer.
class AiSettingsFlow : public ::testing::Test, public budgettest::ScopeFixture {
protected:
    void SetUp() override {
        signIn();
        scope = makeScope();
        app.setScope(scope.get());
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp failed, so the scope may still be null here.
        if (scope) scope->dispose();
    }
    // setApp starts the first load by itself; no test has to call load() for it.
    void open() {
        model = std::make_unique<AiSettingsModel>();
        model->setApp(&app);
    }
    // Counts every PUT since the test began, so a later step has to compare with an earlier count.
    std::size_t puts() { return server.requests("PUT", "/ai/settings").size(); }
    // Needs at least one PUT to have been recorded: back() on an empty list is undefined.
    Json lastPut() { return Json::parse(server.requests("PUT", "/ai/settings").back().body); }

    // Members are destroyed in reverse order: the model goes before the app it points to, and the
    // app before its scope.
    std::unique_ptr<budget::Scope> scope;
    budget::BudgetAppModel app;
    std::unique_ptr<AiSettingsModel> model;
};

// One model goes through the whole sequence, and each step starts from the state the previous one
// left, so steps cannot be reordered freely.
TEST_F(AiSettingsFlow, SaveTestAndRemoveNeverKeepATypedKey) {
    open();
    // Loading is already true when open() returns, so the wait below cannot end before the load
    // has begun.
    EXPECT_TRUE(model->loading());
    ASSERT_TRUE(waitUntil([&] { return !model->loading(); }));
    EXPECT_EQ(model->provider(), "gemini");
    EXPECT_EQ(model->providers().size(), 2);
    EXPECT_FALSE(model->showBaseUrl());
    EXPECT_EQ(model->keyNote(), "No key saved yet.");
    EXPECT_EQ(model->chip(), "Built-in");

    // A new provider clears the model and the address, not the key.
    model->setModel("my-model");
    model->setKey("sk-secret");
    model->chooseProvider("openai");
    EXPECT_EQ(model->model(), "");
    EXPECT_EQ(model->key(), "sk-secret");
    EXPECT_TRUE(model->showBaseUrl());
    EXPECT_EQ(model->modelHint(), "gpt-mini");

    // An address in the clear never gets the key: nothing is sent.
    model->setUseOwn(true);
    model->setBaseUrl("http://proxy.example.com/v1");
    model->save(true);
    EXPECT_EQ(model->baseUrlError(), "Use an https:// address: your API key is sent there.");
    // The refusal happens inside save() itself, so the count can be checked without waiting.
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(puts(), 0u);

    model->setBaseUrl(" https://proxy.example.com/v1 ");
    // Editing the address clears its error at once, before another save.
    EXPECT_EQ(model->baseUrlError(), "");
    model->save(true);
    EXPECT_TRUE(model->busy());
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(lastPut()["api_key"], "sk-secret");
    // The spaces typed around the address are gone from what is sent.
    EXPECT_EQ(lastPut()["base_url"], "https://proxy.example.com/v1");
    EXPECT_EQ(model->message(), "The key works.");
    EXPECT_TRUE(model->ok());
    // A successful save empties the field; from then on only keySaved() tells that a key exists.
    EXPECT_EQ(model->key(), "");
    EXPECT_TRUE(model->keySaved());
    EXPECT_EQ(model->chip(), "Your own key");

    // Saving again with the field blank keeps the stored key.
    model->save(false);
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    // A blank field is left out of the body altogether rather than sent as an empty string.
    EXPECT_FALSE(lastPut().contains("api_key"));
    EXPECT_EQ(model->message(), "Saved \u2014 scans now use your own AI.");
    EXPECT_TRUE(model->keySaved());
    EXPECT_EQ(model->keyHint(), "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022 (saved \u2014 leave blank to keep)");

    // A saved key makes even a stored http address unsafe to send again.
    model->setBaseUrl("http://proxy.example.com/v1");
    const std::size_t before = puts();
    model->save(false);
    EXPECT_EQ(puts(), before);
    model->setBaseUrl("https://proxy.example.com/v1");

    model->removeKey();
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(model->message(), "Key removed.");
    EXPECT_FALSE(model->keySaved());

    // A 422 that carries the settings is a test result, not a failure.
    model->save(true);
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(model->message(), "No key is saved.");
    EXPECT_FALSE(model->ok());
    // Choosing a provider clears the message, even when it is the one chosen before. The last
    // test's result belongs to the settings and stays.
    model->chooseProvider("openai");
    EXPECT_EQ(model->message(), "");
    EXPECT_EQ(model->lastTest(), "Last test failed.");
}

TEST_F(AiSettingsFlow, ARefusedSaveKeepsWhatWasTyped) {
    open();
    ASSERT_TRUE(waitUntil([&] { return !model->loading(); }));
    // This 422 carries field errors and no settings, so it counts as a refusal. The field's own
    // text is shown in place of the general "Invalid."
    server.scriptOnce("PUT", "/ai/settings",
                      Reply::json(422, {{"message", "Invalid."}, {"errors", {{"model", {"Unknown model."}}}}}));
    model->setModel("nope");
    model->setKey("sk-typed");
    model->save(false);
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(model->message(), "Unknown model.");
    EXPECT_FALSE(model->ok());
    EXPECT_EQ(model->model(), "nope");
    // Only a successful save empties the key field; here the user can correct the model and save
    // again.
    EXPECT_EQ(model->key(), "sk-typed");
}

TEST_F(AiSettingsFlow, AFailedLoadShowsItsMessageUntilARetryWorks) {
    server.scriptOnce("GET", "/ai/settings", Reply::json(500, {{"message", "Server error."}}));
    open();
    ASSERT_TRUE(waitUntil([&] { return !model->loadError().isEmpty(); }));
    EXPECT_EQ(model->loadError(), "Server error.");
    EXPECT_FALSE(model->loading());
    model->load();
    // Both conditions are checked because the error text alone could be gone while the retry is
    // still running.
    ASSERT_TRUE(waitUntil([&] { return model->loadError().isEmpty() && !model->loading(); }));
    EXPECT_EQ(model->providers().size(), 2);
}

}  // namespace
