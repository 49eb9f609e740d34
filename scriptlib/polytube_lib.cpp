#include "scriptlib/polytube_lib.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "entity/entity_id.h"
#include "entity/polytube.h"
#include "script/global_lib_support.h"
#include "script/vm_stack.h"
#include "visual/material.h"
#include "world/world_dynamics_system.h"

#include <cstring>

namespace
{
polytube* pop_polytube(vm_stack& stack) { return script_handles::find_as<polytube>(stack.pop_handle()); }

class slf_add_control_pt_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d p = slf::pop_vector(stack);
    if (polytube* t = pop_polytube(stack))
    {
      t->get_curve().control_pts.push_back(p);
      t->get_curve().dirty = true;
      t->check_anims(false);
      // The new point may lie in a region the tube is not in yet.
      if (g_world_ptr && g_world_ptr->get_the_terrain())
        t->compute_sector(*g_world_ptr->get_the_terrain(), false);
    }
    return true;
  }
};

class slf_set_material_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_script_string(stack);
    polytube* t = pop_polytube(stack);
    if (!t || !name)
      return true;
    t->set_material(*name);
    t->get_material()->set_blend_mode(2, 0);
    return true;
  }
};

class slf_set_tube_radius_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float r = stack.pop_num();
    if (polytube* t = pop_polytube(stack))
      t->set_tube_radius(r);
    return true;
  }
};

class slf_v_animate_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float speed = stack.pop_num();
    if (polytube* t = pop_polytube(stack))
    {
      t->set_texture_speed(-speed);
      t->region_update_poss_active();
    }
    return true;
  }
};

// From the point where it stands now to the target.
class slf_set_pt_anim_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const std::uint32_t flags = slf::to_unsigned(stack.pop_num());
    const float duration = stack.pop_num();
    const vector3d target = slf::pop_vector(stack);
    const std::int32_t index = slf::to_int(stack.pop_num());
    polytube* t = pop_polytube(stack);
    if (!t || index < 0 || index >= static_cast<int>(t->get_curve().control_pts.size()))
      return true;
    const vector3d from = t->get_curve().control_pts[static_cast<std::size_t>(index)];
    t->set_anim(index, from, target - from, duration, flags);
    return true;
  }
};
} // namespace

script_referent* slc_polytube_t::find_instance(const stringx& name) const
{
  entity* e = entity_manager::instance ? entity_manager::instance->find_entity(entity_id(name), IGNORE_FLAVOR, true)
                                       : nullptr;
  if (!e)
    error(stringx("polytube ") + name + " not found");
  else if (e->get_flavor() != POLYTUBE)
  {
    error(stringx("entity ") + name + " is not a polytube");
    return nullptr;
  }
  return e;
}

void slc_polytube_t::read_value(chunk_file& file, char* dst)
{
  stringx name;
  serial_in(file, &name);
  name.to_upper();
  const std::uint32_t handle = script_handles::of(find_instance(name));
  std::memcpy(dst, &handle, 4);
}

void register_polytube_lib()
{
  auto* type = new slc_polytube_t("polytube", 4, "entity");
  new slf_add_control_pt_t(type, "add_control_pt(vector3d)", 0);
  new slf_set_material_t(type, "set_material(str)", 0);
  new slf_set_tube_radius_t(type, "set_tube_radius(num)", 0);
  new slf_v_animate_t(type, "v_animate(num)", 0);
  new slf_set_pt_anim_t(type, "set_pt_anim(num,vector3d,num,num)", 0);
}
