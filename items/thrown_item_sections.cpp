// Thrown items: the entity file's "motion_trail:" and "thrown_item_effects:" sections.

#include "items/thrown_item.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/filespec.h"
#include "entity/entity.h"
#include "entity/entity_flavor.h"
#include "entity/physical_interface.h"
#include "items/effect_sections.h"
#include "entity/entity_factory.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <string>

namespace
{
// As flags_from_status and read_old_style take the status bits, 0x80 lets the entity move, 0x1
// makes it active, and the clear bit 0x4 leaves it visible. The visual entity below goes without
// 0x80.
constexpr unsigned int carried_item_status = 0x81;
constexpr unsigned int visual_entity_status = 1;

stringx thrown_upper(stringx s)
{
  s.to_upper();
  return s;
}

stringx thrown_lower(stringx s)
{
  s.to_lower();
  return s;
}

// The settings of a "motion_trail:" section until its end.
struct trail_settings
{
  // These defaults stand for the words a section leaves out.
  bool one_entity = false;
  float radius = 1.0f;
  unsigned int axis = 1;
  unsigned int color = 0;
  int max_alpha = 256;
  float blur_spread = 0.1f;
  int num_blur_images = 10;
  bool additive = false;
};

// For example 0x80FF4020 gives red 0xFF, green 0x40, blue 0x20 and alpha 0x80.
color32 color_of(unsigned int packed)
{
  // Blue in the low byte, as the colour lies in memory.
  return color32{static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed),
                 static_cast<uint8_t>(packed >> 24)};
}

// The entity a section names by file, made as a carried item is; null when nothing came.
entity* make_named_entity(const stringx& word)
{
  // The word is split into folder and name, and only the name is put in upper case: "weapons\bomb"
  // asks for "weapons\BOMB", with "weapons\" passed on as the folder.
  const filespec file(word);
  if (!g_entity_maker)
    return nullptr;
  // The maker finds a file by its name's own folder; the name alone would be searched for.
  return g_entity_maker->create_entity_or_subclass(file.path + thrown_upper(file.name), entity_id::make_unique_id(),
                                                   po_identity_matrix, file.path, carried_item_status, nullptr);
}
} // namespace

// Takes two labels and leaves the others, with their result, to item. Each reader runs to the end
// of its own section, so the caller goes on at the next label.
bool thrown_item::handle_enx_chunk(chunk_file& f, stringx& label)
{
  if (label == "motion_trail:")
    read_motion_trail(f);
  else if (label == "thrown_item_effects:")
    read_effects_section(f);
  else
    return item::handle_enx_chunk(f, label);
  return true;
}

// The words are gathered in local settings first, because motion_trail_info is built with the
// number of images, which may come last in the section. A second section replaces the trail of the
// first.
void thrown_item::read_motion_trail(chunk_file& f)
{
  trail_settings s;
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    // Keywords are compared in lower case here, while the error shows the word as it was written.
    const stringx w = thrown_lower(word);
    if (w == "one_entity")
      s.one_entity = true;
    else if (w == "radius")
      s.radius = read_value<float>(f);
    else if (w == "axis")
      s.axis = read_value<unsigned int>(f);
    else if (w == "trail_color")
      s.color = read_value<unsigned int>(f);
    else if (w == "max_alpha")
      s.max_alpha = read_value<int>(f);
    else if (w == "blur_spread")
      s.blur_spread = read_value<float>(f);
    else if (w == "num_blur_images")
      s.num_blur_images = std::max(bounded_count(f, "num_blur_images", read_value<int>(f), max_blur_images), 0);
    else if (w == "additive")
      s.additive = true;
    else
      error("Bad keyword %s in motion_trail section", word.c_str());
  }
  motion_trail = std::make_unique<motion_trail_info>(s.num_blur_images);
  motion_trail_info& t = *motion_trail;
  t.one_entity = s.one_entity;
  // The section's words and the trail's fields differ in name: radius becomes length, blur_spread
  // becomes interval, and additive becomes flag. spawn_grenade hands these fields to
  // activate_motion_trail.
  t.length = s.radius;
  t.axis = static_cast<int>(s.axis);
  t.tip_color = t.base_color = color_of(s.color);
  t.alpha = s.max_alpha;
  t.interval = s.blur_spread;
  t.count = s.num_blur_images;
  t.flag = s.additive;
}

