/*
 * Builds and keeps up the state of the player hero's main goal: his effect entities, web fluid,
 * sense level and web requests, and his passage in and out of service. Entities are stored as
 * script handles and looked up at each use, so a getter may answer null at any time and callers
 * must test for it. The constructor makes the effects and registers a damage callback, and the
 * destructor undoes both. In between, calculate_priority drives the per-frame processing, while
 * the two service methods switch the hero locomotion on and off and clear what must not outlast a
 * period of service.
 */
#include "hero/tarnokx_ai_goal.h"

#include "ai/ai_interface.h"
#include "ai/combo_move_ai_action.h"
#include "core/error.h"
#include "core/file_manager.h"
#include "core/script_handle.h"
#include "core/signal.h"
#include "entity/conglomerate.h"
#include "entity/damage_interface.h"
#include "entity/entity_id.h"
#include "entity/entity_placement.h"
#include "entity/manip_obj.h"
#include "entity/physical_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_hooks.h"
#include "hero/tarnok_controls.h"
#include "entity/item.h"
#include "level/entity_maker.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

constexpr unsigned int effect_status = 0x81;
constexpr unsigned int marker_status = 0x01;
constexpr int carry_anim_slot = 11;

// Two sets of four in the same limb order as glove_members, plain ones first. Both tables must
// keep that order.
constexpr const char* glove_names[tarnokX_ai_goal::glove_count] = {
    "tkshitassglove_lu",    "tkshitassglove_ll",    "tkshitassglove_ru",    "tkshitassglove_rl",
    "tkshitassgloveadv_lu", "tkshitassgloveadv_ll", "tkshitassgloveadv_ru", "tkshitassgloveadv_rl"};
constexpr const char* glove_members[4] = {"BIP01 L FOREARM", "BIP01 L HAND", "BIP01 R FOREARM", "BIP01 R HAND"};
constexpr const char* marker_members[tarnokX_ai_goal::trail_marker_count] = {
    "BIP01 R HAND", "BIP01 R FOREARM", "BIP01 L HAND", "BIP01 L FOREARM",
    "BIP01 R FOOT", "BIP01 R CALF",    "BIP01 L FOOT", "BIP01 L CALF"};

entity* entity_of(uint32_t handle) { return script_handles::find_as<entity>(handle); }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

const color32 trail_start_color(200, 48, 48, 255);
const color32 trail_end_color(120, 48, 200, 255);
} // namespace

// The flags decide only on domes, gloves and impact-web items; trail markers and icons are made
// for each goal. Effects are made before the damage callback is registered, so a hit cannot arrive
// at a half-built goal.
tarnokX_ai_goal::tarnokX_ai_goal(ai_interface* owner_in, bool dome, bool gloves, bool impact_web)
    : idle_ai_goal(owner_in), create_dome(dome), create_gloves(gloves), create_impact_web(impact_web)
{
  for (auto& limb : trail_colors)
  {
    limb[0] = trail_start_color;
    limb[1] = trail_end_color;
  }
  type_name = pstring("TARNOKX");
  set_script_kivora_sense_level(0.0f);
  set_code_kivora_sense_level(0.0f);
  if (create_dome)
    create_domes();
  if (create_gloves)
    create_gloves_on_hero();
  if (create_impact_web)
    create_impact_web_items();
  locomotion = get_hero_locomotion();
  create_trail_markers();
  make_icons();
  fidget_time = 4.0f;
  fidget_time_var = 2.0f;
  reset_fidget();
  // A saved game carries the fluid the hero had; -1 means there is none.
  if (const int saved = hero_saved_webbing(); saved >= 0)
    webbing = std::clamp(static_cast<float>(saved), min_webbing, max_webbing);
  hit_effect_a.effect_name = "fx\\tkhitreacta";
  hit_effect_a.lifetime = 0.1f;
  hit_effect_a.cache_size = 15;
  // The cache is filled after the name, lifetime and size are set, so that it is filled from these
  // values.
  hit_effect_a.fill_cache();
  hit_effect_b.effect_name = "fx\\tkhitreactb";
  hit_effect_b.lifetime = 0.15f;
  hit_effect_b.cache_size = 15;
  hit_effect_b.fill_cache();
  remap_controls();
  // The signal keeps a bare pointer to this goal, so the id is stored for the destructor to remove
  // the callback with. It stays 0 when there is no hero or no signal.
  if (entity* hero = get_my_entity())
    if (class signal* damaged = hero->signal_ptr(entity::DAMAGED))
      damage_callback_id = damaged->add_callback(tarnok_damage_callback, reinterpret_cast<char*>(this), false);
}

