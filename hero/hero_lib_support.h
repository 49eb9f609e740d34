#pragma once

#include "script/global_library.h"
#include "script/vm_stack.h"

#include <array>
#include <span>
#include <vector>

class ai_interface;
class ai_locomotion_tarnok;
class entity;
class tarnokX_ai_goal;
class tarnok_camera;

// What the hero script library's functions share: which heroes they act on and how they
// take their number arguments.
namespace hero_lib
{
// The type the library's functions are registered in.
inline constexpr char global_type[] = "_global_slc";

// The world's hero count; 0 without a world.
int hero_count();
// The hero in that slot; null for an empty slot, one out of range or without a world.
entity* hero_in_slot(int slot);
// The hero locomotion of the entity's AI; null without an AI or with another locomotion.
ai_locomotion_tarnok* locomotion_of(const entity* e);
// The hero locomotion of a script's target entity, reporting an entity without an AI and one
// without the hero locomotion (both for the first); null for those and for a null entity.
ai_locomotion_tarnok* checked_hero_target(const entity* e);
// The goal "tarnokX" of the AI; null without one.
tarnokX_ai_goal* goal_of(const ai_interface* ai);
tarnokX_ai_goal* goal_of(const entity* e);
// Hero slot 0 when it holds a hero with the hero locomotion, else null.
entity* first_hero();
ai_locomotion_tarnok* first_locomotion();
// The camera the world keeps for the slot, when it is a chase camera.
tarnok_camera* slot_camera(int slot);

// Each hero slot's hero in turn, the count read from the world at every step.
template <class F>
void for_each_hero(F f)
{
  for (int i = 0; i < hero_count(); ++i)
    if (entity* e = hero_in_slot(i))
      f(*e, i);
}

// Each hero with the hero locomotion.
template <class F>
void for_each_hero_locomotion(F f)
{
  for_each_hero([&f](entity& e, int) {
    if (ai_locomotion_tarnok* l = locomotion_of(&e))
      f(*l);
  });
}

// Each hero with the goal "tarnokX".
template <class F>
void for_each_hero_goal(F f)
{
  for_each_hero([&f](entity& e, int) {
    if (tarnokX_ai_goal* g = goal_of(&e))
      f(*g);
  });
}

// The goal "tarnokX" of every brain running the hero locomotion, in a hero slot or not.
std::vector<tarnokX_ai_goal*> hero_brain_goals();

// The top `n` number slots, taken at once, in declaration order (a vector's x, y, z in turn).
template <int n>
std::array<float, n> pop_nums(vm_stack& stack)
{
  std::array<float, n> a{};
  for (int i = n - 1; i >= 0; --i)
    a[i] = stack.pop_num();
  return a;
}

// The library's parts, registered together.
std::span<const library_entry> hero_state_entries();
std::span<const library_entry> hero_camera_entries();
std::span<const library_entry> hero_hud_entries();
} // namespace hero_lib
