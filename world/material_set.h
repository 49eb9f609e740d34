#pragma once

#include "core/stringx.h"

#include <memory>
#include <vector>

class chunk_file;
class material;

// A named group of graphics materials a level loads as a whole. The materials belong
// to the material bank; the set only lists them.
struct material_set
{
  stringx name;
  std::vector<material*> materials;
};

// Reads a material set file's mark and name: false, leaving the name empty, when the
// first word is not "mat_set".
bool read_material_set_name(chunk_file& file, stringx& name);
// Reads the entries up to "chunkend" into the set, its materials entered in the bank
// with the flags of the latest "additional_flags" (0 before any).
void read_material_set_entries(chunk_file& file, const stringx& texture_folder, material_set& set);
// The folder part of a set's name followed by "gct\".
stringx material_set_texture_folder(const stringx& set_name);