// A word with a colon opens a sub-section, whose reader consumes everything up to that
// sub-section's end. A plain word takes its own value, if it has one, before the next word is
// fetched. A branch that left its value unread would have it taken for a keyword.
void thrown_item::read_effects_section(chunk_file& f)
{
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    if (word == "damage:")
      read_damage(f);
    else if (word == "explode:")
      read_effect(f, "explode", explode_effect);
    else if (word == "arm:")
      read_effect(f, "arm", arm_effect);
    else if (word == "throw:")
      read_effect(f, "throw", throw_effect);
    else if (word == "bounce:")
      read_effect(f, "bounce", bounce_effect);
    else if (word == "orientation:")
      read_orientation_chunk(f);
    else if (word == "ai_info:")
      read_ai_info_chunk(f);
    else if (word == "rocket:")
      read_rocket(f);
    else if (word == "mirv:")
      read_mirv(f);
    else if (word == "timer")
    {
      // Giving a timer is what turns TIMED on, even with a value of 0; timer_var alone does not.
      // trigger_radius below works the same way with its own flag.
      timer = read_value<float>(f);
      set_handheld_flag(TIMED, true);
    }
    else if (word == "timer_var")
      timer_var = read_value<float>(f);
    else if (word == "radio_detonator")
      set_handheld_flag(RADIO_DETONATOR, true);
    else if (word == "radio_detonated")
      set_handheld_flag(RADIO_DETONATED, true);
    else if (word == "radio_detonator_name")
      make_radio_detonator(f, next_word(f));
    else if (word == "laser_detonated")
      set_handheld_flag(LASER_DETONATED, true);
    else if (word == "non_volatile")
      set_handheld_flag(VOLATILE, false);
    else if (word == "non_explosive")
      set_handheld_flag(EXPLOSIVE, false);
    else if (word == "trigger_radius")
    {
      trigger_radius = read_value<float>(f);
      set_handheld_flag(TRIGGER_RADIUS, true);
    }
    else if (word == "visual_entity")
      load_visual_entity(next_word(f));
    else if (word == "preload")
    {
      // The name is read even when there is no world, so that the words after it stay in step.
      // Nothing of the preloaded entity is kept by this item.
      const stringx name = next_word(f);
      if (g_world_ptr)
        g_world_ptr->create_preloaded_entity_or_subclass(name, stringx());
    }
    else
      report_unknown_keyword(f, word, "thrown_item_effects");
  }
}

void thrown_item::read_damage(chunk_file& f)
{
  // These words carry no value; each one turns its flag on.
  static const struct
  {
    const char* word;
    uint32_t flag;
  } flag_words[] = {
      {"hit_hero_only", HIT_HERO_ONLY},       {"dont_hit_hero", DONT_HIT_HERO}, {"dont_hit_owner", DONT_HIT_OWNER},
      {"hit_enemy_only", HIT_ENEMY_ONLY},     {"hit_ai_only", HIT_AI_ONLY},
      {"hit_special_target", HIT_SPECIAL_TARGET}, {"affect_switches", AFFECT_SWITCHES},
  };
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    const auto named = std::find_if(std::begin(flag_words), std::end(flag_words),
                                    [&](const auto& w) { return word == w.word; });
    if (named != std::end(flag_words))
      set_handheld_flag(named->flag, true);
    else if (word == "damage")
    {
      // Damage below 0 takes nothing from anyone: damage of the file, not a design.
      const int amount = read_value<int>(f);
      // A refused value leaves the earlier damage standing, and 0 is accepted.
      if (amount < 0)
        f.report_fault("damage below 0; it is not taken");
      else
        damage = amount;
    }
    else if (word == "radius")
      radius = read_value<float>(f);
    else if (word == "direct_hit_modifier")
      direct_hit_modifier = read_value<float>(f);
    else if (word == "no_contact_detonate")
      set_handheld_flag(CONTACT_DETONATE, false);
    else
      report_unknown_keyword(f, word, "damage");
  }
}

