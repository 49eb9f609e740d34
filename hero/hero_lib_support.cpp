/*
 * Leads script functions from a hero slot to the entity in it, then to its AI and on to the hero
 * locomotion or goal. A missing link gives null and is passed down the chain, so a caller need
 * only test the end result. Heroes are looked up afresh on every call, and nothing here owns them.
 * The last functions join the tables of the library's three parts and register them as one.
 */
#include "hero/hero_lib_support.h"

#include "ai/ai_interface.h"
#include "camera/tarnok_camera.h"
#include "core/error.h"
#include "core/pstring.h"
#include "entity/entity.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_lib.h"
#include "hero/tarnokx_ai_goal.h"
#include "world/world_dynamics_system.h"

namespace hero_lib
{
int hero_count() { return g_world_ptr ? g_world_ptr->get_num_heroes() : 0; }

entity* hero_in_slot(int slot) { return g_world_ptr ? g_world_ptr->get_hero_ptr(slot) : nullptr; }

ai_locomotion_tarnok* locomotion_of(const entity* e)
{
  const ai_interface* ai = e ? e->ai_ifc() : nullptr;
  ai_locomotion* l = ai ? ai->get_locomotion() : nullptr;
  // The type tag is what makes the static cast valid, so HERO must be reported only by
  // ai_locomotion_tarnok or a class derived from it.
  return l && l->get_type() == ai_locomotion::HERO ? static_cast<ai_locomotion_tarnok*>(l) : nullptr;
}

ai_locomotion_tarnok* checked_hero_target(const entity* e)
{
  if (!e)
    return nullptr;
  if (!e->ai_ifc())
    error("Target must have an AI interface");
  ai_locomotion_tarnok* l = locomotion_of(e);
  if (!l)
    error("Target is not a 'tarnok'");
  return l;
}

// The villains' stand-in goals carry the hero goal's name, so the name alone is not enough.
tarnokX_ai_goal* goal_of(const ai_interface* ai)
{
  static const pstring hero_goal_name("tarnokX");
  return ai ? dynamic_cast<tarnokX_ai_goal*>(ai->get_goal(hero_goal_name)) : nullptr;
}

tarnokX_ai_goal* goal_of(const entity* e) { return e ? goal_of(e->ai_ifc()) : nullptr; }

entity* first_hero()
{
  entity* e = hero_in_slot(0);
  return locomotion_of(e) ? e : nullptr;
}

ai_locomotion_tarnok* first_locomotion() { return locomotion_of(hero_in_slot(0)); }

tarnok_camera* slot_camera(int slot)
{
  return g_world_ptr ? dynamic_cast<tarnok_camera*>(g_world_ptr->get_player_camera(slot)) : nullptr;
}

std::vector<tarnokX_ai_goal*> hero_brain_goals()
{
  std::vector<tarnokX_ai_goal*> out;
  for (ai_interface* ai : ai_interface::get_all())
  {
    const ai_locomotion* l = ai->get_locomotion();
    if (!l || l->get_type() != ai_locomotion::HERO)
      continue;
    if (tarnokX_ai_goal* g = goal_of(ai))
      out.push_back(g);
  }
  return out;
}
} // namespace hero_lib

std::span<const library_entry> tarnok_library_entries()
{
  // Built on the first call and kept for the rest of the program, because the returned span points
  // into this vector. A local one would leave the caller with a dangling view.
  static const std::vector<library_entry> all = [] {
    std::vector<library_entry> out;
    for (std::span<const library_entry> part :
         {hero_lib::hero_state_entries(), hero_lib::hero_camera_entries(), hero_lib::hero_hud_entries()})
      out.insert(out.end(), part.begin(), part.end());
    return out;
  }();
  return all;
}

void register_tarnok_lib() { register_library_entries(tarnok_library_entries()); }
