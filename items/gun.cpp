// Guns: construction, copies and the entity file's "gun_effects:" section.

#include "items/gun.h"

#include "items/effect_sections.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/entity_factory.h"
#include "entity/entity_pool.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <string>

namespace
{
constexpr float gun_degrees_to_radians = 0.017453292f;
// Appended to a script name from the file, so that "zap" is stored as
// "zap(item,entity,vector3d,vector3d)".
const char* const gun_script_signature = "(item,entity,vector3d,vector3d)";

// Only the low eight bits are kept: 255 stays 255, while 256 becomes 0.
uint8_t gun_read_byte(chunk_file& f) { return static_cast<uint8_t>(read_value<int>(f)); }

// Alpha is left alone, so the colour and alpha keywords may come in either order.
void read_rgb(chunk_file& f, color32& c)
{
  c.r = gun_read_byte(f);
  c.g = gun_read_byte(f);
  c.b = gun_read_byte(f);
}

// Keeps the name only; no texture is loaded at this point.
void load_texture(chunk_file& f, gun_beam& b) { b.texture = next_word(f); }
} // namespace

gun::gun(const entity_id& id, unsigned int flags) : gun(id, ITEM, flags) {}

gun::gun(const entity_id& id, entity_flavor_t flavor, unsigned int flags) : handheld_item(id, flavor, flags)
{
  init_gun_defaults();
  init_defaults();
}

// While the base constructor runs, virtual calls do not reach gun, so the "gun_effects:" section
// can only be taken by handle_enx_chunk after construction. By then the defaults set here are in
// place for it to override.
gun::gun(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags)
    : handheld_item(f, id, flavor, flags)
{
  init_gun_defaults();
  init_defaults();
}

// Bolts still in flight go back to the pool rather than hang where they were.
gun::~gun()
{
  // The pool is reached through shot_beam, so the bolts go back before that beam is disposed of.
  // Bolts are looked up by handle, and one that no longer exists is skipped.
  if (gun_beam_pool* pool = shot_beam.get_pool())
    for (const blaster_beam& b : blasters)
      if (entity* e = script_handles::find_as<entity>(b.beam))
        pool->return_bolt(e);
  shot_beam.dispose_instance();
  targeting_beam.dispose_instance();
}

// The spawner settings that init_defaults leaves alone.
void gun::init_gun_defaults()
{
  muzzle_flash.lifetime = ricochet.lifetime = bullet_hole.lifetime = bodyhit.lifetime = 1.0f;
}

// The base defaults come first so that the gun's own values stand where both set the same thing.
// This also drops the current target and empties the shot count, so it resets live state as well
// as tuning.
void gun::init_defaults()
{
  handheld_item::init_defaults();
  target_hit = false;
  shots_fired = 0;
  damage = 10;
  ammo_per_clip = -1;
  ammo_in_clip = -1;
  reload_time = 0.0f;
  reload_timer = 0.0f;
  safety_on = true;
  clicked_empty = false;
  max_fire_range = -1.0f;
  target_entity = 0;
  target_point = target_normal = ZEROVEC;
  muzzle_offset = ZEROVEC;
  fire_script = stringx();
  damage_radius = -1.0f;
  direct_hit_modifier = 1.0f;
  spread = 0.0f;
  pellets = 1;
  pellets_for_explosive = -1;
  muzzle_flash.sound_name = pstring("FIRE");
  ricochet.sound_name = pstring("RICOCHET");
  bodyhit.sound_name = pstring("BODYHIT");
  bullet_hole.scale_variance = 0.2f;
  bullet_hole.alpha_percent = 0.3f;
  set_handheld_flag(TARGETING_ACTIVE, false);
}

// The copy starts from the constructor's defaults and then takes the tuning from this gun. It is a
// plain gun of flavor ITEM, so a subclass with data of its own needs its own override. The caller
// gets a newly allocated object.
entity* gun::make_instance(const entity_id& new_id, unsigned int new_flags) const
{
  auto* copy = new gun(new_id, new_flags);
  copy->copy_instance_data(*this);
  return copy;
}

// Copies the tuning but not the state of play: the target, the hit result and the bolts in flight
// stay with the source. A new tuning field must be added here too, or spawned copies keep its
// default.
void gun::copy_instance_data(const gun& source)
{
  handheld_item::copy_instance_data(source);
  max_fire_range = source.max_fire_range;
  damage = source.damage;
  ammo_per_clip = source.ammo_per_clip;
  // A copy starts with a full clip whatever the source has left: from a gun with 3 of 12 rounds it
  // gets 12.
  ammo_in_clip = ammo_per_clip;
  reload_time = source.reload_time;
  muzzle_offset = source.muzzle_offset;
  fire_script = source.fire_script;
  muzzle_flash.copy_from(source.muzzle_flash);
  ricochet.copy_from(source.ricochet);
  bullet_hole.copy_from(source.bullet_hole);
  bodyhit.copy_from(source.bodyhit);
  damage_radius = source.damage_radius;
  direct_hit_modifier = source.direct_hit_modifier;
  shot_beam = source.shot_beam;
  targeting_beam = source.targeting_beam;
  spread = source.spread;
  pellets = source.pellets;
  pellets_for_explosive = source.pellets_for_explosive;
  // From here on the copy is made fresh: no reload under way, no shots counted, safety on.
  clicked_empty = false;
  reload_timer = 0.0f;
  shots_fired = 0;
  safety_on = true;
}

