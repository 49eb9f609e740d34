#pragma once

#include "core/stringx.h"

#include <memory>
#include <vector>

class chunk_file;

// A graphics material. Until the graphics materials are read in full, a description is
// one word, the texture's name; the material keeps it with its texture folder and flags.
class material
{
public:
  material(chunk_file& file, const stringx& texture_folder, unsigned int flags, unsigned int);

  const stringx& get_name() const { return name; }
  const stringx& get_texture_folder() const { return folder; }
  unsigned int get_flags() const { return flags; }

private:
  stringx name;
  stringx folder;
  unsigned int flags;
};

// The level's materials, one per texture name and folder; the first entered stays.
class material_instance_bank
{
public:
  material* new_instance(const material& m);
  std::size_t size() const { return materials.size(); }
  void purge() { materials.clear(); }

private:
  std::vector<std::unique_ptr<material>> materials;
};

extern material_instance_bank material_bank;
