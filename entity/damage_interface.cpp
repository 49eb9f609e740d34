/*
 * Keeps an entity's hit and armour points, applies hits to them and carries out the destruction
 * when the hit points run out. A hit enters through apply_damage, which records it in last_hit,
 * raises the damaged signal, scales the amount, takes it from the points and then triggers rumble
 * or taunt, the AI's reaction and the destruction effects. Components register themselves in a
 * static list that find_damageable searches, leaving its results in a second static list.
 * frame_advance has to run once a frame to turn this frame's hit into the last frame's.
 */
#include "entity/damage_interface.h"

#include "entity/brain_hooks.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "core/filespec.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/chunk_section.h"
#include "entity/entity.h"
#include "entity/sound_interface.h"
#include "entity/time_interface.h"
#include "entity/item.h"
#include "platform/input/input_mgr.h"
#include "platform/input/rumble_manager.h"
#include "platform/sound/sox_emitter.h"
#include "platform/sound/sox_sound.h"
#include "platform/sound/soxx_wrapper.h"
#include "script/script.h"
#include "core/console_log.h"
#include "geometry/region_walks.h"
#include "geometry/terrain.h"
#include "entity/running_world.h"
#include "entity/world_hooks.h"

#include <algorithm>
#include <cmath>

bool god_mode_cheat = false;

std::vector<damage_interface*>* damage_interface::all_damage_interfaces = nullptr;
std::vector<damage_interface*>* damage_interface::found_damageable = nullptr;

namespace {

const std::vector<damage_interface*> no_components;

// The values are positions in entity::entity_signal_names, where DAMAGED stands at index 1 and
// DESTROYED at index 2; a name inserted before them there means new numbers here.
enum entity_signal : unsigned { SIGNAL_DAMAGED = 1, SIGNAL_DESTROYED = 2 };

entity* entity_of(uint32_t handle)
{
  return script_handles::find_as<entity>(handle);
}

// Casting an out-of-range double to int32_t is undefined, so the limits are tested first. NaN
// fails both range tests and would reach the cast, hence its own test. 3e9 becomes INT32_MAX.
int32_t saturated(double value)
{
  if (value != value)
    return 0;
  if (value <= -2147483648.0)
    return INT32_MIN;
  if (value >= 2147483647.0)
    return INT32_MAX;
  return static_cast<int32_t>(value);
}

struct named_numbers
{
  pstring hit_points{"HIT_POINTS"};
  pstring armor_points{"ARMOR_POINTS"};
  pstring max_hit_points{"MAX_HIT_POINTS"};
  pstring max_armor_points{"MAX_ARMOR_POINTS"};
  pstring hit_point_percent{"HIT_POINT_PERCENT"};
  pstring armor_point_percent{"ARMOR_POINT_PERCENT"};
  pstring damage_mod{"DAMAGE_MOD"};
  pstring target_priority{"TARGET_PRIORITY"};
  pstring allow_armor{"ALLOW_ARMOR"};
  pstring armor_only{"ARMOR_ONLY"};
};

const named_numbers& names()
{
  static const named_numbers n;
  return n;
}

}

entity* damage_info::get_attacker() const { return entity_of(attacker); }
entity* damage_info::get_weapon() const { return entity_of(weapon); }
void damage_info::set_attacker(entity* e) { attacker = script_handles::of(e); }
void damage_info::set_weapon(entity* e) { weapon = script_handles::of(e); }

void bounded_points::set_current(int32_t value)
{
  current = std::clamp(value, minimum, maximum);
}

void bounded_points::set_maximum(int32_t value)
{
  // The old minimum has to move to maximum before it is overwritten. With limits 0 to 1000, a
  // value of -5 gives limits -5 to 0, and a current value of 600 is clamped to 0.
  if (value < minimum) {
    maximum = minimum;
    minimum = value;
  } else
    maximum = value;
  current = std::clamp(current, minimum, maximum);
}

float bounded_points::fraction() const
{
  const double room = static_cast<double>(maximum) - minimum;
  return room > 0.0 ? static_cast<float>((static_cast<double>(current) - minimum) / room) : 0.0f;
}

damage_interface::damage_interface(entity* owner) : entity_interface(owner)
{
  if (!all_damage_interfaces)
    all_damage_interfaces = new std::vector<damage_interface*>;
  all_damage_interfaces->push_back(this);
}

