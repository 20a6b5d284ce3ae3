#pragma once
// SDL2_image behind the engine's media seam: adds JPEG decoding (downloaded photos) to the core's libpng codec. PNG
// reading and writing stay with libpng, and text is drawn by the core's FreeType rasterizer, so the window, the
// headless backend and the asset tool read, write and draw alike. None of it needs a display.
//
// Thread safety: installMedia() once at start on the UI thread; the installed codec serialises its SDL2_image calls
// behind one lock, so decoding on an HTTP worker is safe.

namespace engine::sdl {

// Installs the SDL codec (engine::Media). False when SDL2_image cannot start; the core's codec then stays.
bool installMedia();

} // namespace engine::sdl