// One reader serves the explode, arm, throw and bounce sections. It tells them apart by the
// address of fx, so callers must pass the item's own member and not a copy. The extra words of
// arm, throw and bounce are known only in their own section; elsewhere they are reported as
// unknown. An explode section has just the shared effect keywords.
void thrown_item::read_effect(chunk_file& f, const char* section, cached_special_effect& fx)
{
  const bool arm = &fx == &arm_effect, throws = &fx == &throw_effect, bounce = &fx == &bounce_effect;
  static const struct
  {
    const char* word;
    uint32_t flag;
    bool on;
  } bounce_flags[] = {
      {"sticky", STICKY, true},
      {"sticky_kill_sound", STICKY_KILL_SOUND, true},
      {"bouncy", BOUNCY, true},
      {"sticky_orient", STICKY_ORIENT, true},
      {"non_sticky_detonate", STICKY_DETONATE, false},
      {"sticky_detonate", STICKY_DETONATE, true},
  };
  // launch_spread is held in radians, and two words set it: launch_spread_deg 90 stores about
  // 1.571, the same as launch_spread 1.571. The later word wins.
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    // The table is searched for each word, whatever the section, but the result is used only when
    // bounce is true.
    const auto named = std::find_if(std::begin(bounce_flags), std::end(bounce_flags),
                                    [&](const auto& w) { return word == w.word; });
    // The shared effect keywords are tried first, so a section's own word must not be spelled like
    // one of them.
    if (read_effect_keyword(f, word, fx, max_effect_cache))
      continue;
    if (arm && word == "arm_timer")
      arm_timer = read_value<float>(f);
    else if (throws && word == "launch_vec")
    {
      // Brought to unit length so that launch_force alone sets the strength: (0, 3, 4) is kept as
      // (0, 0.6, 0.8). A vector close to zero is kept as it is, since it has no direction to keep.
      launch_vec = read_value<vector3d>(f);
      if (launch_vec.length2() > 1e-10f)
        launch_vec.normalize();
    }
    else if (throws && word == "launch_force")
      launch_force = read_value<float>(f);
    else if (throws && word == "launch_spread")
      launch_spread = read_value<float>(f);
    else if (throws && word == "launch_spread_deg")
      launch_spread = read_value<float>(f) * degrees_to_radians;
    else if (throws && word == "fly_script")
      fly_script = next_word(f);
    else if (bounce && named != std::end(bounce_flags))
      set_handheld_flag(named->flag, named->on);
    else if (bounce && word == "sticky_offset")
      sticky_offset = read_value<float>(f);
    else if (bounce && word == "sticky_lifetime")
      sticky_lifetime = read_value<float>(f);
    else if (bounce && word == "bounce_factor")
      bounce_factor = read_value<float>(f);
    else if (bounce && word == "slide_factor")
      slide_factor = read_value<float>(f);
    else
      report_unknown_keyword(f, word, section);
  }
  // Runs once the section is complete, so that it works on the final settings and not on half of
  // them.
  prepare_effect(fx);
}

// The section itself makes the item a rocket, even when it is empty. From then on the grenades fly
// under a guidance system and without gravity.
void thrown_item::read_rocket(chunk_file& f)
{
  set_handheld_flag(ROCKET, true);
  // Not static, unlike the tables of the other readers: it holds the addresses of this item's own
  // fields. A static table would keep writing to the first item that was read.
  const struct
  {
    const char* word;
    float* value;
  } values[] = {
      {"turn_factor", &turn_factor},
      {"accel_factor", &accel_factor},
      {"wobble_timer", &wobble_timer},
      {"guidance_delay", &guidance_delay},
      {"accel_delay", &accel_delay},
      {"wobble_timer_var", &wobble_timer_var},
      {"guidance_delay_var", &guidance_delay_var},
      {"accel_delay_var", &accel_delay_var},
      {"thrust_duration", &thrust_duration},
  };
  // guided_percent is clamped to 0..1 because launch_rocket compares it with a random draw, so 1.5
  // becomes 1. The values named in the table are stored as they are read.
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    const auto named =
        std::find_if(std::begin(values), std::end(values), [&](const auto& v) { return word == v.word; });
    if (named != std::end(values))
      *named->value = read_value<float>(f);
    else if (word == "guided")
      set_handheld_flag(GUIDED, true);
    else if (word == "point_guided")
      set_handheld_flag(POINT_GUIDED, true);
    else if (word == "guided_percent")
      guided_percent = std::clamp(read_value<float>(f), 0.0f, 1.0f);
    else if (word == "guided_accuracy")
      guided_accuracy = std::min(read_value<float>(f), 1.0f);
    else
      report_unknown_keyword(f, word, "rocket");
  }
}

