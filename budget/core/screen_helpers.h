#pragma once
// Layout and media facts of the budget screens.

namespace budget {

// Whether the platform has an image source other than files (a camera). On the desktop
// the receipt photo is always picked from a file.
constexpr bool supportsImageSource() { return false; }

}  // namespace budget
