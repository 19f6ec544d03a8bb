#pragma once
// The complete look for one brightness: the workspace builds it from its theme tokens and
// the same value styles the workspace window and every embedded pane.

#include <string>
#include <vector>

#include "kit/theme/palette.h"

namespace kit {

enum class Brightness { light, dark };

// The chosen appearance: follow the system, or always light or dark.
enum class ThemeMode { system, light, dark };

struct TextStyle {
    double size = 14;
    int weight = 400;
    double letterSpacing = 0;
    double lineHeight = 1;  // multiple of the font size
    Color color;
};

struct ThemeData {
    Brightness brightness = Brightness::light;

    // What pages read directly: the palette and the two radii.
    Palette palette;
    double radius = 18;
    double radiusLg = 24;

    // Colour roles.
    Color primary;
    Color onPrimary;
    Color secondary;
    Color onSecondary;
    Color error;
    Color onError;
    Color surface;  // card over background: opaque
    Color onSurface;
    Color primaryContainer;  // accent over background
    Color onPrimaryContainer;
    Color onSurfaceVariant;
    Color outline;
    Color outlineVariant;

    // Page level.
    Color pageBackground;
    Color hover;
    Color focus;
    Color divider;
    double dividerThickness = 1;

    // Type.
    std::string fontFamily;
    std::vector<std::string> fontFallbacks;
    Color textColor;
    TextStyle headlineMedium;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle bodyMedium;
    TextStyle bodySmall;

    // Controls.
    double controlRadius = 12;
    double buttonHeight = 40;
    double buttonPadding = 18;  // left and right
    int filledButtonWeight = 600;
    int buttonWeight = 500;  // outlined and text buttons
    double buttonFontSize = 14;
    Color outlinedButtonText;
    Color textButtonText;
    Color fieldFill;
    double fieldPaddingH = 14;
    double fieldPaddingV = 12;
    Color fieldHint;
    Color fieldBorder;
    Color fieldFocusBorder;
    double fieldFocusBorderWidth = 1.4;
    Color fieldErrorBorder;
    Color dialogBackground;
    double dialogRadius = 24;
    Color switchThumbOn;
    Color switchThumbOff;
    Color switchTrackOn;
    Color switchTrackOff;
    Color switchTrackOutline;
    Color checkFill;
    Color checkBorder;
    double checkBorderWidth = 1.4;
    Color tooltipBackground;
    Color tooltipText;
    double tooltipRadius = 8;
    double tooltipFontSize = 12;
    int tooltipDelayMs = 500;
    Color snackBackground;
    Color snackText;
    double snackRadius = 12;
    double snackWidth = 420;
};

}  // namespace kit
