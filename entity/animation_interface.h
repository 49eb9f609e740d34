#pragma once

#include "core/stringx.h"
#include "entity/generic_interface.h"

#include <memory>
#include <vector>

// The animation table component: the animation-info files its table comes from, shared
// by the instances of one entity file.
class animation_interface : public entity_interface
{
public:
  explicit animation_interface(entity* owner) : entity_interface(owner) {}

  // Replaces the table with that file's, or adds the file to it.
  void read_anim_info_file(const stringx& name, bool append);
  // Shares the template's table.
  void copy(const animation_interface* from) { table = from->table; }
  const std::vector<stringx>* get_table() const { return table.get(); }

private:
  std::shared_ptr<std::vector<stringx>> table;
};

// The skeleton component; it answers no named value.
class skeleton_interface : public entity_interface
{
public:
  explicit skeleton_interface(entity* owner) : entity_interface(owner) {}
};