// True tells the caller that the section was taken; labels other than the gun's are left to the
// base class.
bool gun::handle_enx_chunk(chunk_file& f, stringx& label)
{
  if (label != "gun_effects:")
    return handheld_item::handle_enx_chunk(f, label);
  read_gun_effects(f);
  // The cache is filled only after the whole section is read, because the beam's settings and the
  // blaster flag may stand anywhere in it.
  shot_beam.fill_cache(shot_beam_pool_size, is_blaster());
  return true;
}

// Each nested reader runs to the end of its own chunk, so this loop resumes at the word after it.
// Subsections may come in any order, and where a setting is repeated the later value replaces the
// earlier one.
void gun::read_gun_effects(chunk_file& f)
{
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    if (word == "targeting:")
      read_targeting_chunk(f);
    else if (word == "ricochet:")
      read_ricochet_chunk(f);
    else if (word == "bodyhit:")
    {
      // The effect is prepared after its chunk has been read to the end, so that preparation sees
      // the final settings.
      read_effect_chunk(f, "bodyhit", bodyhit);
      prepare_effect(bodyhit);
    }
    else if (word == "muzzle_flash:")
    {
      read_effect_chunk(f, "muzzle_flash", muzzle_flash);
      prepare_effect(muzzle_flash);
    }
    else if (word == "beam:")
      read_beam_chunk(f);
    else if (word == "ammo:")
      read_ammo_chunk(f);
    else if (word == "damage:")
      read_damage_chunk(f);
    else if (word == "orientation:")
      read_orientation_chunk(f);
    else if (word == "ai_info:")
      read_ai_info_chunk(f);
    else if (word == "fire_script")
      fire_script = next_word(f) + gun_script_signature;
    else if (word == "preload")
    {
      // The name is read even when there is no world to preload into; otherwise the loop would
      // take it for the next keyword.
      const stringx name = next_word(f);
      if (g_world_ptr)
        g_world_ptr->create_preloaded_entity_or_subclass(name, stringx());
    }
    else
      report_unknown_keyword(f, word, "gun_effects");
  }
}

// Both spread keywords write the same field, in radians, and the later one wins: "spread_deg 2"
// stores about 0.035. The flags are only ever switched on here, so leaving a keyword out keeps
// what was set before.
void gun::read_targeting_chunk(chunk_file& f)
{
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    if (word == "target_beam")
      set_handheld_flag(HAS_TARGET_BEAM, true);
    else if (word == "target_beam_effects:")
      targeting_beam.read_effects(f);
    else if (word == "target_beam_offset")
      targeting_beam.offset = read_value<vector3d>(f);
    else if (word == "target_beam_width")
      targeting_beam.width = read_value<float>(f);
    else if (word == "target_beam_alpha")
      targeting_beam.beam_color.a = gun_read_byte(f);
    else if (word == "target_beam_additive")
      targeting_beam.additive = true;
    else if (word == "target_beam_color")
      read_rgb(f, targeting_beam.beam_color);
    else if (word == "target_beam_texture")
      load_texture(f, targeting_beam);
    else if (word == "self_targeting")
      set_handheld_flag(SELF_TARGETING, true);
    else if (word == "max_range")
      max_fire_range = read_value<float>(f);
    else if (word == "spread")
      spread = read_value<float>(f);
    else if (word == "spread_deg")
      spread = read_value<float>(f) * gun_degrees_to_radians;
    else
      report_unknown_keyword(f, word, "targeting");
  }
}

