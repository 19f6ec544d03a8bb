#pragma once
// The notes app's own colours beside the theme it is given, and the tints of the colour
// keys of notes and task lists. Colours are 32-bit ARGB.

#include <cstdint>
#include <optional>
#include <string>

namespace notes {

using Argb = std::uint32_t;

struct NotesTheme {
    Argb success;
    Argb warning;
    Argb danger;
    Argb muted;
    Argb hairline;

    static const NotesTheme light;
    static const NotesTheme dark;

    // Each channel of each colour blended from this set (t = 0) to `other` (t = 1) and
    // rounded to the nearest integer, halves up; without `other`, this set.
    NotesTheme lerp(const NotesTheme* other, double t) const;

    // The set the embedding adds to a theme that carries none.
    static const NotesTheme& forScheme(bool dark) { return dark ? NotesTheme::dark : NotesTheme::light; }
    // What code reading the colours gets: the theme's set, or the light one.
    static const NotesTheme& of(const NotesTheme* extension) { return extension ? *extension : NotesTheme::light; }

    bool operator==(const NotesTheme&) const = default;
};

// One colour's channels blended as in NotesTheme::lerp.
Argb lerpColor(Argb from, Argb to, double t);

// The tint of a colour key ("amber", "emerald", "sky", "rose"); none for "default", an
// unknown key or no key.
std::optional<Argb> noteTint(const std::optional<std::string>& key);

}  // namespace notes
