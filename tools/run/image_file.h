// PNG screenshots of the framebuffer, through libpng.
#pragma once

#include <cstdint>
#include <string>

// Writes the 336 x 216 framebuffer (pixels B,G,R,0) as an RGB PNG, each
// pixel replicated zoom_x times across and zoom_y times down. False on any
// failure; no partial file is left behind.
bool write_framebuffer_png(const std::string& path, const uint32_t* pixels, int zoom_x, int zoom_y);
