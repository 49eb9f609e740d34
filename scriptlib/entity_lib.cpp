/*
 * Builds the "entity" script type and registers its functions. The part tables are joined once, on
 * first use, into function-local vectors: the first registration, the second, and a third holding
 * both in that order. register_entity_lib() creates the type, registers the first list, then the
 * second, so the combined list matches the order of registration. The type itself turns an entity
 * name stored in a chunk file into the handle a script variable holds.
 */
#include "scriptlib/entity_lib.h"

#include "scriptlib/entity_lib_parts.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "script/global_library.h"
#include "world/world_dynamics_system.h"

#include <cstring>
#include <span>
#include <vector>

namespace
{
// The whole first registration, in order.
const std::vector<library_entry>& all_entity_entries()
{
  // Built on the first call and never changed afterwards, so the references and spans handed out
  // stay valid.
  static const std::vector<library_entry> all = [] {
    std::vector<library_entry> out;
    for (std::span<const library_entry> part :
         {entity_placement_entries(), entity_motion_entries(), entity_state_entries(), entity_camera_entries(),
          entity_sound_entries(), entity_member_entries(), entity_creation_entries(), entity_wait_entries()})
      out.insert(out.end(), part.begin(), part.end());
    return out;
  }();
  return all;
}

const std::vector<library_entry>& second_entity_entries()
{
  static const std::vector<library_entry> all = [] {
    std::vector<library_entry> out;
    for (std::span<const library_entry> part :
         {entity_target_entries(), entity_render_entries(), entity_control_entries()})
      out.insert(out.end(), part.begin(), part.end());
    return out;
  }();
  return all;
}

// Both registrations, in order.
const std::vector<library_entry>& every_entity_entry()
{
  static const std::vector<library_entry> all = [] {
    std::vector<library_entry> out = all_entity_entries();
    out.insert(out.end(), second_entity_entries().begin(), second_entity_entries().end());
    return out;
  }();
  return all;
}

// The world's scripted camera goes by the name its camera set-up gives it, until that set-up
// registers its cameras.
constexpr char scripted_camera_name[] = "JORBY_CAM";
} // namespace

script_referent* slc_entity_t::find_instance(const stringx& name) const
{
  if (name == "NULL")
    return nullptr;
  // With no manager yet the name counts as not found, and the camera fallback below still gets its
  // turn.
  entity* e = entity_manager::instance ? entity_manager::instance->find_entity(entity_id(name), IGNORE_FLAVOR, true)
                                       : nullptr;
  if (!e && name == scripted_camera_name && g_world_ptr)
    e = g_world_ptr->get_jorby_camera_entity();
  if (!e)
    error(stringx("entity ") + name + " not found");
  return e;
}

void slc_entity_t::read_value(chunk_file& file, char* dst)
{
  stringx name;
  serial_in(file, &name);
  // Matches the upper-case names find_instance() compares with: "null" in the file arrives there
  // as "NULL" and is not reported as missing.
  name.to_upper();
  const std::uint32_t handle = script_handles::of(find_instance(name));
  // The handle fills the four bytes given as the type's size in register_entity_lib(); the copy
  // asks no alignment of dst.
  std::memcpy(dst, &handle, 4);
}

void register_entity2_lib(slc_entity_t*) { register_library_entries(second_entity_entries()); }

void register_entity_lib()
{
  // Created before the rows are registered, since they refer to their type only by the string
  // "entity".
  auto* type = new slc_entity_t("entity", 4, "signaller");
  register_library_entries(all_entity_entries());
  register_entity2_lib(type);
}

std::span<const library_entry> entity_library_entries() { return every_entity_entry(); }
