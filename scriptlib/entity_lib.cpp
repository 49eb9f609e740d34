#include "scriptlib/entity_lib.h"

#include "scriptlib/entity_lib_parts.h"

#include "core/chunk_file.h"
#include "entity/anim/anim.h"
#include "entity/conglomerate.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "core/error.h"
#include "script/global_lib_support.h"
#include "script/global_library.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <span>
#include <vector>
#include <cstring>

namespace
{
entity* pop_entity(vm_stack& stack)
{
  return script_handles::get<entity>(stack.pop_handle());
}

// The next sound of the entity's group; the sound started, or 0.
class slf_entity_play_3d_ent_sound_group_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float pitch = stack.pop_num();
    const float volume = stack.pop_num();
    const stringx* group = pop_script_string(stack);
    entity* e = pop_entity(stack);
    const sg_entry* played =
        e && e->sound_ifc() && group ? e->sound_ifc()->play_3d_sound_grp(pstring(*group), volume, pitch) : nullptr;
    stack.push_num(played ? static_cast<float>(played->last_sound) : 0.0f);
    return true;
  }
};
// Flags of every animation a script starts: never culled by distance.
constexpr unsigned int script_anim_flag = 0x80;

class slf_entity_load_anim_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_script_string(stack);
    entity* e = pop_entity(stack);
    if (e && name)
      e->load_anim(*name);
    return true;
  }
};

// Plays once and removes itself at its end, so the script gets no tree to hold.
class slf_entity_play_anim1_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_script_string(stack);
    entity* e = pop_entity(stack);
    if (e && name)
      e->play_anim(*name, 0.0f, script_anim_flag | ANIM_AUTOKILL, -1);
    stack.push_handle(0);
    return true;
  }
};

class slf_entity_get_member_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_script_string(stack);
    entity* e = pop_entity(stack);
    const stringx text = name ? *name : stringx();
    entity* member = nullptr;
    if (e && !e->is_a_conglomerate())
      report_script_error(stack, "get_member('" + text + "'): bad entity flavor; this function only works on conglomerates");
    else if (e)
    {
      member = static_cast<conglomerate*>(e)->get_member(text);
      if (!member)
        report_script_error(stack, "conglomerate " + e->get_name() + " does not have a member " + text);
    }
    stack.push_handle(script_handles::of(member));
    return true;
  }
};

class slf_entity_get_nth_member_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float n = stack.pop_num();
    entity* e = pop_entity(stack);
    entity* member = nullptr;
    if (e && !e->is_a_conglomerate())
      report_script_error(stack, stringx("get_nth_member(): bad entity flavor; this function only works on conglomerates"));
    else if (e)
    {
      const auto& members = static_cast<conglomerate*>(e)->get_members();
      const auto i = static_cast<long long>(n);
      if (n < static_cast<float>(members.size()) && i >= 0)
        member = members[static_cast<std::size_t>(i)];
      else
        report_script_error(stack, stringx("get_nth_member(): index out of range"));
    }
    stack.push_handle(script_handles::of(member));
    return true;
  }
};

class slf_entity_get_num_members_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity(stack);
    float count = 0.0f;
    if (e && !e->is_a_conglomerate())
      report_script_error(stack, stringx("get_num_members(): bad entity flavor; this function only works on conglomerates"));
    else if (e)
      count = static_cast<float>(static_cast<conglomerate*>(e)->get_members().size());
    stack.push_num(count);
    return true;
  }
};

// A script colour channel, clamped to 0..1 (not a number gives 0), as the nearest byte.
std::uint8_t color_byte(float v)
{
  if (!(v > 0.0f))
    return 0;
  return static_cast<std::uint8_t>(255.0f * std::min(v, 1.0f) + 0.5f);
}

// The alpha byte travels apart from the colour, whose own alpha is left at 0.
color32 pop_color(vm_stack& stack)
{
  const vector3d rgb = slf::pop_vector(stack);
  return color32(color_byte(rgb.x), color_byte(rgb.y), color_byte(rgb.z), 0);
}

class slf_entity_motion_blur_on_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float interval = stack.pop_num();
    const int count = num_to_int(stack.pop_num());
    const int value = num_to_int(stack.pop_num() * 255.0f + 0.5f);
    if (entity* e = pop_entity(stack))
      e->activate_motion_blur(value, count, interval);
    return true;
  }
};

