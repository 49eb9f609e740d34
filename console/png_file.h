#pragma once

#include <string>

namespace console {

// Writes an 8-bit RGB image (rows top down, three bytes a pixel) as a PNG file, each row
// up-filtered and deflated at level 1 for speed: the same pixels always give the same file.
// False when the file could not be written.
bool write_rgb_png(const std::string& path, int width, int height, const unsigned char* rgb);
// Off, every file is written by libpng itself (choosing its filters row by row) rather than
// made in one go: for tests that compare the pixels of the two. On at start.
void set_fast_png_encoding(bool on);

}
