#pragma once

#include "core/stringx.h"

class chunk_file;

// The next label of a section; false at "chunkend", and also at the end of the file,
// which is reported once, so that no section loop outlives its file.
bool next_section_label(chunk_file& f, stringx& label);

// Reads a section to its "chunkend" without looking at it.
void skip_section(chunk_file& f);
