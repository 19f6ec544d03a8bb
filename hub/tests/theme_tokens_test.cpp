/*
 * Checks how a JSON theme document becomes HubTokens. HubTokens::fromDocument removes the optional
 * "data" and "tokens" wrappers, demands a light primary and background and a dark object, and
 * fills the rest from the built-in values through a palette for each side. paletteFromTokens does
 * that filling key by key. ThemeRepository::defaultTokens reads a document from disk and gives the
 * built-in tokens when that fails.
 */
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <QtCore/QCoreApplication>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/src/theme/hub_tokens.h"
#include "hub/src/theme/theme_repository.h"
#include "testkit/temp_dir.h"

namespace fs = std::filesystem;
using hub::Color;
using hub::HubPalette;
using hub::HubTokens;
using nlohmann::json;

namespace {

// Two steps up from the tests folder and then into assets. The macro must not end in a slash,
// since the first parent_path would then remove only the slash.
const fs::path kShippedDocument = fs::path(ZAVRIK_HUB_TESTS_DIR).parent_path().parent_path() / "assets" /
                                  "theme-default.json";

// The smallest document accepted: two light colours and an empty dark object. The tests below add
// or remove one thing at a time from it.
json minimalTokens() {
    return {{"light", {{"primary", "#000"}, {"background", "#fff"}}}, {"dark", json::object()}};
}

}  // namespace

TEST(HubTokens, MinimalDocumentFillsEverythingElseFromTheBuiltInValues) {
    const json document = {{"data", {{"tokens", minimalTokens()}}}};
    const auto tokens = HubTokens::fromDocument(document);
    ASSERT_TRUE(tokens);
    EXPECT_EQ(tokens->light.primary, Color::rgb(0x000000));
    EXPECT_EQ(tokens->light.background, Color::rgb(0xFFFFFF));
    // Starting from the built-in palette and changing the two given colours lets one comparison
    // cover every other field.
    HubPalette expectedLight = hub::builtInLightPalette();
    expectedLight.primary = Color::rgb(0x000000);
    expectedLight.background = Color::rgb(0xFFFFFF);
    EXPECT_EQ(tokens->light, expectedLight);
    EXPECT_EQ(tokens->dark, hub::builtInDarkPalette());
    EXPECT_EQ(tokens->radius, 18);
    EXPECT_EQ(tokens->radiusLg, 24);
}

TEST(HubTokens, AcceptedWrappings) {
    const json bare = minimalTokens();
    const json documents[] = {
        bare,
        {{"tokens", bare}},
        {{"data", bare}},
        {{"data", {{"tokens", bare}, {"brand", "x"}}}, {"brand", {{"name", "x"}}}},
        // "data" that is not an object is not unwrapped.
        json{{"data", "x"}, {"light", bare["light"]}, {"dark", bare["dark"]}},
    };
    for (const auto& d : documents) {
        const auto tokens = HubTokens::fromDocument(d);
        ASSERT_TRUE(tokens) << d.dump();
        // The built-in primary is not black, so reading black shows that the wrapper was removed
        // and the right object was used.
        EXPECT_EQ(tokens->light.primary, Color::rgb(0x000000)) << d.dump();
    }
}

TEST(HubTokens, RejectedDocuments) {
    // Removes a key from the light side only; the dark side has no required keys.
    auto without = [](const char* key) {
        json t = minimalTokens();
        t["light"].erase(key);
        return t;
    };
    auto with = [](const char* side, const char* key, json value) {
        json t = minimalTokens();
        t[side][key] = std::move(value);
        return t;
    };
    // Each case breaks one rule. A token of the wrong type refuses the document even when it is
    // optional, while an optional text that is no colour only falls back, as the palette test
    // below shows. For the primary even that refuses it, and a colour name such as purple does not
    // count as a colour.
    const std::pair<const char*, json> cases[] = {
        {"no background", {{"data", {{"tokens", without("background")}}}}},
        {"no primary", without("primary")},
        {"primary not a colour", with("light", "primary", "purple")},
        {"primary a number", with("light", "primary", 7)},
        {"colour token a number", with("dark", "card", 5)},
        {"colour token an object", with("light", "ring", json::object())},
        {"dark missing", json{{"light", minimalTokens()["light"]}}},
        {"dark not an object", json{{"light", minimalTokens()["light"]}, {"dark", "#000"}}},
        {"light an array", json{{"light", json::array()}, {"dark", json::object()}}},
        {"not an object", json::array({minimalTokens()})},
        {"a text", json("#000")},
    };
    for (const auto& [name, document] : cases) {
        EXPECT_EQ(HubTokens::fromDocument(document), std::nullopt) << name;
    }
}