damage_interface::~damage_interface()
{
  // Relies on the constructor having listed this component, since erasing end() is undefined.
  // Leaving the found list too keeps deleted components out of earlier search results. The last
  // component deletes both lists, and with them what get_found_damageable referred to.
  auto& all = *all_damage_interfaces;
  all.erase(std::find(all.begin(), all.end(), this));
  if (found_damageable)
    std::erase(*found_damageable, this);
  if (all.empty()) {
    delete all_damage_interfaces;
    all_damage_interfaces = nullptr;
    delete found_damageable;
    found_damageable = nullptr;
  }
}

const std::vector<damage_interface*>& damage_interface::get_found_damageable()
{
  return found_damageable ? *found_damageable : no_components;
}

// An unknown name returns false with value untouched, so entity::get_ifc_num can ask its next
// component. The percent names yield a fraction: 250 of 1000 points reads as 0.25, not 25.
bool damage_interface::get_ifc_num(const pstring& name, float& value)
{
  const named_numbers& n = names();
  if (name == n.hit_points)
    value = static_cast<float>(hit_points.current);
  else if (name == n.armor_points)
    value = static_cast<float>(armor_points.current);
  else if (name == n.max_hit_points)
    value = static_cast<float>(hit_points.maximum);
  else if (name == n.max_armor_points)
    value = static_cast<float>(armor_points.maximum);
  else if (name == n.hit_point_percent)
    value = hit_points.fraction();
  else if (name == n.armor_point_percent)
    value = armor_points.fraction();
  else if (name == n.damage_mod)
    value = damage_modifier;
  else if (name == n.target_priority)
    value = target_priority;
  else if (name == n.allow_armor)
    value = flag_to_num(!is_flagged(NO_ARMOR));
  else if (name == n.armor_only)
    value = flag_to_num(is_flagged(ARMOR_ONLY));
  else
    return false;
  return true;
}

// Points go through the clamping setters, so 1500 hit points under a maximum of 1000 store 1000;
// raise the maximum first. The two percent names can be read but not set, and return false.
bool damage_interface::set_ifc_num(const pstring& name, float value)
{
  const named_numbers& n = names();
  if (name == n.hit_points)
    hit_points.set_current(num_to_int(value));
  else if (name == n.armor_points)
    armor_points.set_current(num_to_int(value));
  else if (name == n.max_hit_points)
    hit_points.set_maximum(num_to_int(value));
  else if (name == n.max_armor_points)
    armor_points.set_maximum(num_to_int(value));
  else if (name == n.damage_mod)
    damage_modifier = value;
  else if (name == n.target_priority)
    set_target_priority(value, true);
  else if (name == n.allow_armor)
    set_flag(NO_ARMOR, value == 0.0f);
  else if (name == n.armor_only)
    set_flag(ARMOR_ONLY, value != 0.0f);
  else
    return false;
  return true;
}

void damage_interface::frame_advance(float)
{
  // The bit has to move on before it is cleared. When no hit came in, last_frame_hit keeps its old
  // contents, so HIT_LAST_FRAME must be tested before that record is taken as current.
  set_flag(HIT_LAST_FRAME, is_flagged(HIT_THIS_FRAME));
  set_flag(HIT_THIS_FRAME, false);
  if (is_flagged(HIT_LAST_FRAME))
    last_frame_hit = last_hit;
}

void damage_interface::copy(const damage_interface* other)
{
  // The maxima go first because set_current clamps to the maximum in force: copying 5000 of 5000
  // points onto a component limited to 1000 would otherwise leave 1000.
  hit_points.set_maximum(other->hit_points.maximum);
  armor_points.set_maximum(other->armor_points.maximum);
  hit_points.set_current(other->hit_points.current);
  armor_points.set_current(other->armor_points.current);
  flags = other->flags;
  effect_lifetime = other->effect_lifetime;
  destroy_sound_source = other->destroy_sound_source;
  destroy_sound = other->destroy_sound;
  effect_name = other->effect_name;
  script_name = other->script_name;
  file_name = other->file_name;
}

void damage_interface::read_enx_data(chunk_file& f, stringx&)
{
  // Stored before the keywords are read, because who() puts the file name into the errors they may
  // raise.
  file_name = f.get_name();
  stringx label;
  while (next_section_label(f, label)) {
    label.to_lower();
    if (!read_keyword(f, label))
      error(f.get_name() + ": unknown keyword '" + label + "' in damage_interface section");
  }
  if (is_flagged(EFFECT) && running_world::exists() && !running_world::create_preloaded_entity_or_subclass(effect_name))
    error(who() + ": destruction effect '" + effect_name + "' could not be loaded");
}

