/*
 * Supplies guns with real beams: shot beams that time out, bolts that are handed back, and single
 * held beams that bypass the pool. Pool entries move between used and free lists and name their
 * beams by script handle, so each lookup allows for a beam that has left the world. A beam is
 * dressed in the kind's look when handed out and stripped of its effects when put away. Guns reach
 * this code through the hook table once install_gun_beam_hooks has filled it.
 */
#include "items/gun_beam_cache.h"

#include "core/chunk_file.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "items/beam.h"
#include "items/beam_effect.h"
#include "entity/entity_factory.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <algorithm>

namespace
{
constexpr unsigned int gun_beam_entity_flags = 0x08020000;
// Nothing shortens a gun's beam: neither heroes, beamable entities nor the terrain.
constexpr uint32_t gun_beam_collisions = beam::NO_HERO | beam::NO_BEAMABLE | beam::NO_WORLD;

// Gives null both for an entity that is gone and for one that is not a beam, so callers need a
// single test before the cast is relied on.
beam* gun_beam_of(uint32_t handle)
{
  entity* e = script_handles::find_as<entity>(handle);
  return e && e->is_a_beam() ? static_cast<beam*>(e) : nullptr;
}

// A beam straight from the entity maker, ready to be dressed; null when none can be had.
beam* new_gun_beam()
{
  entity* e = g_entity_maker ? g_entity_maker->acquire_beam(gun_beam_entity_flags) : nullptr;
  if (!e || !e->is_a_beam())
    return nullptr;
  e->set_created_entity_default_active_status();
  auto* b = static_cast<beam*>(e);
  b->set_collision_flag(gun_beam_collisions, true);
  return b;
}

beam* new_hidden_gun_beam()
{
  beam* b = new_gun_beam();
  if (b)
    b->set_visible(false);
  return b;
}

// The kind's look and bound copies of its effects, shown in the regions it runs through.
void dress_gun_beam(beam& b, const gun_beam& kind)
{
  b.set_collision_flag(gun_beam_collisions, true);
  b.set_additive(kind.additive);
  b.set_beam_color(kind.beam_color);
  b.set_thickness(kind.width);
  b.set_tiles_per_meter(kind.tiles_per_meter);
  // An empty name leaves whatever texture the beam already has.
  if (kind.texture.length())
    b.set_texture(kind.texture);
  // Each beam gets its own instances bound to it, and templates of another type are passed over.
  // Effects are added, not replaced, so a reused beam must have been through put_gun_beam_away
  // first or it would gather another set with every shot.
  for (const auto& t : kind.effects)
    if (const auto* e = dynamic_cast<const beam_effect*>(t.get()))
      b.add_effect(e->make_instance(&b));
  b.unforce_regions();
  b.set_visible(true);
  if (g_world_ptr && g_world_ptr->get_the_terrain())
    b.compute_sector(*g_world_ptr->get_the_terrain(), false);
}

// Hidden with its effects ended, ready to be handed out again.
void put_gun_beam_away(beam& b)
{
  b.kill_all_effects(true);
  b.purge_effects();
  b.set_visible(false);
}

// A beam made by no pool is destroyed; a pooled one goes back unless it is free already.
void dispose_gun_beam(entity* e)
{
  if (!e)
    return;
  // Without an entity maker, an unpooled beam is destroyed by the world instead, and a pooled one
  // is left as it is.
  if (!e->get_owning_pool())
  {
    if (g_entity_maker)
      g_entity_maker->destroy_entity(e);
    else if (g_world_ptr)
      g_world_ptr->destroy_entity(e);
  }
  else if (!e->get_ext_flag(EXFLAG_POOL_FREE) && g_entity_maker)
    g_entity_maker->release_entity(e);
}

entity* make_held_gun_beam(const gun_beam& kind)
{
  beam* b = new_gun_beam();
  if (b)
    dress_gun_beam(*b, kind);
  return b;
}

void place_gun_beam(entity* e, const vector3d& start, const vector3d& end)
{
  if (e && e->is_a_beam())
    static_cast<beam*>(e)->set_point_to_point(start, end);
}

std::unique_ptr<gun_beam_pool> make_gun_beam_cache() { return std::make_unique<gun_beam_cache>(); }

// An unknown kind is reported by the effect's reader; its section is passed over whole.
std::unique_ptr<gun_beam_effect> read_gun_beam_effect(chunk_file& f, stringx& label)
{
  // A template belongs to no beam, hence the null; dress_gun_beam binds the copies made from it.
  auto e = std::make_unique<beam_effect>(nullptr);
  if (e->handle_enx_chunk(f, label))
    return e;
  // Reads on to the section's end so that the caller's loop resumes at the next effect.
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
  }
  return nullptr;
}
} // namespace

// Used entries go as well as free ones, so beams still showing end with the pool. A stale handle
// yields null, which dispose_gun_beam ignores.
gun_beam_cache::~gun_beam_cache()
{
  for (auto* list : {&used_beams, &free_beams})
    for (const beam_record& r : *list)
      dispose_gun_beam(gun_beam_of(r.beam));
  for (auto* list : {&used_blasters, &free_blasters})
    for (uint32_t h : *list)
      dispose_gun_beam(gun_beam_of(h));
}