TEST(HubTokens, MetricsReadOnlyPixelTexts) {
    // An expected 18 means the text was not read and the built-in radius stands. Blanks around the
    // text are accepted, but not between the number and its unit.
    const std::pair<json, double> cases[] = {
        {"12px", 12},
        {" 12.5px ", 12.5},
        {"0px", 0},
        {30, 18},          // a bare number
        {"12", 18},        // no unit
        {"12em", 18},
        {"1.2.3px", 18},   // two decimal points
        {"-4px", 18},
        {"12 px", 18},
        {".px", 18},
        {nullptr, 18},
    };
    for (const auto& [value, expected] : cases) {
        json t = minimalTokens();
        t["metrics"] = {{"radius", value}, {"radius-lg", value}};
        const auto tokens = HubTokens::fromDocument(t);
        ASSERT_TRUE(tokens) << value.dump();
        EXPECT_EQ(tokens->radius, expected) << value.dump();
        // The large radius falls back to 24 instead, so 18 is translated here. A case that really
        // reads 18px would break this, since it would be taken for a fallback.
        EXPECT_EQ(tokens->radiusLg, expected == 18 ? 24 : expected) << value.dump();
    }
    json t = minimalTokens();
    // The two radii are judged apart: a bad large one falls back to 24 and leaves the good 12 in
    // place.
    t["metrics"] = {{"radius", "12px"}, {"radius-lg", 30}};
    const auto tokens = HubTokens::fromDocument(t);
    ASSERT_TRUE(tokens);
    EXPECT_EQ(tokens->radius, 12);
    EXPECT_EQ(tokens->radiusLg, 24);
}

TEST(HubPalette, FromTokensMapsChartsTintsAndFallsBackPerKey) {
    const json tokens = {
        {"chart-1", "#010101"}, {"chart-2", "#020202"}, {"chart-3", "#030303"}, {"chart-5", "nope"},
        {"tint-butter", "#111111"}, {"tint-mint", "#222222"}, {"tint-sky", "#333333"}, {"tint-blush", "#444444"},
        {"amber", "#999999"},  // tint names are not token keys
        {"glass-strong", "rgba(1, 2, 3, 0.5)"}, {"wall-1", "#abc"}, {"primary-foreground", nullptr},
        {"success", "#555555"}, {"warning", "#666666"},  // never read: they follow the charts
    };
    // Called directly, the palette has no required keys, so this set without a primary or
    // background is accepted.
    const auto light = hub::paletteFromTokens(tokens, false);
    const auto& defaults = hub::builtInLightPalette();
    EXPECT_EQ(light.charts[0], Color::rgb(0x010101));
    EXPECT_EQ(light.charts[1], Color::rgb(0x020202));
    EXPECT_EQ(light.charts[2], Color::rgb(0x030303));
    // chart-4 is absent and chart-5 is unreadable; both take the built-in colour of their own
    // position.
    EXPECT_EQ(light.charts[3], defaults.charts[3]);
    EXPECT_EQ(light.charts[4], defaults.charts[4]);
    // Success takes chart-2 and warning takes chart-3; the 0x555555 and 0x666666 given under their
    // own names must not appear.
    EXPECT_EQ(light.success, Color::rgb(0x020202));
    EXPECT_EQ(light.warning, Color::rgb(0x030303));
    // The palette's tint names differ from the token keys: tint-butter becomes amber, tint-mint
    // emerald and tint-blush rose.
    EXPECT_EQ(light.tint("amber"), Color::rgb(0x111111));
    EXPECT_EQ(light.tint("emerald"), Color::rgb(0x222222));
    EXPECT_EQ(light.tint("sky"), Color::rgb(0x333333));
    EXPECT_EQ(light.tint("rose"), Color::rgb(0x444444));
    EXPECT_EQ(light.tint("default"), std::nullopt);
    EXPECT_EQ(light.tints[0].name, "amber");
    EXPECT_EQ(light.tints[3].name, "rose");
    // An alpha of 0.5 is 127.5 of 255 and rounds up to 128, which is 0x80.
    EXPECT_EQ(light.glassStrong, Color::rgba(0x01020380));
    // Each digit of the short form is doubled, so #abc is 0xAABBCC.
    EXPECT_EQ(light.wall1, Color::rgb(0xAABBCC));
    // A null token counts as absent, unlike a number or an object.
    EXPECT_EQ(light.primaryForeground, defaults.primaryForeground);
    EXPECT_EQ(light.background, defaults.background);

    // The dark side falls back to the dark built-ins.
    const auto dark = hub::paletteFromTokens(json::object(), true);
    EXPECT_EQ(dark, hub::builtInDarkPalette());
    EXPECT_EQ(dark.background, Color::rgb(0x14111F));
    EXPECT_EQ(dark.tint("sky"), Color::rgba(0x5A96DC4D));
    EXPECT_EQ(hub::builtInLightPalette().card, Color::rgba(0xFFFFFF8C));
}

