/*
 * Loads named lists of materials into the world's dynamics system and looks them up or deletes
 * them later. add_material_set opens the file, checks its mark and name, skips a set already held,
 * and only then reads the entries, so a finished set is what enters the list. Entries pass through
 * the material bank, which makes the instances the set points to.
 */
#include "world/material_set.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "visual/material.h"
#include "world/world_state.h"
#include "world/world_internal.h"

namespace {

stringx word_of(chunk_file& file)
{
  stringx w;
  serial_in(file, &w);
  return w;
}


}  // namespace

bool read_material_set_name(chunk_file& file, stringx& name)
{
  name = stringx();
  if (word_of(file) != "mat_set")
    return false;
  name = word_of(file);
  return name.length() > 0;
}

void read_material_set_entries(chunk_file& file, const stringx& texture_folder, material_set& set)
{
  unsigned int flags = 0;
  for (stringx w = word_of(file); !at_chunk_end(w); w = word_of(file)) {
    if (w == "additional_flags") {
      serial_in(file, &flags);
      word_of(file);
    } else if (w == "material") {
      // The local material is only a pattern: the bank makes its own instance, and that pointer is
      // what the set keeps.
      const material m(file, texture_folder, flags, 0);
      set.materials.push_back(material_bank.new_instance(m));
    } else {
      error("%s: material set %s: unknown word '%s' is passed over", file.get_name().c_str(), set.name.c_str(),
            w.c_str());
    }
  }
}

stringx material_set_texture_folder(const stringx& set_name)
{
  // "levels\town" gives "levels\gct\"; a name without a backslash gives just "gct\".
  const int slash = set_name.rfind('\\');
  return (slash < 0 ? stringx() : set_name.substr(0, slash + 1)) + "gct\\";
}

void world_dynamics_system::add_material_set(const stringx& name)
{
  chunk_file file;
  if (!d->wds_open(file, name, stringx(".mts"), 0x101).length())
    return;
  stringx set_name;
  if (!read_material_set_name(file, set_name)) {
    error("%s: not a material set (it does not start with \"mat_set\" and its name); it is not read",
          file.get_name().c_str());
    return;
  }
  // Tested before the entries are read, so loading the same set twice enters no second batch of
  // materials in the bank.
  if (get_material_set(set_name))
    return;
  auto set = std::make_unique<material_set>();
  set->name = set_name;
  read_material_set_entries(file, material_set_texture_folder(name), *set);
  d->material_sets.push_back(std::move(set));
}

section_end read_material_groups(scene_section& section)
{
  for (stringx name = next_word(section.file); !at_chunk_end(name); name = next_word(section.file))
    section.world.add_material_set(name);
  return section_end::closed;
}

material_set* world_dynamics_system::get_material_set(const stringx& name) const
{
  for (const std::unique_ptr<material_set>& set : d->material_sets)
    if (set->name == name)
      return set.get();
  return nullptr;
}

void world_dynamics_system::delete_material_set(material_set* set)
{
  for (auto it = d->material_sets.begin(); it != d->material_sets.end(); ++it)
    if (it->get() == set) {
      // Erasing invalidates the iterator, hence the immediate return. The set is freed, its
      // materials are not.
      d->material_sets.erase(it);
      return;
    }
}