bool damage_interface::read_keyword(chunk_file& f, const stringx& keyword)
{
  if (keyword == "hit_points" || keyword == "armor_points") {
    float current = 0.0f;
    float maximum = 0.0f;
    serial_in(f, &current);
    serial_in(f, &maximum);
    bounded_points& points = keyword == "hit_points" ? hit_points : armor_points;
    // Points below 0 leave the entity nothing to lose: damage, not a design.
    if (current < 0.0f || maximum < 0.0f)
      f.report_fault(keyword + " below 0");
    points.set_maximum(num_to_int(maximum));
    points.set_current(num_to_int(current));
  } else if (keyword == "effect") {
    serial_in(f, &effect_name);
    set_flag(EFFECT, true);
  } else if (keyword == "lifetime")
    serial_in(f, &effect_lifetime);
  else if (keyword == "script") {
    serial_in(f, &script_name);
    set_flag(SCRIPT, true);
  } else if (keyword == "remain_active")
    set_flag(REMAIN_ACTIVE, true);
  else if (keyword == "remain_visible")
    set_flag(REMAIN_VISIBLE, true);
  else if (keyword == "no_collision")
    set_flag(NO_COLLISION, true);
  else if (keyword == "remain_collision")
    set_flag(REMAIN_COLLISION, true);
  else if (keyword == "single_blow")
    set_flag(SINGLE_BLOW, true);
  else if (keyword == "destroy_sound") {
    stringx sound;
    serial_in(f, &sound);
    const stringx bare = filespec(sound).name;
    destroy_sound_source = soxxLoadSource(bare.c_str());
    set_flag(DESTROY_SOUND, true);
    if (!destroy_sound_source)
      error(who() + ": destroy sound '" + bare + "' could not be loaded");
  } else
    return false;
  return true;
}

stringx damage_interface::who() const
{
  const stringx name = my_entity ? my_entity->get_name() : stringx("(no entity)");
  return file_name.length() > 0 ? name + " (" + file_name + ")" : name;
}

int32_t damage_interface::scaled_amount(int amount) const
{
  // Adding 0.5 makes the cast round to nearest: 10 at a modifier of 0.25 gives 3.0 and takes 3. A
  // positive amount with a positive modifier takes at least 1, so 3 at 0.1 gives 0.8 and still
  // takes 1. A modifier of 0 gives 0.5, which is cut to 0.
  const double s = static_cast<double>(amount) * damage_modifier + 0.5;
  const int32_t scaled = amount > 0 && s <= 1.0 && damage_modifier > 0.0f ? 1 : saturated(s);
  return std::max(scaled, 0);
}

int damage_interface::apply_damage(entity* attacker, int amount, eDamageType type, const vector3d& point,
                                   const vector3d& direction, int tag, const pstring& name, const vector3d& second)
{
  // These refusals come before last_hit is touched, so an ignored hit leaves the previous record
  // in place and raises no signal. An explosive hit of 0 passes, so that the AI still hears of it.
  if (hit_points.current <= 0 || (amount == 0 && type != DAMAGE_EXPLOSIVE) ||
      (amount > 0 && god_mode_cheat && my_entity->is_hero()) || my_entity->get_ext_flag(EXFLAG_INVULNERABLE))
    return 0;

  last_hit = damage_info{};
  if (attacker && attacker->is_a_handheld_item()) {
    last_hit.set_attacker(static_cast<handheld_item*>(attacker)->get_owner());
    last_hit.set_weapon(attacker);
  } else
    last_hit.set_attacker(attacker);
  last_hit.amount = amount;
  last_hit.point = point;
  last_hit.direction = direction;
  last_hit.second = second;
  last_hit.type = type;
  last_hit.tag = tag;
  last_hit.name = name;
  last_hit.reacts = type != DAMAGE_PLAIN;
  last_hit.valid = true;
  // The signal goes out with the unscaled amount, which is then read back from the record: if a
  // listener cuts 50 to 20, 20 is what gets scaled. The branches below use the type argument, not
  // a type edited in the record.
  my_entity->raise_signal(SIGNAL_DAMAGED);

  const int32_t taken = scaled_amount(last_hit.amount);
  last_hit.amount = taken;
  // A hit scaled down to 0 stays in last_hit but costs nothing, does not reach the AI and leaves
  // HIT_THIS_FRAME unset.
  if (taken == 0 && type != DAMAGE_EXPLOSIVE)
    return 0;
  take(taken);
  feedback(taken, type);
  if (ai_interface* ai = my_entity->ai_ifc(); ai && type != DAMAGE_PLAIN)
    g_brain_hooks.receive_hit(ai, last_hit);
  // Further hits are refused at the top while the hit points are at 0, so the destruction does not
  // repeat until points are restored. The signal comes before the effects hide or deactivate the
  // entity.
  if (hit_points.current <= 0) {
    my_entity->raise_signal(SIGNAL_DESTROYED);
    apply_destruction_fx();
  }
  set_flag(HIT_THIS_FRAME, true);
  return taken;
}

