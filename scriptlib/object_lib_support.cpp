/*
 * Holds what the object script libraries share: turning stack handles into entities with a report
 * on failure, the updates around a scripted move and the preparing of named sounds. Entities are
 * looked up from their handles at each call, so one that is gone reads as null. The world,
 * interfaces and hooks are tested before use, and a missing one makes the helper do nothing.
 */
#include "scriptlib/object_lib_support.h"

#include "core/error.h"
#include "core/filespec.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "platform/sound/sox_emitter.h"
#include "platform/sound/sox_system.h"
#include "platform/sound/soxx_wrapper.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "scriptlib/scriptlib_hooks.h"
#include "world/world_dynamics_system.h"

scriptlib_hooks g_scriptlib_hooks;

entity* object_function::pop_entity_value(vm_stack& stack) const { return entity_of(stack, stack.pop_handle()); }

entity* object_function::entity_of(vm_stack& stack, std::uint32_t handle) const
{
  entity* e = script_handles::find_as<entity>(handle);
  if (!e)
    report(stack, "the entity value is null, unset or stale");
  return e;
}

// Handle 0 is a proper null and gives true with out null. A nonzero handle that finds no entity
// gives false, also with out null, so callers must test the result and not the pointer.
bool object_function::pop_optional_entity(vm_stack& stack, entity*& out) const
{
  const std::uint32_t handle = stack.pop_handle();
  out = script_handles::find_as<entity>(handle);
  if (out || handle == 0)
    return true;
  report(stack, "the entity argument is unset, stale or no entity");
  return false;
}

std::string script_name_of(const entity& e)
{
  std::string name = "$";
  return name.append(e.get_name().c_str());
}

// Cuts the signature at its first parenthesis: "set_count(num)" on an entity named AMMO gives
// "$AMMO.set_count(): " and the text.
void object_function::complain(vm_stack& stack, const entity& e, const std::string& what) const
{
  const std::string& signature = get_signature();
  const std::string text =
      script_name_of(e) + "." + signature.substr(0, signature.find('(')) + "(): " + what;
  report_script_error(stack, stringx(text.c_str()));
}

bool retired_object_function::operator()(vm_stack& stack, entry_t)
{
  // One slot off and one on, so the script's stack keeps its depth.
  stack.pop_handle();
  error("%s", message);
  stack.push_handle(0);
  return true;
}

// With a camera priority of 5, a thread at 5 may change the camera, while threads at 3 and at 8
// are both blocked. A stack without a thread counts as priority 0.
bool camera_check_blocks(vm_stack& stack, const entity* e)
{
  if (!e || !g_world_ptr || e != g_world_ptr->get_jorby_camera_entity())
    return false;
  const vm_thread* thread = stack.get_owner();
  const float priority = thread ? thread->get_camera_priority() : 0.0f;
  return priority != g_world_ptr->get_jorby_cam_priority();
}

// A frame of 0.02 s at a dilation of 0.5 spends 0.01 s of the wait.
float scaled_frame_step(const entity& e) { return slf::pass_frame_time() * e.get_time_dilation(); }

void update_entity_region(entity& e)
{
  if (g_world_ptr && g_world_ptr->get_the_terrain())
    e.compute_sector(*g_world_ptr->get_the_terrain(), false);
}

void move_sound_emitter(entity& e)
{
  if (!e.sound_ifc())
    return;
  // An id of 0 means there is no emitter to move.
  const unsigned int emitter = e.sound_ifc()->create_emitter_if_we_havent_already();
  if (!emitter)
    return;
  const vector3d& p = e.get_abs_position();
  const float position[3] = {p.x, p.y, p.z};
  soxSetEmitterPosition(emitter, position);
}

void update_ai_path(entity& e)
{
  if (e.has_ai_ifc() && g_scriptlib_hooks.invalidate_path_cell)
    g_scriptlib_hooks.invalidate_path_cell(&e);
}

void drop_control_parent(entity& e)
{
  if (e.has_physical_ifc() && e.has_ai_ifc())
    e.physical_ifc()->set_control_parent(nullptr);
}


// A count of 0 or less takes nothing off.
void drop_slots(vm_stack& stack, int n)
{
  for (int i = 0; i < n; ++i)
    stack.pop_handle();
}

stringx sound_bare_name(const stringx* text) { return text ? filespec(*text).name : stringx(); }

// An unknown name gives 0 quietly and the thread goes on; only a loaded source without a free
// instance ends it.
unsigned int prepare_named_sound(vm_stack& stack, const stringx& name)
{
  const unsigned int source = soxGetSource(name.c_str(), false);
  const unsigned int sound = source ? soxxAddSound(source) : 0;
  if (source && !sound)
    report_sound_instances_taken(stack, name);
  return sound;
}

void report_sound_instances_taken(vm_stack& stack, const stringx& name)
{
  stack.report_fault((std::string("no sound instance is left for ") + name.c_str() +
                      ": the sound library's instances are all taken; the thread is ended")
                         .c_str());
}
