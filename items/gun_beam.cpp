/*
 * Joins a gun's beam settings to whatever beam builder has filled g_gun_beam_hooks; each hook is
 * tested for null before its call, so a gun still runs without a builder. Assigned copies share
 * one pool, while the held beam is kept by script handle and looked up afresh on each use.
 */
#include "items/gun_beam.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "world/world_dynamics_system.h"

gun_beam_hooks g_gun_beam_hooks;

gun_beam::~gun_beam() = default;

gun_beam& gun_beam::operator=(const gun_beam& from)
{
  // Without this test, clearing effects below would empty the source before it is cloned.
  if (this == &from)
    return *this;
  offset = from.offset;
  additive = from.additive;
  beam_color = from.beam_color;
  width = from.width;
  tiles_per_meter = from.tiles_per_meter;
  lifetime = from.lifetime;
  velocity = from.velocity;
  length = from.length;
  texture = from.texture;
  effects.clear();
  for (const auto& e : from.effects)
    effects.push_back(e->clone());
  cache = from.cache;
  return *this;
}

void gun_beam::fill_cache(int count, bool blaster)
{
  // Copies share a pool only if the source had one when assigned; kinds filled separately each
  // make their own.
  if (!cache)
  {
    if (!g_gun_beam_hooks.make_pool)
      return;
    cache = std::make_shared<shared_pool>();
    cache->pool = g_gun_beam_hooks.make_pool();
  }
  if (cache->pool)
    cache->pool->fill(*this, count, blaster);
}

void gun_beam::frame_advance(float dt)
{
  // The frame stamp sits in the shared part: the first gun to call advances the pool and the rest
  // return, or lifetimes would run down once per gun.
  if (!cache || !cache->pool || cache->last_frame == global_frame_counter)
    return;
  cache->last_frame = global_frame_counter;
  cache->pool->frame_advance(dt);
}

bool gun_beam::spawn_held()
{
  entity* e = g_gun_beam_hooks.make_held ? g_gun_beam_hooks.make_held(*this) : nullptr;
  instance = script_handles::of(e);
  return e != nullptr;
}

entity* gun_beam::get_instance() const { return script_handles::find_as<entity>(instance); }

void gun_beam::place_instance(const vector3d& start, const vector3d& end) const
{
  entity* e = get_instance();
  if (!e || !g_gun_beam_hooks.place)
    return;
  g_gun_beam_hooks.place(e, start, end);
  if (g_world_ptr && g_world_ptr->get_the_terrain())
    e->compute_sector(*g_world_ptr->get_the_terrain(), false);
}

void gun_beam::dispose_instance()
{
  entity* e = get_instance();
  instance = 0;
  if (e && g_gun_beam_hooks.dispose)
    g_gun_beam_hooks.dispose(e);
}

void gun_beam::read_effects(chunk_file& f)
{
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    if (g_gun_beam_hooks.read_effect)
    {
      if (auto effect = g_gun_beam_hooks.read_effect(f, word))
        effects.push_back(std::move(effect));
      continue;
    }
    warning("%s: beam effect '%s' is skipped: this build has no beam effects", f.get_filename().c_str(),
            word.c_str());
    // Reads through this effect's own end, which the outer loop would otherwise take for the end
    // of the list.
    for (stringx inner = next_word(f); !at_chunk_end(inner); inner = next_word(f))
    {
    }
  }
}