void damage_interface::take(int32_t amount)
{
  // 64 bits keep the subtraction from wrapping. Armour absorbs first and its shortfall goes to the
  // hit points: 50 against 30 armour and 100 hit points leaves 0 and 80. ARMOR_ONLY drops that
  // shortfall; NO_ARMOR leaves the armour untouched and charges the hit points directly.
  int64_t hp = hit_points.current;
  int64_t armor = armor_points.current;
  if (is_flagged(NO_ARMOR))
    hp -= amount;
  else {
    armor -= amount;
    if (armor < 0) {
      if (!is_flagged(ARMOR_ONLY))
        hp += armor;
      armor = 0;
    }
  }
  hit_points.set_current(static_cast<int32_t>(std::max<int64_t>(hp, 0)));
  armor_points.set_current(static_cast<int32_t>(armor));
}

void damage_interface::feedback(int32_t amount, eDamageType type)
{
  if (my_entity->is_hero() && hit_points.current > 0)
    hero_rumble(amount, type);
  else
    taunt_and_slow_motion(type);
}

void damage_interface::hero_rumble(int32_t amount, eDamageType type) const
{
  rumble_manager* rumble = input_mgr::instance ? input_mgr::instance->get_rumble_manager() : nullptr;
  if (!rumble)
    return;
  // Strength is the share of the full hit points lost, held between 0.5 and 1. Of 1000 points, a
  // gun hit of 100 gives 0.5 for 0.6, and a blast of 850 gives 0.85 for 1.0 + 0.8 = 1.8.
  const float full = static_cast<float>(hit_points.maximum);
  const float ratio = full > 0.0f ? std::clamp(static_cast<float>(amount) / full, 0.5f, 1.0f) : 1.0f;
  float duration = ratio >= 0.8f ? 1.0f : 0.6f;
  if (type == DAMAGE_BLAST || type == DAMAGE_EXPLOSIVE)
    duration += 0.8f;
  if (rumble->is_playing() && rumble->get_current().intensity >= ratio)
    return;
  rumble->vibrate(ratio, duration, 0.0f, 0.0f, 1, 0.3f);
}

// A hero's weapon or blast hit on an enemy character: the hero may taunt, and a weapon
// hit in view may start the slow-motion effect.
void damage_interface::taunt_and_slow_motion(eDamageType type) const
{
  ai_interface* ai = my_entity->ai_ifc();
  entity* hero = last_hit.get_attacker();
  const bool weapon = last_hit.get_weapon() != nullptr;
  const bool blast = type == DAMAGE_BLAST || type == DAMAGE_EXPLOSIVE;
  if (!ai || !g_brain_hooks.has_locomotion(ai) || !(blast || weapon) || !hero || !hero->is_hero() ||
      !hero->ai_ifc() || !g_brain_hooks.is_enemy(hero->ai_ifc(), ai))
    return;
  g_brain_hooks.taunt(hero->ai_ifc());
  // The taunt above happens with or without a weapon, but a blast without one stops here. With a
  // weapon, the random draw must fall below 0.35 for DAMAGE_BLAST and below 0.15 for other types.
  if (!weapon || tarnok::rand_fraction() >= (type == DAMAGE_BLAST ? 0.35f : 0.15f))
    return;
  const entity* camera = g_world_hooks.current_view_camera ? g_world_hooks.current_view_camera(0) : nullptr;
  if (!camera)
    return;
  vector3d to_owner = my_entity->get_abs_position() - camera->get_abs_position();
  to_owner.normalize();
  const po& view = camera->get_abs_po();
  const vector3d forward{view.m[2][0], view.m[2][1], view.m[2][2]};
  if (dot(to_owner, forward) > 0.75f && g_world_hooks.matrix_mode_cheat_enabled &&
      g_world_hooks.matrix_mode_cheat_enabled())
    g_matrix_emulator.enter_the_matrix(type == DAMAGE_BLAST ? 1.25f : 0.75f, 0.075f);
}