TEST(HubTokens, ShippedDefaultDocumentIsCompleteAndUsed) {
    std::ifstream in(kShippedDocument);
    ASSERT_TRUE(in) << kShippedDocument;
    const json document = json::parse(in);
    const char* keys[] = {"background", "foreground", "card", "popover", "primary", "primary-foreground",
                          "secondary-foreground", "muted", "muted-foreground", "accent", "accent-foreground",
                          "destructive", "border", "ring", "sidebar", "line", "glass-strong", "wall-base",
                          "wall-1", "chart-1", "chart-2", "chart-3", "chart-4", "chart-5", "tint-butter",
                          "tint-mint", "tint-sky", "tint-blush"};
    for (const char* side : {"light", "dark"}) {
        const auto& tokens = document.at(side);
        // Together with the check of each key below, an equal count proves that the side holds no
        // key beyond this list.
        EXPECT_EQ(tokens.size(), std::size(keys)) << side;
        for (const char* key : keys) {
            // Asserted because at() throws for a missing key, which would hide the side and key at
            // fault.
            ASSERT_TRUE(tokens.contains(key)) << side << " " << key;
            EXPECT_TRUE(hub::parseCssColor(tokens.at(key).get<std::string>())) << side << " " << key;
        }
    }
    EXPECT_EQ(document.at("metrics").at("radius"), "18px");
    EXPECT_EQ(document.at("metrics").at("radius-lg"), "24px");

    const auto tokens = hub::ThemeRepository::defaultTokens(kShippedDocument);
    EXPECT_EQ(tokens, HubTokens::fromDocument(document));
    // Falling back would give exactly the built-in tokens, so the difference proves that the file
    // was found and read.
    EXPECT_NE(tokens, HubTokens::builtIn());
}

TEST(HubTokens, DefaultTokensFallBackToTheBuiltInOnes) {
    testkit::TempDir dir;
    const fs::path badJson = dir.file("bad.json");
    std::ofstream(badJson) << "{ not json";
    const fs::path unusable = dir.file("unusable.json");
    std::ofstream(unusable) << R"({"light": {"primary": "#000"}, "dark": {}})";
    // No file, text that is not JSON, JSON without the light background, and an empty path all end
    // in the same result, with no error to the caller.
    for (const fs::path& p : {fs::path(dir.file("missing.json")), badJson, unusable, fs::path()}) {
        EXPECT_EQ(hub::ThemeRepository::defaultTokens(p), HubTokens::builtIn()) << p;
    }
    // The shipped document is looked for beside the binary that holds the code.
    const fs::path expected = fs::path(QCoreApplication::applicationDirPath().toStdString()) / "assets" /
                              "theme-default.json";
    // weakly_canonical accepts a path whose last parts do not exist, so the two are compared by
    // place, not spelling, even where the document was not copied beside the binary.
    EXPECT_EQ(fs::weakly_canonical(hub::ThemeRepository::defaultDocumentPath()), fs::weakly_canonical(expected));
}
