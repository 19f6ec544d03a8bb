/*
 * Checks the theme at three levels: buildHubTheme turning tokens and a brightness into final
 * colours, the HubTheme object announcing changes through its changed signal, and a QML page that
 * repaints from that object. HubTheme combines a mode, the system's light or dark side and a token
 * set, and signals when the combined result differs. The page tests hand the theme to the engine
 * with HubTheme::provide before they load the page; an engine that was given none shows the
 * built-in theme.
 */
#include <filesystem>

#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include "hub/src/theme/hub_tokens.h"
#include "hub/src/theme/qml/hub_theme.h"
#include "testkit/qml_harness.h"

using hub::Brightness;
using hub::Color;
using hub::HubTheme;
using hub::HubTokens;
using hub::ThemeMode;

namespace {

// Carries all four 8-bit channels over, so a translucent tint is compared with its alpha too.
QColor q(Color c) { return QColor(c.red, c.green, c.blue, c.alpha); }

// A missing object or property yields an invalid QColor, which equals none of the valid colours
// expected here, so a renamed probe fails the check instead of crashing.
QColor colorOf(const testkit::QmlHarness& qml, const char* name, const char* property = "color") {
    QObject* o = qml.object(QString::fromLatin1(name));
    return o ? o->property(property).value<QColor>() : QColor();
}

// Each value set here is distinct, so a probe's colour tells which token it came from. tints[2] is
// the one named "sky", and fields not set keep their defaults.
HubTokens customTokens() {
    HubTokens t;
    t.light.background = Color::rgb(0x102030);
    t.light.foreground = Color::rgb(0xA0B0C0);
    t.dark.background = Color::rgb(0x010203);
    t.dark.foreground = Color::rgb(0xFEFDFC);
    t.dark.tints[2].color = Color::rgba(0x11223344);
    t.dark.charts[1] = Color::rgb(0x445566);
    t.radius = 7;
    return t;
}

}  // namespace

TEST(BuildHubTheme, RolesPageValuesAndControlsFollowThePalette) {
    const auto light = hub::buildHubTheme(HubTokens::builtIn(), Brightness::light);
    EXPECT_EQ(light.palette, HubTokens::builtIn().light);
    EXPECT_EQ(light.pageBackground, Color::rgb(0xEEF0F7));
    // Translucent card on the page background: opaque.
    EXPECT_EQ(light.surface, Color::rgb(0xF7F8FB));
    // The surface is white at alpha 0x8C (140) over 0xEEF0F7: red is 238 + 17 * 140 / 255 = 247.3,
    // so 0xF7. Fields take that same opaque result.
    EXPECT_EQ(light.fieldFill, light.surface);
    EXPECT_EQ(light.primaryContainer.alpha, 255);
    EXPECT_EQ(light.dialogBackground.alpha, 255);
    // Alphas are rounded to 8 bits: 0.04 * 255 = 10.2 gives 0x0A, and 0.18 * 255 = 45.9 gives
    // 0x2E.
    EXPECT_EQ(light.hover, Color::rgba(0x211E2B0A));     // foreground at 0.04
    EXPECT_EQ(light.focus, Color::rgba(0x6C4BD82E));     // ring at 0.18
    EXPECT_EQ(light.tooltipBackground, Color::rgba(0x211E2BE6));
    EXPECT_EQ(light.onError, Color::rgb(0xFFFFFF));
    EXPECT_EQ(light.bodySmall.color, light.palette.mutedForeground);
    EXPECT_EQ(light.headlineMedium.size, 28);
    EXPECT_EQ(light.headlineMedium.weight, 600);
    EXPECT_EQ(light.bodyMedium.lineHeight, 1.45);

    // Only the large radius is changed, so the 31 found in dialogRadius can only come from it.
    HubTokens tokens = HubTokens::builtIn();
    tokens.radiusLg = 31;
    const auto dark = hub::buildHubTheme(tokens, Brightness::dark);
    EXPECT_EQ(dark.brightness, Brightness::dark);
    EXPECT_EQ(dark.palette, tokens.dark);
    EXPECT_EQ(dark.pageBackground, Color::rgb(0x14111F));
    EXPECT_EQ(dark.surface, Color::rgba(0xFFFFFF17).over(Color::rgb(0x14111F)));
    EXPECT_EQ(dark.dialogRadius, 31);
    EXPECT_EQ(dark.radiusLg, 31);
    EXPECT_EQ(dark.tooltipText, tokens.dark.background);
}

