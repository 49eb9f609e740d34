#pragma once

#include "support/temp_dir.h"
#include "tools/fon_writer.h"

#include <string>
#include <vector>

// Writes a font of the font writer to the disc: name + ".fon" (backslashes as the game
// writes them) and its texture gct/BASE.gct, BASE the name's last part.
void write_font(const temp_dir& disc, const std::string& name, const std::vector<fon_glyph>& glyphs,
                float descent = 0.25f);
// Every printable character (32 to 126) a solid block of width x height: a font for measuring.
std::vector<fon_glyph> block_glyphs(int width, int height);
