#pragma once

#include <string>

namespace console {

// Writes an 8-bit RGB image (rows top down, three bytes a pixel) as a PNG file. The same
// pixels always give the same file. False when the file could not be written.
bool write_rgb_png(const std::string& path, int width, int height, const unsigned char* rgb);
// Off, every file is written by libpng itself rather than made the same way in one go: for
// tests that compare the two. On at start.
void set_fast_png_encoding(bool on);

}