void gun_beam_cache::fill(const gun_beam&, int count, bool blaster)
{
  // Clamped before the cast, since -1 would turn into a huge unsigned count.
  const auto wanted = static_cast<std::size_t>(std::max(count, 0));
  if (blaster)
  {
    // Only free entries count towards the total: with 3 free and 10 wanted, 7 are made, and a
    // repeated call makes none. A failed creation ends the filling early rather than looping
    // forever.
    while (free_blasters.size() < wanted)
    {
      beam* b = new_hidden_gun_beam();
      if (!b)
        return;
      free_blasters.push_front(script_handles::of(b));
    }
    return;
  }
  while (free_beams.size() < wanted)
  {
    beam* b = new_hidden_gun_beam();
    if (!b)
      return;
    free_beams.push_front({script_handles::of(b), 0.0f});
  }
}

beam* gun_beam_cache::acquire_beam(float lifetime)
{
  // A free record whose beam left the world is no use to anyone.
  while (!free_beams.empty() && !gun_beam_of(free_beams.front().beam))
    free_beams.pop_front();
  // An empty free list makes the pool grow; the new beam joins the free list once its lifetime
  // ends.
  if (free_beams.empty())
  {
    beam* b = new_gun_beam();
    if (!b)
      return nullptr;
    used_beams.push_front({script_handles::of(b), lifetime});
    return b;
  }
  // Splicing moves the record without copying it and puts the newest shot at the front, where
  // last_shot looks.
  used_beams.splice(used_beams.begin(), free_beams, free_beams.begin());
  used_beams.front().time_left = lifetime;
  return gun_beam_of(used_beams.front().beam);
}

beam* gun_beam_cache::acquire_blaster()
{
  while (!free_blasters.empty() && !gun_beam_of(free_blasters.front()))
    free_blasters.pop_front();
  if (free_blasters.empty())
  {
    beam* b = new_gun_beam();
    if (b)
      used_blasters.push_front(script_handles::of(b));
    return b;
  }
  used_blasters.splice(used_blasters.begin(), free_blasters, free_blasters.begin());
  return gun_beam_of(used_blasters.front());
}

beam* gun_beam_cache::last_shot() const
{
  return used_beams.empty() ? nullptr : gun_beam_of(used_beams.front().beam);
}

void gun_beam_cache::show_shot(const gun_beam& kind, const vector3d& start, const vector3d& end)
{
  beam* b = acquire_beam(kind.lifetime);
  if (!b)
    return;
  // Placed before dressing, because dressing shows the beam and computes its sector from where it
  // then lies.
  b->set_point_to_point(start, end);
  dress_gun_beam(*b, kind);
}

entity* gun_beam_cache::take_bolt(const gun_beam& kind, const vector3d& start, const vector3d& direction)
{
  beam* b = acquire_blaster();
  if (!b)
    return nullptr;
  // The length must be set first, as the end point below is worked out from it; a negative length
  // counts as 0.
  b->set_max_length(std::max(kind.length, 0.0f));
  b->set_thickness(kind.width);
  b->set_tiles_per_meter(kind.tiles_per_meter);
  b->set_additive(kind.additive);
  b->set_point_to_point(start, start + direction * b->get_max_length());
  dress_gun_beam(*b, kind);
  return b;
}

void gun_beam_cache::return_bolt(entity* bolt)
{
  const uint32_t handle = script_handles::of(bolt);
  // Only a bolt now in use is accepted. A second return of the same bolt, or a beam from
  // elsewhere, is ignored, so no handle enters the free list twice.
  const auto it = std::find(used_blasters.begin(), used_blasters.end(), handle);
  if (!handle || it == used_blasters.end())
    return;
  if (beam* b = gun_beam_of(handle))
    put_gun_beam_away(*b);
  free_blasters.splice(free_blasters.end(), used_blasters, it);
}

// Either way the record leaves used_beams, so a caller walking that list must have stepped past it
// beforehand.
void gun_beam_cache::expire(std::list<beam_record>::iterator it)
{
  if (beam* b = gun_beam_of(it->beam))
  {
    put_gun_beam_away(*b);
    free_beams.splice(free_beams.end(), used_beams, it);
  }
  else
    used_beams.erase(it);
}

void gun_beam_cache::frame_advance(float dt)
{
  for (auto it = used_beams.begin(); it != used_beams.end();)
  {
    // Steps on before expire can move or erase the record. With a lifetime of 0.5 and frames of
    // 0.2, time_left goes 0.3, 0.1, 0, and the beam is hidden on the third frame.
    const auto here = it++;
    here->time_left = std::max(0.0f, here->time_left - dt);
    if (here->time_left <= 0.0f)
      expire(here);
  }
}

void install_gun_beam_hooks()
{
  g_gun_beam_hooks.make_pool = make_gun_beam_cache;
  g_gun_beam_hooks.make_held = make_held_gun_beam;
  g_gun_beam_hooks.place = place_gun_beam;
  g_gun_beam_hooks.dispose = dispose_gun_beam;
  g_gun_beam_hooks.read_effect = read_gun_beam_effect;
}

void remove_gun_beam_hooks()
{
  // Clears the table only while this builder's pool maker is installed, leaving another builder's
  // hooks alone. Pools already made stay with the guns that share them.
  if (g_gun_beam_hooks.make_pool == make_gun_beam_cache)
    g_gun_beam_hooks = gun_beam_hooks{};
}
