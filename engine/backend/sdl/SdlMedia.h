#pragma once
// SDL2_image and SDL2_ttf behind the engine's media seam: PNG and JPEG decoding, compressed PNG writing, and glyphs
// of TTF/TTC fonts (the CJK system font). None of it needs a display, so the headless backend uses it too when the
// program links this library.
//
// Thread safety: installMedia() once at start on the UI thread; the installed codec and rasterizer serialise their
// library calls behind one lock each, so decoding on an HTTP worker is safe.

namespace engine::sdl {

// Installs the SDL codec and font rasterizer (engine::Media). False when SDL2_image or SDL2_ttf cannot start; the
// built-in ones then stay.
bool installMedia();

} // namespace engine::sdl
