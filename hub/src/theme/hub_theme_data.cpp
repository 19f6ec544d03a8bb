/*
 * Maps one palette and two radii onto the roles that widgets use, such as surface, outline, field
 * and dialog. Fields not assigned here keep the defaults of the theme type.
 */
#include "hub/src/theme/hub_theme_data.h"

namespace hub {

HubThemeData buildHubTheme(const HubTokens& tokens, Brightness brightness) {
    const HubPalette& p = brightness == Brightness::dark ? tokens.dark : tokens.light;
    HubThemeData t;
    t.brightness = brightness;
    t.palette = p;
    t.radius = tokens.radius;
    t.radiusLg = tokens.radiusLg;

    t.primary = p.primary;
    t.secondary = p.primary;
    t.onPrimary = p.primaryForeground;
    t.onSecondary = p.primaryForeground;
    t.error = p.destructive;
    t.onError = Color::rgb(0xFFFFFF);
    // Flattens the translucent card onto the page colour, so text fields and surfaces do not
    // depend on what lies behind them.
    t.surface = p.card.over(p.background);
    t.onSurface = p.foreground;
    t.primaryContainer = p.accent.over(p.background);
    t.onPrimaryContainer = p.accentForeground;
    t.onSurfaceVariant = p.mutedForeground;
    t.outline = p.line;
    t.outlineVariant = p.line;

    t.pageBackground = p.background;
    // State layers are the text and ring colours at low opacity, so they follow the palette
    // without tokens of their own.
    t.hover = p.foreground.withAlpha(0.04);
    t.focus = p.ring.withAlpha(0.18);
    t.divider = p.line;

    t.fontFamily = "Segoe UI Variable Text";
    t.fontFallbacks = {"Segoe UI", "Inter", "sans-serif"};
    t.textColor = p.foreground;
    // Size, weight, letter spacing, line height and colour, in that order.
    t.headlineMedium = {28, 600, -0.4, 1, p.foreground};
    t.titleLarge = {20, 600, -0.2, 1, p.foreground};
    t.titleMedium = {15, 600, 0, 1, p.foreground};
    t.bodyMedium = {14, 400, 0, 1.45, p.foreground};
    t.bodySmall = {12.5, 400, 0, 1, p.mutedForeground};

    t.outlinedButtonText = p.foreground;
    t.textButtonText = p.primary;
    // Reads the surface computed above, so it must come after that assignment.
    t.fieldFill = t.surface;
    t.fieldHint = p.mutedForeground;
    t.fieldBorder = p.line;
    t.fieldFocusBorder = p.ring;
    t.fieldErrorBorder = p.destructive;
    t.dialogBackground = p.glassStrong.over(p.background);
    t.dialogRadius = tokens.radiusLg;
    t.switchThumbOn = p.primaryForeground;
    t.switchThumbOff = p.mutedForeground;
    t.switchTrackOn = p.primary;
    t.switchTrackOff = p.muted;
    t.switchTrackOutline = p.line;
    t.checkFill = p.primary;
    t.checkBorder = p.mutedForeground;
    // Tooltips and snack bars swap the page's foreground and background to stand out in either
    // brightness.
    t.tooltipBackground = p.foreground.withAlpha(0.9);
    t.tooltipText = p.background;
    t.snackBackground = p.foreground;
    t.snackText = p.background;
    return t;
}

}  // namespace hub