class slf_entity_motion_blur_off_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    if (entity* e = pop_entity(stack))
      e->deactivate_motion_blur();
    return true;
  }
};

// The arguments both trail forms end with: colour, alpha, sample time, samples, flag.
struct trail_look
{
  color32 colour;
  int alpha;
  float interval;
  int count;
  bool flag;
};

trail_look pop_trail_look(vm_stack& stack)
{
  trail_look look{};
  look.flag = num_to_flag(stack.pop_num());
  look.count = num_to_int(stack.pop_num());
  look.interval = stack.pop_num();
  look.alpha = color_byte(stack.pop_num());
  look.colour = pop_color(stack);
  return look;
}

// A trail whose two edges follow two entities.
class slf_entity_motion_trail_on_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const trail_look look = pop_trail_look(stack);
    entity* base = pop_entity(stack);
    entity* tip = pop_entity(stack);
    if (entity* e = pop_entity(stack))
      e->activate_motion_trail(tip, base, look.colour, look.alpha, look.interval, look.count, look.flag);
    return true;
  }
};

// A trail spanned along one axis of an entity: kind 0 its x, 1 its y, any other its z.
class slf_entity_motion_trail_on2_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const trail_look look = pop_trail_look(stack);
    const int kind = num_to_int(stack.pop_num());
    const float length = stack.pop_num();
    entity* edge = pop_entity(stack);
    const int axis = kind == 0 || kind == 1 ? kind : 2;
    if (entity* e = pop_entity(stack))
      e->activate_motion_trail(edge, length, axis, look.colour, look.alpha, look.interval, look.count, look.flag);
    return true;
  }
};

// The trail runs out rather than vanishing.
class slf_entity_motion_trail_off_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    if (entity* e = pop_entity(stack))
      e->deactivate_motion_trail();
    return true;
  }
};

// Later rows of the first registration, in their order.
const library_entry later_entries[] = {
  {"entity", "motion_blur_on(num,num,num)", "", make_library_function<slf_entity_motion_blur_on_t>},
  {"entity", "motion_blur_off()", "", make_library_function<slf_entity_motion_blur_off_t>},
  {"entity", "motion_trail_on(entity,entity,vector3d,num,num,num,num)", "",
   make_library_function<slf_entity_motion_trail_on_t>},
  {"entity", "motion_trail_on(entity,num,num,vector3d,num,num,num,num)", "",
   make_library_function<slf_entity_motion_trail_on2_t>},
  {"entity", "motion_trail_off()", "", make_library_function<slf_entity_motion_trail_off_t>},
  {"entity", "play_3d_ent_sound_group(str,num,num)", "num", make_library_function<slf_entity_play_3d_ent_sound_group_t>},
  {"entity", "get_member(str)", "entity", make_library_function<slf_entity_get_member_t>},
  {"entity", "get_member(num)", "entity", make_library_function<slf_entity_get_nth_member_t>},
  {"entity", "get_num_members()", "num", make_library_function<slf_entity_get_num_members_t>},
  {"entity", "load_anim(str)", "", make_library_function<slf_entity_load_anim_t>},
  {"entity", "play_anim(str)", "anim", make_library_function<slf_entity_play_anim1_t>},
};

// The whole first registration so far, in order.
const std::vector<library_entry>& all_entity_entries()
{
  static const std::vector<library_entry> all = [] {
    std::vector<library_entry> out;
    for (std::span<const library_entry> part :
         {entity_placement_entries(), entity_motion_entries(), entity_state_entries(),
          std::span<const library_entry>(later_entries)})
      out.insert(out.end(), part.begin(), part.end());
    return out;
  }();
  return all;
}
} // namespace

script_referent* slc_entity_t::find_instance(const stringx& name) const
{
  if (name == "NULL")
    return nullptr;
  entity* e = entity_manager::instance ? entity_manager::instance->find_entity(entity_id(name), IGNORE_FLAVOR, true)
                                       : nullptr;
  if (!e)
    error(stringx("entity ") + name + " not found");
  return e;
}

void slc_entity_t::read_value(chunk_file& file, char* dst)
{
  stringx name;
  serial_in(file, &name);
  name.to_upper();
  const std::uint32_t handle = script_handles::of(find_instance(name));
  std::memcpy(dst, &handle, 4);
}

void register_entity_lib()
{
  new slc_entity_t("entity", 4, "signaller");
  register_library_entries(all_entity_entries());
}

std::span<const library_entry> entity_library_entries() { return all_entity_entries(); }
