#pragma once

#include <string>

// Writes the disc's icon file ("tkico.tpl"): a texture file of a 96 by 32 banner and up to
// eight 32 by 32 icons, laid out as a memory-card file takes them: the banner, its palette,
// the icons, then the palette the icons share. With a palette every image has 8-bit
// indices into 256 colours, otherwise 16-bit colours.
std::string write_icon_file(bool banner, int icons, bool palette);
