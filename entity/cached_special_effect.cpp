/*
 * Spawns effect entities, one shot or persistent, with an optional sound and script call. A spawn
 * ends the previous persistent effect, takes an entity from the shared ring or asks the entity
 * maker for one, places it and shows it. Ring entities are hidden again by frame_advance when
 * their life runs out, and without a ring the entity gets a time limit instead. A persistent one
 * is remembered by handle until kill. Handles are looked up at each use, because an entity may
 * have left the world in between.
 */
#include "entity/cached_special_effect.h"

#include "core/random.h"
#include "core/script_handle.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/sound_interface.h"
#include "entity/item.h"
#include "platform/sound/sox_emitter.h"
#include "platform/sound/sox_sound.h"
#include "platform/sound/soxx_wrapper.h"
#include "script/script.h"
#include "entity/entity_factory.h"
#include "geometry/terrain.h"
#include "entity/running_world.h"

#include <algorithm>

namespace
{
constexpr unsigned int effect_flags = 0x81;

entity* find_entity(uint32_t h) { return script_handles::find_as<entity>(h); }

entity* acquire_effect(const stringx& name)
{
  entity* e = g_entity_maker ? g_entity_maker->acquire_entity(name, effect_flags) : nullptr;
  if (e)
    e->set_created_entity_default_active_status();
  return e;
}

color32 render_color_of(const entity& e)
{
  const entity::render_settings* r = e.get_render_settings();
  return r ? r->color : color32{255, 255, 255, 255};
}

void set_alpha(entity& e, int alpha)
{
  color32 c = render_color_of(e);
  c.a = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
  e.set_render_color(c);
}

void show(entity& e)
{
  // A ring entity taken again while it still shows is visible already but has moved, so its render
  // and active standing is refreshed directly.
  if (!e.is_visible())
    e.set_visible(true);
  else
  {
    e.region_update_poss_render();
    e.region_update_poss_active();
  }
}

} // namespace

cached_special_effect::fx_cache::~fx_cache()
{
  for (const fx_cache_ent& ent : entries)
  {
    entity* e = find_entity(ent.entity);
    if (!e)
      continue;
    // Entities without a pool are destroyed. Pooled ones go back to their pool, unless they are
    // marked free there already, so none is released twice.
    if (!e->get_owning_pool())
    {
      running_world::destroy_entity(e);
    }
    else if (!e->get_ext_flag(EXFLAG_POOL_FREE) && g_entity_maker)
      g_entity_maker->release_entity(e);
  }
}

void cached_special_effect::fx_cache::frame_advance(float dt, long sharers)
{
  // With 3 sharers the calls of a frame see the counter at 0, 1 and 2, so the entries age by dt
  // once and not three times.
  if (frame_counter == 0)
    for (fx_cache_ent& ent : entries)
    {
      if (ent.life <= 0.0f)
        continue;
      // With lifetime 2 and alpha_percent 0.25 the fade time is 0.5, so at life 0.25 the alpha is
      // 127.5 + 0.5, cut to 128. A fade time of 0 never reaches the division, since life is above
      // 0 there.
      ent.life -= dt;
      entity* e = find_entity(ent.entity);
      if (ent.life <= 0.0f)
      {
        ent.life = -1.0f;
        if (e)
        {
          e->set_visible(false);
          if (e->link_ifc())
            e->link_ifc()->clear_parent();
        }
      }
      else if (ent.life < ent.fade_time && e)
        set_alpha(*e, static_cast<int>(255.0f * ent.life / ent.fade_time + 0.5f));
    }
  if (++frame_counter >= sharers)
    frame_counter = 0;
}

cached_special_effect::~cached_special_effect() = default;

void cached_special_effect::copy_from(const cached_special_effect& from)
{
  lifetime = from.lifetime;
  alpha_percent = from.alpha_percent;
  effect_name = from.effect_name;
  script_name = from.script_name;
  sound_name = from.sound_name;
  cache_size = from.cache_size;
  sound_skip = from.sound_skip;
  sound_skip_counter = 0;
  // Taken before the template has filled its cache, the pointer is still null, and this spawner
  // then makes a cache of its own in fill_cache.
  cache = from.cache;
}

void cached_special_effect::set_sound_skip(short n)
{
  sound_skip = std::max<int16_t>(n, 0);
  sound_skip_counter = 0;
}

void cached_special_effect::reset_sound_skip(short n) { sound_skip_counter = std::max<int16_t>(n, 0); }

entity* cached_special_effect::get_current_entity() const { return find_entity(current_entity); }

void cached_special_effect::fill_cache()
{
  if (!effect_name.length())
    return;
  if (!cache)
    cache = std::make_shared<fx_cache>();
  const auto wanted = static_cast<std::size_t>(std::max(cache_size, 0));
  cache->entries.reserve(wanted);
  // A second call only tops the ring up to the wanted size. The loop gives up when no entity can
  // be had, as it would otherwise never end.
  while (cache->entries.size() < wanted)
  {
    entity* e = acquire_effect(effect_name);
    if (!e)
      break;
    e->set_active(false);
    e->set_visible(false);
    cache->entries.push_back({-1.0f, 0.0f, script_handles::of(e)});
  }
  cache->next = 0;
}

