#pragma once
// The workspace's theme code names the shared colour value as its own.

#include "kit/theme/color.h"

namespace hub {

using kit::Color;
using kit::parseCssColor;

}  // namespace hub