TEST(HubThemeObject, ModeAndTokensRebuildAndNotifyOnlyOnRealChanges) {
    HubTheme theme(HubTokens::builtIn());
    // The system side is fixed before the spy is attached, so the counts start at zero from a
    // known light state.
    theme.setSystemDark(false);
    QSignalSpy changed(&theme, &HubTheme::changed);

    theme.setMode(ThemeMode::light);  // system was light already
    EXPECT_EQ(changed.count(), 0);
    theme.setMode(ThemeMode::dark);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(theme.dark());
    EXPECT_EQ(theme.materialTheme(), 1);
    EXPECT_EQ(theme.pageBackground(), QColor(0x14, 0x11, 0x1F));

    theme.setMode(ThemeMode::system);
    EXPECT_EQ(changed.count(), 2);
    // Back in system mode the theme takes the light side set at the start.
    EXPECT_FALSE(theme.dark());
    theme.setSystemDark(true);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(theme.dark());
    theme.setMode(ThemeMode::light);
    EXPECT_EQ(changed.count(), 4);
    theme.setSystemDark(false);  // light mode ignores the platform
    EXPECT_EQ(changed.count(), 4);

    // Tokens equal to the current ones change nothing, so no signal is sent.
    theme.setTokens(HubTokens::builtIn());
    EXPECT_EQ(changed.count(), 4);
    // The mode is still light here, so the light half of the custom tokens shows.
    theme.setTokens(customTokens());
    EXPECT_EQ(changed.count(), 5);
    EXPECT_EQ(theme.pageBackground(), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(theme.radius(), 7);
    EXPECT_EQ(theme.materialAccent(), q(customTokens().light.primary));

    // The type scale in whole pixels with the family and its fallbacks.
    EXPECT_EQ(theme.headlineMedium().pixelSize(), 28);
    EXPECT_EQ(theme.headlineMedium().weight(), QFont::DemiBold);
    EXPECT_NEAR(theme.headlineMedium().letterSpacing(), -0.4, 1.0 / 64);  // QFont keeps 1/64 px steps
    EXPECT_EQ(theme.bodySmall().pixelSize(), 13);
    EXPECT_EQ(theme.titleMedium().families(),
              QStringList({"Segoe UI Variable Text", "Segoe UI", "Inter", "sans-serif"}));
}

TEST(HubThemeObject, PageFollowsModeAndTokenChangesWithoutReloading) {
    HubTheme theme(HubTokens::builtIn(), ThemeMode::light);
    testkit::QmlHarness qml;
    HubTheme::provide(&qml.engine(), &theme);
    const auto page = std::filesystem::path(ZAVRIK_HUB_TESTS_DIR) / "qml" / "ThemeProbe.qml";
    // The size matters to the pixel checks at the end: (195, 115) lies five pixels in from the
    // bottom right corner, where the bare background is expected.
    ASSERT_TRUE(qml.load(QUrl::fromLocalFile(QString::fromStdString(page.string())), {}, {200, 120}));
    QObject* root = qml.root();

    const auto& light = HubTokens::builtIn().light;
    EXPECT_EQ(colorOf(qml, "probe"), q(light.background));
    EXPECT_EQ(colorOf(qml, "probe.card"), q(light.card.over(light.background)));
    EXPECT_EQ(colorOf(qml, "probe.title"), q(light.foreground));
    EXPECT_EQ(colorOf(qml, "probe.tint"), q(*light.tint("sky")));
    EXPECT_EQ(colorOf(qml, "probe.chart"), q(light.success));
    EXPECT_EQ(root->property("materialTheme").toInt(), 0);
    EXPECT_EQ(qml.object("probe.title")->property("font").value<QFont>().pixelSize(), 20);

    theme.setMode(ThemeMode::dark);
    const auto& dark = HubTokens::builtIn().dark;
    // The same root pointer proves that the bindings updated in place and the page was not loaded
    // again.
    EXPECT_EQ(qml.root(), root);
    EXPECT_EQ(colorOf(qml, "probe"), q(dark.background));
    EXPECT_EQ(colorOf(qml, "probe.title"), q(dark.foreground));
    EXPECT_EQ(colorOf(qml, "probe.tint"), q(*dark.tint("sky")));
    EXPECT_EQ(root->property("materialTheme").toInt(), 1);
    EXPECT_EQ(root->property("materialAccent").value<QColor>(), q(dark.primary));

    // What the window shows changes too.
    const QImage before = qml.window()->grabWindow();
    theme.setTokens(customTokens());
    EXPECT_EQ(qml.root(), root);
    EXPECT_EQ(colorOf(qml, "probe"), QColor(0x01, 0x02, 0x03));
    EXPECT_EQ(colorOf(qml, "probe.title"), QColor(0xFE, 0xFD, 0xFC));
    EXPECT_EQ(colorOf(qml, "probe.tint"), QColor(0x11, 0x22, 0x33, 0x44));
    // The custom tokens set charts[1] but not success, so the probe must follow the chart colour
    // itself.
    EXPECT_EQ(colorOf(qml, "probe.chart"), QColor(0x44, 0x55, 0x66));
    EXPECT_EQ(qml.item("probe.card")->property("radius").toDouble(), 7);
    const QImage after = qml.window()->grabWindow();
    // A null image has no pixels to read, so both grabs are asserted first. QColor built from a
    // pixel ignores alpha, which suits the opaque backgrounds compared.
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(after.isNull());
    EXPECT_EQ(QColor(before.pixel(195, 115)), q(dark.background));
    EXPECT_EQ(QColor(after.pixel(195, 115)), QColor(0x01, 0x02, 0x03));
}

TEST(HubThemeObject, EngineWithoutAProvidedThemeGetsTheBuiltInOne) {
    // Another engine's theme is not shared.
    HubTheme other(customTokens(), ThemeMode::light);
    QQmlEngine elsewhere;
    HubTheme::provide(&elsewhere, &other);

    testkit::QmlHarness qml;
    const auto page = std::filesystem::path(ZAVRIK_HUB_TESTS_DIR) / "qml" / "ThemeProbe.qml";
    ASSERT_TRUE(qml.load(QUrl::fromLocalFile(QString::fromStdString(page.string())), {}, {200, 120}));
    // The expected side is not fixed: the reference follows the system as the engine's own theme
    // does. The custom background 0x102030 matches neither built-in side, so a theme leaking from
    // the other engine would show.
    const HubTheme reference(HubTokens::builtIn(), ThemeMode::system);
    EXPECT_EQ(colorOf(qml, "probe"), reference.pageBackground());
    EXPECT_EQ(colorOf(qml, "probe.title"), reference.foreground());
}
