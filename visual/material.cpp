#include "visual/material.h"

#include "core/chunk_file.h"

material_instance_bank material_bank;

material::material(chunk_file& file, const stringx& texture_folder, unsigned int material_flags, unsigned int)
    : folder(texture_folder), flags(material_flags)
{
  serial_in(file, &name);
}

material* material_instance_bank::new_instance(const material& m)
{
  for (const std::unique_ptr<material>& kept : materials)
    if (kept->get_name() == m.get_name() && kept->get_texture_folder() == m.get_texture_folder())
      return kept.get();
  materials.push_back(std::make_unique<material>(m));
  return materials.back().get();
}