// The locomotion may hold a pointer to zip_query, a member of this goal, which would dangle once
// the goal is gone. It is cleared only if it still points here, so a line supplied by someone else
// is left alone.
tarnokX_ai_goal::~tarnokX_ai_goal()
{
  // The brain lets its locomotion go before its goals, so it is asked for afresh.
  if (ai_locomotion_tarnok* l = get_hero_locomotion(); l && l->supplied_zip_line == &zip_query)
    l->supplied_zip_line = nullptr;
  give_back_effects();
  // An id of 0 means that no callback was registered.
  if (entity* hero = get_my_entity(); hero && damage_callback_id)
    if (class signal* damaged = hero->signal_ptr(entity::DAMAGED))
      damaged->kill_callback(damage_callback_id);
}

// Without the hook all the icon pointers stay null, and a single icon may also fail to be made, so
// each use needs a test.
void tarnokX_ai_goal::make_icons()
{
  if (!g_hero_hooks.make_icon)
    return;
  for (int i = 0; i < lock_ring_count; ++i)
  {
    const std::string name = "TEST_" + std::to_string(i);
    lock_rings[i] = g_hero_hooks.make_icon(hero_icon_kind::lock_ring, name.c_str());
    if (lock_rings[i])
      lock_rings[i]->set_layer(lock_marker_layers[i]);
  }
  zip_reticle = g_hero_hooks.make_icon(hero_icon_kind::zip_reticle, "zip_reticle");
}

void tarnokX_ai_goal::report_missing(const char* what, const char* name) const
{
  const entity* hero = get_my_entity();
  // Entities made without a file answer a lone newline.
  const stringx file = hero && hero->get_filename() != "\n" ? hero->get_filename() : stringx("no file");
  error("Hero '%s' (%s): %s '%s' is missing", hero ? hero->get_name().c_str() : "", file.c_str(), what, name);
}

// Answers 0 when nothing could be made. A missing member is reported too, but the effect is kept
// and its handle returned, only without a parent.
uint32_t tarnokX_ai_goal::make_effect(const char* name, const char* dir, unsigned int status, const char* member)
{
  // Without a maker there is no world to make effects in.
  if (!g_entity_maker)
    return 0;
  // The maker finds the file by the path in the name.
  const stringx folder(dir);
  entity* e = g_entity_maker->create_entity_or_subclass(folder + name, entity_id::make_unique_id(),
                                                        po_identity_matrix, folder, status, nullptr);
  if (!e)
  {
    report_missing("effect entity", name);
    return 0;
  }
  // A hero that is no conglomerate has no members to name; the effect stays unparented.
  entity* hero = get_my_entity();
  // The kind is tested before the cast, which does no checking of its own.
  if (member && hero && hero->is_a_conglomerate())
  {
    entity* bone = static_cast<conglomerate*>(hero)->get_member(stringx(member));
    if (!bone)
      report_missing("member", member);
    else if (e->link_ifc())
      e->link_ifc()->set_parent(bone);
  }
  return script_handles::of(e);
}

void tarnokX_ai_goal::create_domes()
{
  dome_effect = make_effect("tkshitassdome", "items\\entities\\", effect_status, nullptr);
  adv_dome_effect = make_effect("tkshitassdomeadv", "items\\entities\\", effect_status, nullptr);
  // The shells exist from the start but stay hidden; one that could not be made is passed over.
  for (uint32_t h : {dome_effect, adv_dome_effect})
    if (entity* e = entity_of(h))
      e->set_visible(false);
}

