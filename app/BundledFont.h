#pragma once

// The Japanese glyphs built into the program: a cut-down Noto Sans CJK JP
// that holds the characters of the game's texts and nothing else. Registered
// once at start-up, it is never asked for by name: Qt's font fallback takes it
// for the characters that the desktop's own fonts cannot draw, so a desktop
// with a Japanese font looks as it always did, and one without shows no boxes.
namespace BundledFont {

inline constexpr char Family[] = "Zanporu Noto Sans JP";
inline constexpr char Resource[] = ":/assets/fonts/NotoSansJP-Zanporu.otf";

// Makes the glyphs known to Qt; needs the application object. Returns false
// if the built-in font could not be read.
bool Register();

} // namespace BundledFont