// The section's presence alone gives the gun a beam, even when there is nothing in it.
void gun::read_beam_chunk(chunk_file& f)
{
  set_handheld_flag(HAS_BEAM, true);
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    if (word == "offset")
      shot_beam.offset = read_value<vector3d>(f);
    else if (word == "blaster")
      set_handheld_flag(BLASTER, true);
    else if (word == "beam_vel")
      shot_beam.velocity = read_value<float>(f);
    else if (word == "beam_length")
      shot_beam.length = read_value<float>(f);
    else if (word == "lifetime")
      shot_beam.lifetime = read_value<float>(f);
    else if (word == "beam_effects:")
      shot_beam.read_effects(f);
    else if (word == "beam_width")
      shot_beam.width = read_value<float>(f);
    else if (word == "beam_additive")
      shot_beam.additive = true;
    else if (word == "beam_tiles_per_meter")
      shot_beam.tiles_per_meter = read_value<float>(f);
    else if (word == "beam_alpha")
      shot_beam.beam_color.a = gun_read_byte(f);
    else if (word == "beam_texture")
      load_texture(f, shot_beam);
    else if (word == "beam_color")
      read_rgb(f, shot_beam.beam_color);
    else
      report_unknown_keyword(f, word, "beam");
  }
}

// A pellet count below 1 is raised to 1 before the upper bound is applied, so "pellets 0" still
// means one pellet.
void gun::read_ammo_chunk(chunk_file& f)
{
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    if (word == "ammo_per_clip")
    {
      // A clip of 12 sets both the size and the rounds loaded, so the gun starts full. A value of
      // -5 is reported and both fields keep what they had.
      const int clip = read_value<int>(f);
      // -1 is a gun without clips.
      if (clip < -1)
        f.report_fault("ammo_per_clip below -1; it is not taken");
      else
        ammo_in_clip = ammo_per_clip = clip;
    }
    else if (word == "reload_time")
      reload_time = read_value<float>(f);
    else if (word == "pellets")
      pellets = bounded_count(f, "pellets", std::max(read_value<int>(f), 1), max_pellets);
    else if (word == "pellets_for_explosive")
      pellets_for_explosive = read_value<int>(f);
    else if (word == "continuous_fire")
      set_handheld_flag(CONTINUOUS_FIRE, true);
    else
      report_unknown_keyword(f, word, "ammo");
  }
}

void gun::read_damage_chunk(chunk_file& f)
{
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    if (word == "damage")
    {
      // Damage below 0 heals whoever is hit: damage of the file, not a design.
      const int amount = read_value<int>(f);
      // The number has already been consumed here, so after a fault reading goes on at the next
      // keyword and the earlier damage stays, 10 if none was given. Zero is accepted.
      if (amount < 0)
        f.report_fault("damage below 0; it is not taken");
      else
        damage = amount;
    }
    else if (word == "damage_radius")
      damage_radius = read_value<float>(f);
    else if (word == "direct_hit_modifier")
      direct_hit_modifier = read_value<float>(f);
    else if (word == "hit_enemy_only")
      set_handheld_flag(HIT_ENEMY_ONLY, true);
    else
      report_unknown_keyword(f, word, "damage");
  }
}

// One reader serves the muzzle flash, the ricochet and the body hit. The section name is used only
// in the report of an unknown keyword.
void gun::read_effect_chunk(chunk_file& f, const char* section, cached_special_effect& fx)
{
  // Which extra keywords apply is decided by the address of fx, so callers must pass the gun's own
  // member; with a copy, "offset" or "bullet_hole" would lose its special handling.
  const bool muzzle = &fx == &muzzle_flash;
  const bool ricochets = &fx == &ricochet;
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    // Tested ahead of the shared keywords so that the muzzle's offset lands in muzzle_offset.
    // Further down, sound_skip is clamped to fit a short: 40000 becomes 32767 and -5 becomes 0.
    if (muzzle && word == "offset")
      muzzle_offset = read_value<vector3d>(f);
    else if (read_effect_keyword(f, word, fx, max_effect_cache))
      continue;
    else if (word == "sound_skip")
      fx.set_sound_skip(static_cast<short>(std::clamp(read_value<int>(f), 0, 0x7fff)));
    else if (ricochets && word == "bullet_hole")
      bullet_hole.effect_name = next_word(f);
    else if (ricochets && word == "bullet_hole_script")
      bullet_hole.script_name = next_word(f) + gun_script_signature;
    else if (ricochets && word == "bullet_hole_lifetime")
      bullet_hole.lifetime = read_value<float>(f);
    else if (ricochets && word == "bullet_hole_alpha_percent")
      bullet_hole.alpha_percent = read_value<float>(f);
    else if (ricochets && word == "bullet_hole_scale_variance")
      bullet_hole.scale_variance = read_value<float>(f);
    else if (ricochets && word == "bullet_hole_cache")
      bullet_hole.cache_size = bounded_count(f, "bullet_hole_cache", read_value<int>(f), max_effect_cache);
    else
      report_unknown_keyword(f, word, section);
  }
}

// The bullet hole has no section of its own; its keywords stand among the ricochet's, so both
// effects are prepared once this chunk is done.
void gun::read_ricochet_chunk(chunk_file& f)
{
  read_effect_chunk(f, "ricochet", ricochet);
  prepare_effect(ricochet);
  prepare_effect(bullet_hole);
}