void tarnokX_ai_goal::create_gloves_on_hero()
{
  for (int i = 0; i < glove_count; ++i)
  {
    // The advanced gloves reuse the four members of the plain ones: index 5 is the advanced left
    // hand glove, and 5 % 4 = 1 picks the left hand.
    gloves[i] = make_effect(glove_names[i], "items\\entities\\", effect_status, glove_members[i % 4]);
    if (entity* e = entity_of(gloves[i]))
      e->set_visible(false);
  }
}

// The items are an option of the disc: a disc without their files gives a hero without them.
void tarnokX_ai_goal::create_impact_web_items()
{
  uint32_t* slots[] = {&impact_web_item, &adv_impact_web_item};
  const char* names[] = {"impact_web", "adv_impact_web"};
  entity* hero = get_my_entity();
  for (int i = 0; i < 2; ++i)
  {
    // The file is looked for first because make_effect would report its absence as an error,
    // whereas here it is a normal case. The handle then stays 0.
    if (!hero || !file_manager::instance ||
        !file_manager::instance->file_exists(stringx("items\\") + names[i] + ".ent", false))
      continue;
    entity* e = entity_of(make_effect(names[i], "items\\", effect_status, nullptr));
    if (!e)
      continue;
    // An entity of another kind must not reach the cast below. It is reported and its handle is
    // not stored.
    if (!e->is_an_item())
    {
      report_missing("item", names[i]);
      continue;
    }
    auto* it = static_cast<item*>(e);
    it->set_count(-1);
    hero->add_item(it);
    *slots[i] = script_handles::of(it);
  }
}

void tarnokX_ai_goal::create_trail_markers()
{
  // Marker i sits on marker_members[i], and get_trail_marker hands out the same indices, so the
  // table's order is part of the interface.
  for (int i = 0; i < trail_marker_count; ++i)
    trail_markers[i] = make_effect("items\\entities\\marker", "", marker_status, marker_members[i]);
}

// Covers the domes, gloves and trail markers. The impact-web items are not among them, having been
// added to the hero's items. Each handle is zeroed with its entity, so the getters stop finding
// it.
void tarnokX_ai_goal::give_back_effects()
{
  auto give_back = [](uint32_t& h) {
    give_back_entity(entity_of(h));
    h = 0;
  };
  give_back(dome_effect);
  give_back(adv_dome_effect);
  for (uint32_t& h : gloves)
    give_back(h);
  for (uint32_t& h : trail_markers)
    give_back(h);
}

ai_goal* tarnokX_ai_goal::make_copy(ai_interface* to) const
{
  // The copy runs the whole constructor, so it makes effects and registers a damage callback of
  // its own for the entity of the brain it is given.
  auto* g = new tarnokX_ai_goal(to, true, true, true);
  g->copy_data(*this);
  return g;
}

bool tarnokX_ai_goal::held_object_allows_moving() const
{
  const manip_obj* held = get_held_object();
  return !held || held->is_light();
}

entity* tarnokX_ai_goal::get_combo_attack_target() const
{
  const ai_locomotion_tarnok* l = get_hero_locomotion();
  return l ? entity_of(l->combo_attack_target) : nullptr;
}

// The target is kept in the locomotion, not in this goal, so without a hero locomotion the call
// does nothing and the getter answers null.
void tarnokX_ai_goal::set_combo_attack_target(entity* target)
{
  if (ai_locomotion_tarnok* l = get_hero_locomotion())
    l->combo_attack_target = script_handles::of(target);
}

// Asks the brain each time instead of trusting the stored pointer, which may be out of date. The
// type is tested before the cast, so a brain with another kind of locomotion gives null.
ai_locomotion_tarnok* tarnokX_ai_goal::get_hero_locomotion() const
{
  ai_locomotion* l = owner ? owner->get_locomotion() : nullptr;
  return l && l->get_type() == ai_locomotion::HERO ? static_cast<ai_locomotion_tarnok*>(l) : nullptr;
}