void damage_interface::apply_destruction_fx()
{
  if (is_flagged(EFFECT)) {
    po where = po_identity_matrix;
    where.set_position(my_entity->get_abs_position());
    if (!running_world::add_time_limited_effect(effect_name.c_str(), where, effect_lifetime))
      error(who() + ": destruction effect '" + effect_name + "' could not be made");
  }
  if (is_flagged(SCRIPT))
    start_destroy_script();
  // Hiding takes the collisions along unless REMAIN_COLLISION is set, while an entity that stays
  // visible keeps them. NO_COLLISION then switches them off in either case, even when
  // REMAIN_COLLISION is set.
  if (!is_flagged(REMAIN_VISIBLE)) {
    my_entity->set_visible(false);
    if (!is_flagged(REMAIN_COLLISION))
      switch_collisions_off();
  }
  if (is_flagged(NO_COLLISION))
    switch_collisions_off();
  if (!is_flagged(REMAIN_ACTIVE)) {
    my_entity->set_active(false);
    my_entity->set_ext_flag(EXFLAG_ACTIONABLE, false);
  }
  if (is_flagged(DESTROY_SOUND))
    play_destroy_sound();
}

void damage_interface::switch_collisions_off() const
{
  my_entity->set_collisions_active(false, true);
  my_entity->set_walkable(false);
  my_entity->set_repulsion(false);
}

void damage_interface::start_destroy_script() const
{
  if (script_name.length() == 0 || !script::gso)
    return;
  // Builds the name that the spawn will look up, so Door_Break is sought as door_break(entity) and
  // a missing function is reported with the file name. The spawn gets the bare name because it
  // adds the suffix itself.
  stringx function = script_name + "(entity)";
  function.to_lower();
  if (script::find_function(function) < 0) {
    error(who() + ": destruction script function '" + function + "' not found");
    return;
  }
  my_entity->spawn_entity_script_function(script_name);
}

void damage_interface::play_destroy_sound()
{
  destroy_sound = soxxAddSound(destroy_sound_source);
  const bool added = soxGetSoundStatus(destroy_sound) != SOX_STATUS_NONE;
  if (added) {
    if (sound_interface* s = my_entity->sound_ifc())
      soxSetSoundEmitter(s->get_emitter(), destroy_sound);
    soxPlaySound(destroy_sound);
  }
  if (g_render_sounds) {
    const soxSourceInfo* info = soxGetSourceName(destroy_sound_source);
    console_log(added ? "Play %s (damage_interface)" : "Tried to play %s (damage_interface)", info ? info->name : "");
  }
}

void damage_interface::set_target_priority(float priority, bool pass_on)
{
  target_priority = priority;
  if (pass_on && my_entity->ai_ifc())
    g_brain_hooks.set_target_priority(my_entity->ai_ifc(), priority);
}

int damage_interface::find_damageable(const vector3d& center, float radius, unsigned int filter, bool region_flag)
{
  if (!all_damage_interfaces)
    return 0;
  std::vector<region_node*> reached;
  region_node* start = nullptr;
  // start stays null when regions are not asked for, there is no terrain or the centre lies in no
  // sector. The region test below is then skipped, and distance and filter decide alone.
  if (region_flag && running_world::get_the_terrain()) {
    const sector* s = running_world::get_the_terrain()->find_sector(center);
    start = s ? s->node : nullptr;
    build_region_list_radius(&reached, start, center, radius, true, nullptr);
  }
  // The vector is reused by each search, so results must be used or copied before the next one.
  if (!found_damageable)
    found_damageable = new std::vector<damage_interface*>;
  found_damageable->clear();
  for (damage_interface* d : *all_damage_interfaces) {
    const entity* owner = d->get_my_entity();
    if (((filter & ALIVE_ONLY) && d->hit_points.current <= 0) || ((filter & VISIBLE_ONLY) && !owner->is_visible()))
      continue;
    if ((owner->get_abs_position() - center).length2() > radius * radius)
      continue;
    if (start && std::none_of(owner->get_regions().begin(), owner->get_regions().end(), [&](region_node* r) {
          return std::find(reached.begin(), reached.end(), r) != reached.end();
        }))
      continue;
    found_damageable->push_back(d);
  }
  return static_cast<int>(found_damageable->size());
}