entity* cached_special_effect::take_entity(bool persistent)
{
  // A persistent effect stays out of the ring, whose entries are hidden when their life ends and
  // are handed out again in turn.
  if (!persistent && cache && !cache->entries.empty())
  {
    fx_cache_ent& ent = cache->entries[cache->next];
    // The ring moves on before the handle is checked, so a lost entity does not block it. With 5
    // entries the sixth spawn takes over the first, shown or not.
    cache->next = (cache->next + 1) % cache->entries.size();
    entity* e = find_entity(ent.entity);
    if (e)
    {
      ent.life = lifetime;
      ent.fade_time = lifetime * alpha_percent;
      // Undoes the fade left over from the entry's last use.
      set_alpha(*e, 255);
      return e;
    }
  }
  return acquire_effect(effect_name);
}

void cached_special_effect::spawn(bool persistent, const vector3d& position, const vector3d& facing,
                                  handheld_item* item, entity* target, entity* parent, const vector3d& offset,
                                  bool use_offset, bool play_sound)
{
  kill();
  ++spawn_count;
  if (effect_name.length())
  {
    po placed = po_identity_matrix;
    if (!parent || !use_offset)
    {
      placed.set_facing(facing);
      // A variance of 0.5 and a draw of -0.5 give the scale 0.75. The floor of 0.1 keeps the
      // effect from vanishing or turning inside out.
      if (scale_variance > 0.0f)
        placed.scale3x3(std::max(1.0f + scale_variance * tarnok::random_signed(), 0.1f));
      placed.set_position(position);
      // The placement is in world terms, so it is brought into the parent's frame. Linking then
      // leaves the effect where it was asked for.
      if (parent)
        placed = placed * parent->get_abs_po().inverse();
    }
    else
      placed.set_position(offset);

    if (entity* e = take_entity(persistent))
    {
      if (parent && e->link_ifc())
        e->link_ifc()->set_parent(parent);
      e->set_rel_po(placed);
      // set_rel_po marks nothing dirty when a reused entity gets the placement it already has, so
      // the family is dirtied and the hook run here regardless.
      e->dirty_family(true);
      e->po_changed();
      if (e->is_a_conglomerate())
        static_cast<conglomerate*>(e)->frame_done_including_members();
      else
        e->frame_done();
      e->set_active(true);
      e->set_recursive_age(0.0f);
      if (persistent)
      {
        if (entity* holder = item ? item->get_owner() : nullptr)
        {
          e->unforce_regions();
          e->force_regions(holder);
        }
        show(*e);
        current_entity = script_handles::of(e);
      }
      else
      {
        if (terrain* t = running_world::get_the_terrain())
          e->compute_sector(*t, false);
        show(*e);
        if (!cache || cache->entries.empty())
          running_world::make_time_limited(e, lifetime);
      }
    }
  }

  if (script_name.length() && script::gso)
  {
    const int index = script::gso->find_func(script_name);
    if (index >= 0 && script::new_thread(index))
    {
      // The item is pushed only when there is one, while the target is pushed even when null, so
      // the script's parameters must fit the way the effect is spawned.
      if (item)
        script::push_arg(item);
      script::push_arg(target);
      script::push_arg(position);
      script::push_arg(facing);
      script::exec_thread(true);
    }
  }

  if (play_sound && sound_skip_counter == 0)
    play_item_sound(persistent, position, item, parent);
  // With sound_skip 2 the counter runs 0, 1, 2 and back to 0, so one spawn in three sounds. It
  // advances even when the caller asked for no sound.
  if (++sound_skip_counter > sound_skip)
    sound_skip_counter = 0;
}

void cached_special_effect::play_item_sound(bool persistent, const vector3d& position, handheld_item* item,
                                            entity* parent)
{
  sound_interface* sounds = item ? item->sound_ifc() : nullptr;
  shared_sound_group* table = sounds ? sounds->get_sound_groups() : nullptr;
  sound_group* group = sound_name == pstring() || !table ? nullptr : table->find(sound_name);
  sg_entry* entry = group ? group->get_next() : nullptr;
  if (!entry)
    return;
  const unsigned int sound = soxxAddSound(entry->source);
  sound_handle = 0;
  if (soxGetSoundStatus(sound) == SOX_STATUS_NONE)
    return;
  soxSetSoundParam(sound, SOX_PARAM_VOLUME, entry->volume + entry->volume_var * tarnok::random_signed());
  soxSetSoundParam(sound, SOX_PARAM_PITCH, entry->pitch + entry->pitch_var * tarnok::random_signed());
  if (entry->min_dist >= 0.0f && entry->max_dist >= 0.0f)
    soxSetSoundRange(sound, entry->min_dist, entry->max_dist);
  if (persistent)
  {
    // The item is not null here, since the entry was found through its sound groups.
    entity* holder = item->get_owner() ? item->get_owner() : parent ? parent : item;
    soxSetSoundEmitter(holder->get_emitter(), sound);
    soxPlaySound(sound);
    sound_handle = sound;
    return;
  }
  const float at[3] = {position.x, position.y, position.z};
  soxPlaySound3D(sound, at);
}

void cached_special_effect::kill()
{
  if (soxGetSoundStatus(sound_handle) != SOX_STATUS_NONE)
  {
    soxStopSound(sound_handle);
    sound_handle = 0;
  }
  if (entity* e = get_current_entity())
    running_world::make_time_limited(e, 0.0f);
  current_entity = 0;
}

void cached_special_effect::update(entity* holder)
{
  entity* e = get_current_entity();
  if (!e || !holder)
    return;
  e->unforce_regions();
  e->force_regions(holder);
}

void cached_special_effect::frame_advance(float dt)
{
  if (cache)
    cache->frame_advance(dt, cache.use_count());
}