// --- Entities kept by handle --------------------------------------------------------------

manip_obj* tarnokX_ai_goal::get_held_object() const { return script_handles::find_as<manip_obj>(held_object); }
void tarnokX_ai_goal::set_held_object(manip_obj* object) { held_object = script_handles::of(object); }
entity* tarnokX_ai_goal::get_switch_target() const { return entity_of(switch_target); }
void tarnokX_ai_goal::set_switch_target(entity* target) { switch_target = script_handles::of(target); }
entity* tarnokX_ai_goal::get_icon_target() const { return entity_of(icon_target); }
void tarnokX_ai_goal::set_icon_target(entity* target) { icon_target = script_handles::of(target); }
entity* tarnokX_ai_goal::get_dome_effect() const { return entity_of(dome_effect); }
entity* tarnokX_ai_goal::get_adv_dome_effect() const { return entity_of(adv_dome_effect); }
entity* tarnokX_ai_goal::get_glove(int index) const
{
  // An index outside the table gives null, as does a glove that was not made or has left the
  // world.
  return index >= 0 && index < glove_count ? entity_of(gloves[index]) : nullptr;
}
entity* tarnokX_ai_goal::get_trail_marker(int index) const
{
  return index >= 0 && index < trail_marker_count ? entity_of(trail_markers[index]) : nullptr;
}
item* tarnokX_ai_goal::get_impact_web_item() const { return script_handles::find_as<item>(impact_web_item); }
item* tarnokX_ai_goal::get_adv_impact_web_item() const { return script_handles::find_as<item>(adv_impact_web_item); }
void tarnokX_ai_goal::set_impact_web_items(item* plain, item* charged)
{
  impact_web_item = script_handles::of(plain);
  adv_impact_web_item = script_handles::of(charged);
}

// --- Small operations -------------------------------------------------------------------

void tarnokX_ai_goal::inc_webbing(float amount)
{
  // Held at both ends, so a negative amount cannot take the fluid below its minimum either.
  webbing = std::max(std::min(webbing + amount, max_webbing), min_webbing);
}

void tarnokX_ai_goal::dec_webbing(float amount)
{
  // The shortfall is not reported: with 3 left, a cost of 5 leaves the minimum of 0. A caller that
  // needs the full price has to compare it with webbing first.
  webbing = god_mode_cheat ? max_webbing : webbing - amount;
  webbing = std::max(std::min(webbing, max_webbing), min_webbing);
}

float tarnokX_ai_goal::set_script_kivora_sense_level(float level)
{
  script_sense_level = clamp01(level);
  // The two levels are kept apart and only their sum is cut off, so neither loses its value:
  // script 0.7 and code 0.6 give 1.0, and when code falls to 0 the result is 0.7 again.
  sense_level = clamp01(script_sense_level + code_sense_level);
  return sense_level;
}

float tarnokX_ai_goal::set_code_kivora_sense_level(float level)
{
  code_sense_level = clamp01(level);
  sense_level = clamp01(script_sense_level + code_sense_level);
  return sense_level;
}

void tarnokX_ai_goal::clear_web_requests()
{
  impact_web_requested = yank_web_requested = web_spikes_requested = web_dome_requested = false;
}

bool tarnokX_ai_goal::execute_impact_web()
{
  clear_web_requests();
  // An assignment, not a comparison: it sets the request and returns true. Clearing the others
  // first leaves at most one request standing, the latest.
  return impact_web_requested = true;
}

bool tarnokX_ai_goal::execute_yank_web()
{
  clear_web_requests();
  return yank_web_requested = true;
}

bool tarnokX_ai_goal::execute_web_spikes()
{
  clear_web_requests();
  return web_spikes_requested = true;
}

bool tarnokX_ai_goal::execute_web_dome()
{
  clear_web_requests();
  return web_dome_requested = true;
}