// The two spawn words set and clear the same flag, so the later one wins. spawn_mirvs takes its
// axes from the flight direction when the flag is set, and from fixed x and y axes when it is not.
// With num_mirvs at 0 nothing is released.
void thrown_item::read_mirv(chunk_file& f)
{
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    if (word == "item")
      make_mirv_item(f, next_word(f));
    else if (word == "side_weight")
      side_weight = read_value<float>(f);
    else if (word == "forward_weight")
      forward_weight = read_value<float>(f);
    else if (word == "num_mirvs")
      num_mirvs = bounded_count(f, "num_mirvs", read_value<int>(f), max_mirvs);
    else if (word == "local_mirv_spawn")
      set_handheld_flag(LOCAL_MIRV_SPAWN, true);
    else if (word == "world_mirv_spawn")
      set_handheld_flag(LOCAL_MIRV_SPAWN, false);
    else
      report_unknown_keyword(f, word, "mirv");
  }
}

// A file that names itself, or one being read further up the chain, is refused by the file
// manager while it is open: nothing is made and the error says so.
void thrown_item::make_mirv_item(chunk_file& f, const stringx& word)
{
  if (mirv_item)
    f.report_fault("only 1 mirv item is allowed per thrown item (chaining is allowed though)");
  const stringx item_name = thrown_upper(filespec(word).name);
  entity* made = make_named_entity(word);
  // The cast below checks nothing by itself, so both tests have to come first: that the entity is
  // an item at all, then that it is a thrown one. After a failure mirv_item is what it was before.
  if (!made || made->get_flavor() != ITEM)
  {
    error(stringx("mirv: entity ") + item_name + " is not an item");
    return;
  }
  if (!made->is_a_thrown_item())
  {
    error(stringx("mirv: entity ") + item_name + " is not an thrown item");
    return;
  }
  mirv_item = static_cast<thrown_item*>(made);
  mirv_item->set_created_entity_default_active_status();
  add_item(mirv_item);
  if (g_world_ptr)
    g_world_ptr->guarantee_active(mirv_item);
}

void thrown_item::make_radio_detonator(chunk_file&, const stringx& word)
{
  // Kept as the detonator item's own name, which is its file's name without the folder: the
  // owner's carried detonator is found by it.
  radio_detonator_name = thrown_upper(filespec(word).name);
  entity* made = make_named_entity(word);
  const stringx prefix = name + " radio_detonator_name item: entity " + radio_detonator_name;
  // The checks go from the general to the special, and each one ends with its own message. The
  // detonator is linked and added only after the last of them.
  if (!made || !made->is_an_item())
  {
    error(prefix + " is not an item");
    return;
  }
  if (!made->is_a_thrown_item())
  {
    error(prefix + " is not an thrown item");
    return;
  }
  auto* detonator = static_cast<thrown_item*>(made);
  // Another thrown item would launch grenades when used. Only an item that passes this test raises
  // the radio signal in apply_effects, so nothing else could set the wired grenades off.
  if (!detonator->is_a_radio_detonator())
  {
    error(prefix + " is not a radio detonator");
    return;
  }
  detonator->set_linked(true);
  // The detonator is told which item it sets off, the counterpart of radio_detonator_name on this
  // side.
  detonator->radio_item_name = name;
  add_item(detonator);
}

// The entity loaded here is a pattern: prepare_grenade makes an instance of it for each new
// grenade. It is therefore left inactive, hidden and without physics itself.
void thrown_item::load_visual_entity(const stringx& word)
{
  const stringx file_name = thrown_lower(word);
  entity* e = g_entity_maker ? g_entity_maker->create_entity_or_subclass(file_name, entity_id::make_unique_id(),
                                                                          po_identity_matrix, stringx(),
                                                                          visual_entity_status, nullptr)
                             : nullptr;
  // After a failed load OWN_MODEL is untouched, so the grenades go on using whatever model the
  // item had.
  if (!e)
  {
    error("Visual Entity '%s' couldn't load!", word.c_str());
    return;
  }
  if (e->get_flavor() == ITEM)
    error("Unsupported flavor for visual entity: %s", entity_flavor_names[ITEM]);
  visual_entity = e;
  // With the flag cleared, prepare_grenade takes its model from visual_entity instead of from this
  // item.
  set_handheld_flag(OWN_MODEL, false);
  e->set_active(false);
  e->set_visible(false);
  if (physical_interface* p = e->physical_ifc())
    p->set_flag(physical_interface::ENABLED, false);
}