void tarnokX_ai_goal::smash_manip()
{
  manip_obj* object = get_held_object();
  // going_out_of_service calls this whether or not something is carried, so empty hands are a
  // normal case.
  if (!object)
    return;
  // A dead or hidden object is not smashed, but it is still let go below.
  if (object->is_alive() && object->is_visible())
    object->smash(nullptr, false, owner->get_disable_count() == 0);
  entity_set_abs_parent(object, nullptr);
  held_object = 0;
  if (entity* hero = get_my_entity())
    hero->kill_anim(carry_anim_slot);
}

// The stored pointer may belong to an action that has ended, so it is handed out only while
// running_action accepts it.
ai_action* tarnokX_ai_goal::get_combo_action() const { return running_action(combo_action) ? combo_action : nullptr; }

ai_action* tarnokX_ai_goal::get_air_action() const { return running_action(air_action) ? air_action : nullptr; }

bool tarnokX_ai_goal::punch_or_kick_down() const
{
  return buttons[tarnok_button::punch].down || buttons[tarnok_button::kick].down;
}

void tarnokX_ai_goal::start_launcher(bool punch)
{
  combo_move_ai_action* a = combo_move_ai_action::acquire(this);
  // The move is set up before add_action takes it. It is also stored as air_action, so
  // get_air_action can report the launcher while it runs.
  a->setup(punch ? COMBO_DRAGON_PUNCH : COMBO_DRAGON_KICK, nullptr, false, true);
  air_action = a;
  add_action(a);
}

// --- Service ----------------------------------------------------------------------------

float tarnokX_ai_goal::calculate_priority(float dt)
{
  // The priority call doubles as the per-frame hook, which is how the processing also runs out of
  // service. Calling it twice in a frame would count dt twice.
  critical_processing(dt);
  priority = 1.0f;
  return priority;
}

void tarnokX_ai_goal::going_into_service()
{
  // The crouch flag is lowered while the base class enters service, so its start sees a standing
  // hero, and then put back as it was.
  const bool crouched = owner->get_flag(ai_interface::flag_crouched);
  owner->set_flag(ai_interface::flag_crouched, false);
  idle_ai_goal::going_into_service();
  owner->set_flag(ai_interface::flag_crouched, crouched);
  locomotion = get_hero_locomotion();
  // The error does not end the method; the steps that need a locomotion are guarded separately.
  if (!locomotion)
    error("Bad locomotion type for Tarnok AI goal!");
  wound_reaction = false;
  if (locomotion)
    locomotion->enable();
}

void tarnokX_ai_goal::going_out_of_service()
{
  // Fetched again because the stored pointer may be out of date; the stick reading further down
  // uses it too.
  locomotion = get_hero_locomotion();
  if (locomotion)
    locomotion->disable();
  // Attack target, trails, carried object and requests are dropped here so that the next period of
  // service does not start with them.
  set_combo_attack_target(nullptr);
  disable_combo_trails();
  smash_manip();
  wound_reaction = false;
  clear_web_requests();
  web_request_flags[0] = web_request_flags[2] = false;
  // Remembers whether the stick was pushed right at the moment of leaving; without a locomotion it
  // is false.
  stick_right_latch = locomotion && locomotion->get_stick_motion_dir(stick_dir_tolerance) == ai_locomotion_tarnok::LOCO_DIR_RIGHT;
  entity* e = get_my_entity();
  // IMMOVABLE is lifted only when this goal idles immobile, so the flag is otherwise left as
  // found.
  if (e && e->physical_ifc() && immobile_idle)
    e->physical_ifc()->set_flag(physical_interface::IMMOVABLE, false);
  // A hero driven by a scene animation keeps slot 0, since stopping it would cut the scene's
  // animation short.
  if (e && !e->get_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN))
    e->kill_anim(0);
  // The base class version is not called here, so this method clears in_service and drops the
  // running actions itself.
  in_service = false;
  dump_actions();
}
