/*
 * Carries a thrown grenade from flight to a blast or a quiet removal. In each frame frame_advance
 * looks at the stuck state, counts down arming and fuse, moves the body and searches for something
 * to hit, stopping once a step has ended the grenade. Time, contact, a broken laser and a
 * neighbour's blast all lead to detonate, which deals damage, sets off other grenades and releases
 * mirvs before calling clear. A grenade that ends without a blast goes straight to clear, which
 * resets it and marks it available. Flags and numbers come from the weapon, looked up by handle.
 */
#include "items/grenade.h"

#include "core/pstring.h"
#include "core/script_handle.h"
#include "core/signal.h"
#include "entity/damage_interface.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "entity/switch_obj.h"
#include "items/beam.h"
#include "items/guidance_system.h"
#include "entity/item_hooks.h"
#include "items/thrown_item.h"
#include "entity/brain_hooks.h"
#include "script/script.h"
#include "world/intersection_queries.h"
#include "world/region_queries.h"
#include "entity/sound_group.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"

#include <algorithm>

const char* const grenade::grenade_signal_names[num_grenade_signals] = {"grenade::EXPLODE"};

namespace
{
// Visible entities with a damage component, and grenades; switches on request.
constexpr int blast_search = 0x10044;
constexpr int switch_search = 0x20;
// The style moves of a hero's blast: as the hero, and as a villain.
constexpr unsigned int hero_blast_move = 41;
constexpr unsigned int villain_blast_move = 42;
constexpr unsigned int laser_beam_flags = 0x08020000;
// A laser mine attached to a parent recasts every frame, else this often.
constexpr float laser_recast = 0.25f;
// Squared speed at which a bounce shows its effect.
constexpr float bounce_effect_speed_sq = 2.0f;

// A vector shorter than about 1e-5 (1e-10 squared) comes back as it was, so a zero vector is never
// divided by its own length.
vector3d unit_or_zero(vector3d v)
{
  if (v.length2() > 1e-10f)
    v.normalize();
  return v;
}

void count_down(float& time, float t) { time = std::max(0.0f, time - t); }

entity* rider_of(const entity* e)
{
  const ai_interface* brain = e ? e->ai_ifc() : nullptr;
  const ai_interface* rider = brain ? g_brain_hooks.vehicle_slave(brain) : nullptr;
  return rider ? g_brain_hooks.entity_of(rider) : nullptr;
}

bool rides(const entity* e, const entity* vehicle) { return e && vehicle && rider_of(vehicle) == e; }

bool grimbo_mode() { return g_item_game_hooks.grimbo_mode && g_item_game_hooks.grimbo_mode(); }
} // namespace

// The first two tests only refuse. After them a hero passes unless DONT_HIT_HERO is set, and
// anything else passes unless HIT_AI_ONLY is set and it has no brain. A crate without a brain thus
// fails under HIT_AI_ONLY, unless it is a special target and HIT_SPECIAL_TARGET is set too.
bool grenade_target_rule(const thrown_item& item, const entity& e)
{
  const entity* owner = item.get_owner();
  const bool is_owner = owner && (&e == owner || rides(&e, owner));
  if (item.has(thrown_item::DONT_HIT_OWNER) && is_owner)
    return false;
  if (item.has(thrown_item::HIT_ENEMY_ONLY) && owner && !is_owner && owner->ai_ifc() && e.ai_ifc() &&
      !g_brain_hooks.is_enemy(owner->ai_ifc(), e.ai_ifc()))
    return false;
  const bool hero = e.is_hero();
  const bool barred_hero = hero && item.has(thrown_item::DONT_HIT_HERO);
  return (!item.has(thrown_item::HIT_AI_ONLY) && !hero) || (hero && !barred_hero) || (!hero && e.ai_ifc()) ||
         (item.has(thrown_item::HIT_SPECIAL_TARGET) && e.is_special_target() && !barred_hero);
}

// Either list may lack the grenade already, so clear and the destructor can both call this. The
// list of all grenades is cleaned even when the weapon is gone.
void thrown_item_remove_live_grenade(grenade* g)
{
  if (thrown_item* item = g->get_weapon())
    if (auto it = std::find(item->live_grenades.begin(), item->live_grenades.end(), g);
        it != item->live_grenades.end())
      item->live_grenades.erase(it);
  auto& all = thrown_item::all_grenades;
  if (auto it = std::find(all.begin(), all.end(), g); it != all.end())
    all.erase(it);
}

grenade::grenade(const entity_id& id, unsigned int flags) : entity(id, ENTITY, flags)
{
  // fly and damage_victim use the physical interface without testing for it, so it has to exist
  // from the start.
  if (!physical_ifc())
    create_physical_ifc();
}

grenade::~grenade()
{
  thrown_item_remove_live_grenade(this);
  if (sound_ifc())
  {
    sound_interface::stop_sound(flight_sound_handle);
    sound_interface::stop_sound(arm_sound_handle);
  }
}

void grenade::register_signals()
{
  if (!signal_manager::instance)
    return;
  for (unsigned short i = 0; i < num_grenade_signals; ++i)
    signal_manager::instance->insert(stringx(grenade_signal_names[i]),
                                     static_cast<unsigned short>(num_entity_signals + i));
}

void grenade::construct_signal_list() { make_signal_list(num_entity_signals + num_grenade_signals); }

const char* grenade::get_signal_name(unsigned short id) const
{
  if (id < num_entity_signals)
    return entity::get_signal_name(id);
  return id < num_entity_signals + num_grenade_signals ? grenade_signal_names[id - num_entity_signals] : "";
}

bool grenade::is_a_rocket() const
{
  const thrown_item* item = get_weapon();
  return item && item->has(thrown_item::ROCKET);
}

// The weapon, visual, beam and signal are held as handles, 0 for none, and looked up at each use,
// so callers have to expect null.
thrown_item* grenade::get_weapon() const { return script_handles::find_as<thrown_item>(weapon); }
void grenade::set_weapon(thrown_item* item) { weapon = item ? script_handles::of(item) : 0; }
entity* grenade::get_visual() const { return script_handles::find_as<entity>(visual); }
void grenade::set_visual(entity* e) { visual = e ? script_handles::of(e) : 0; }
beam* grenade::get_laser_beam() const { return script_handles::find_as<beam>(laser_beam); }
signal* grenade::get_radio_signal() const { return script_handles::find_as<signal>(radio_signal); }

void grenade::set_radio_signal(signal* s, unsigned callback)
{
  radio_signal = s ? script_handles::of(s) : 0;
  radio_callback = callback;
}

bool grenade::is_stuck() const { return physical_ifc() && physical_ifc()->is_flagged(physical_interface::IS_STUCK); }

entity* grenade::owner() const
{
  const thrown_item* item = get_weapon();
  return item ? item->get_owner() : nullptr;
}

bool grenade::is_owner_or_rider(const entity* e) const
{
  const entity* o = owner();
  return o && e && (e == o || rides(e, o));
}

bool grenade::is_laser_mine() const
{
  const thrown_item* item = get_weapon();
  return item && item->has(thrown_item::STICKY) && item->has(thrown_item::STICKY_ORIENT) &&
         item->has(thrown_item::LASER_DETONATED);
}

bool grenade::passes_target_rule(const entity* e) const
{
  const thrown_item* item = get_weapon();
  return e && item && grenade_target_rule(*item, *e);
}

void grenade::kill_loop_sound()
{
  if (!sound_ifc() || !flight_sound_handle)
    return;
  sound_interface::stop_sound(flight_sound_handle);
  flight_sound_handle = 0;
}

void grenade::render(float detail, unsigned int passes, float alpha)
{
  if (!get_visual())
    entity::render(detail, passes, alpha);
}

void grenade::spawn_effect_here(cached_special_effect& fx, thrown_item& item)
{
  entity* shown = get_visual() ? get_visual() : this;
  fx.spawn(false, get_abs_position(), get_abs_po().get_z_facing(), &item, shown, nullptr, ZEROVEC, true, true);
}

void grenade::frame_advance(float t)
{
  if (!is_live_grenade())
    return;
  thrown_item* item = get_weapon();
  // Its weapon has left the world: the grenade goes without it.
  if (!item)
  {
    clear(false);
    return;
  }
  if (is_stuck() && item->has(thrown_item::STICKY_KILL_SOUND))
    kill_loop_sound();
  if (!keep_stuck(t))
    return;
  // Asked only until it turns true: a grenade that has once left its owner may hit it on the way
  // back.
  if (!clear_of_owner)
    update_clear_of_owner(*item);
  if (arm_time > 0.0f)
    count_down(arm_time, t);
  // Arming comes before the fuse count, so the frame that arms also burns fuse. With arm_time 0.1,
  // fuse 2.0 and a frame of 0.25, arm_time stops at 0, the grenade arms and a TIMED fuse drops to
  // 1.75.
  if (!armed && arm_time <= 0.0f && (!is_laser_mine() || laser_ready))
    arm(*item);
  if (armed)
  {
    if (item->has(thrown_item::TIMED))
      count_down(fuse, t);
    count_down(laser_check_time, t);
  }
  if (run_out(*item))
    return;
  const entity* o = owner();
  // Taken before fly, which clears first_frame. The first path begins at the owner, so that a
  // target between the owner and the spawn point is not skipped.
  const vector3d start = first_frame ? (o ? o->get_abs_position() : get_abs_position()) : get_last_position();
  if (!is_stuck())
    fly(t, *item, start);
  // A mine that stuck in this frame's flight casts its beam this frame too.
  if (is_live_grenade() && is_stuck() && is_laser_mine() && armed)
    check_laser();
  if (!is_live_grenade())
    return;
  hit_test(start, get_abs_position(), *item);
  if (is_live_grenade())
    follow_with_visual();
}

bool grenade::keep_stuck(float t)
{
  if (!is_stuck())
    return true;
  stuck_time += t;
  if (is_laser_mine())
    laser_ready = true;
  // A parent can carry the grenade out of the world, so only a parented one is checked. Out there
  // it blows up if it has a radius, else it is just cleared.
  if (!has_parent())
    return true;
  vector3d nearest;
  if (get_primary_region() && in_world(get_abs_position(), 0.0f, ZEROVEC, get_primary_region(), nearest, false))
    return true;
  const thrown_item* item = get_weapon();
  if (item && item->radius > 0.0f)
    detonate(LOST, nullptr);
  else
    clear(true);
  return false;
}

// A trigger radius of 4 asks for a distance over 5; without TRIGGER_RADIUS the owner's radius is
// used, or 1 when that is zero. If the owner carries a rider, the rider has to be as far away too,
// or the grenade could strike it at once.
void grenade::update_clear_of_owner(const thrown_item& item)
{
  const entity* o = owner();
  if (!o)
    return;
  float reach = 1.0f;
  if (item.has(thrown_item::TRIGGER_RADIUS))
    reach += item.trigger_radius;
  else if (o->get_radius() > 0.0f)
    reach = o->get_radius();
  clear_of_owner = (o->get_abs_position() - get_abs_position()).length() > reach;
  if (const entity* rider = clear_of_owner ? rider_of(o) : nullptr)
    clear_of_owner = (rider->get_abs_position() - get_abs_position()).length() > reach;
}

void grenade::arm(thrown_item& item)
{
  armed = true;
  item.last_grenade_armed = this;
  ++item.arm_count;
  tell(life_event::armed);
  spawn_effect_here(item.arm_effect, item);
  if (sound_ifc())
  {
    const sg_entry* loop = sound_ifc()->play_looping_3d_sound_grp(pstring("ARM_LOOP"), 1.0f, 1.0f);
    arm_sound_handle = loop ? loop->last_sound : 0;
  }
  if (is_laser_mine())
    make_laser_beam();
  item.raise_signal(item::ARMED);
}

// The beam only shows the line; tripping is worked out in check_laser. An earlier beam still found
// by its handle is lit again instead of adding another.
void grenade::make_laser_beam()
{
  beam* b = get_laser_beam();
  if (!b && g_world_ptr)
  {
    b = add_beam(*g_world_ptr, entity_id::make_unique_id(), laser_beam_flags);
    b->set_created_entity_default_active_status();
    b->set_collision_flag(beam::NO_HERO, true);
    b->set_collision_flag(beam::NO_BEAMABLE, true);
    b->set_collision_flag(beam::NO_WORLD, true);
    laser_beam = script_handles::of(b);
  }
  if (b)
  {
    b->set_visible(true);
    b->set_active(true);
  }
  // A negative length means no cast has been made yet, so check_laser has nothing to compare its
  // first reading with. The zero timer lets that cast happen without a wait.
  laser_length = -1.0f;
  laser_check_time = 0.0f;
}

// A stuck sticky grenade with a sticky_lifetime of zero or more goes by stuck_time alone, whatever
// its fuse says: at 5.0 it ends when stuck_time reaches 5.0. A negative lifetime leaves the matter
// to the fuse of a TIMED grenade.
bool grenade::run_out(thrown_item& item)
{
  if (item.has(thrown_item::RADIO_DETONATED) || is_laser_mine())
    return false;
  const bool sticky = item.has(thrown_item::STICKY);
  const bool out = item.sticky_lifetime >= 0.0f && sticky && is_stuck()
                       ? stuck_time >= item.sticky_lifetime
                       : item.has(thrown_item::TIMED) && fuse <= 0.0f;
  if (!out)
    return false;
  // Without a radius there is no blast on running out, and a stuck sticky grenade needs
  // STICKY_DETONATE to get one; otherwise it vanishes quietly and its detonator is unwired.
  if (item.radius <= 0.0f || (sticky && is_stuck() && !item.has(thrown_item::STICKY_DETONATE)))
    clear(true);
  else
    detonate(TIME, nullptr);
  return true;
}

void grenade::fly(float t, thrown_item& item, const vector3d& start)
{
  entity::frame_advance(t);
  vector3d end = get_abs_position();
  if (scale > 1.01f || scale < 0.99f)
  {
    // At scale 1.5, a scale left in the placement would grow to 2.25 on the second frame.
    po placement = get_abs_po();
    // A scale kept from the last frame is not scaled again.
    placement.non_affine_normalize();
    po scaled;
    scaled.set_scale({scale, scale, scale});
    scaled.add_increment(&placement);
    entity_set_abs_po(this, scaled);
    po_changed();
  }
  physical_interface& phys = *physical_ifc();
  const bool touched = phys.is_flagged(physical_interface::COLLIDED_THIS_FRAME | physical_interface::HAS_BOUNCED);
  if (first_frame)
  {
    // The body may start beyond a wall that its own motion would then never meet. The path from
    // the owner is therefore cast once, for bodies that bounce or stick and have touched nothing
    // yet.
    if (phys.is_flagged(physical_interface::BOUNCY | physical_interface::STICKY) && !touched)
      bounce_off_first_wall(start, end);
    first_frame = false;
    end = get_abs_position();
  }
  if (phys.is_flagged(physical_interface::COLLIDED_THIS_FRAME | physical_interface::HAS_BOUNCED))
    collided(item, start, end);
}

void grenade::bounce_off_first_wall(const vector3d& start, const vector3d& end)
{
  const entity* o = owner();
  region_node* region = o ? o->get_primary_region() : get_primary_region();
  vector3d hit, normal;
  entity* struck = nullptr;
  if (!find_intersection(start, end, region, QUERY_TERRAIN | QUERY_BEAMABLE, &hit, &normal, nullptr, &struck))
    return;
  physical_ifc()->bounce(hit, unit_or_zero(normal), struck);
}

namespace
{
// What the physics touched this frame: a bounce's entity and contact, else the collision's.
struct contact
{
  entity* with = nullptr;
  vector3d point;
  vector3d normal;
};

contact contact_of(const physical_interface& phys, const entity& body)
{
  if (phys.is_flagged(physical_interface::HAS_BOUNCED))
    return {phys.get_bounce_entity(), phys.get_bounce_pos(), phys.get_bounce_norm()};
  return {phys.get_last_collided_entity(), body.get_abs_position(), phys.get_last_collision_normal()};
}
} // namespace

bool grenade::may_contact_detonate(const thrown_item& item) const
{
  return !item.has(thrown_item::RADIO_DETONATED) && !is_laser_mine() && item.has(thrown_item::CONTACT_DETONATE) &&
         armed && !detonated;
}

void grenade::hit_test(const vector3d& start, const vector3d& end, const thrown_item& item)
{
  if (!may_contact_detonate(item) || (is_stuck() && item.radius <= 0.0f))
    return;
  vector3d hit;
  eDetonateType type = CONTACT;
  entity* e = check_hit(start, end, hit, &type);
  if (!e)
    return;
  entity_set_abs_position(this, hit);
  po_changed();
  // With a trigger radius nobody counts as hit directly, so direct_hit_modifier is not applied and
  // the target gets plain damage if the blast search finds it.
  detonate(type, item.has(thrown_item::TRIGGER_RADIUS) ? nullptr : e);
}

void grenade::collided(thrown_item& item, const vector3d& start, const vector3d& end)
{
  // Copied before anything can detonate, since that ends in clear, which drops the collision flags
  // contact_of reads.
  const contact c = contact_of(*physical_ifc(), *this);
  if (!clear_of_owner && c.with && c.with == owner())
    return;
  if (may_contact_detonate(item))
  {
    vector3d hit;
    eDetonateType type = CONTACT;
    if (entity* e = check_hit(start, end, hit, &type))
    {
      entity_set_abs_position(this, hit);
      po_changed();
      detonate(type, item.has(thrown_item::TRIGGER_RADIUS) ? nullptr : e);
    }
  }
  // A hard grenade, neither BOUNCY nor STICKY, needs no CONTACT_DETONATE here: it goes off when no
  // entity is named as struck, or on an allowed target. A soft one needs that flag and an allowed
  // target with a damage interface.
  const bool soft = item.has(thrown_item::BOUNCY) || item.has(thrown_item::STICKY);
  if (!detonated && armed && !item.has(thrown_item::RADIO_DETONATED) && !is_laser_mine())
  {
    const bool may_hit = c.with && c.with->allow_targeting() && passes_target_rule(c.with);
    if (!soft && !c.with)
      detonate(CONTACT, nullptr);
    else if (!soft && may_hit)
      detonate(CONTACT, c.with->damage_ifc() ? c.with : nullptr);
    else if (soft && item.has(thrown_item::CONTACT_DETONATE) && c.with && c.with->damage_ifc() && may_hit)
      detonate(CONTACT, c.with);
  }
  if (detonated || !soft)
    return;
  // A squared speed of 2.0 is a speed of about 1.41. Slower bounces show nothing, so a settling
  // grenade does not repeat the effect, while one that stuck shows it at any speed.
  if (physical_ifc()->get_velocity().length2() >= bounce_effect_speed_sq || is_stuck())
    item.bounce_effect.spawn(false, c.point, c.normal, &item, get_visual() ? get_visual() : this, nullptr, ZEROVEC,
                             true, true);
}

// Three things trip the mine: a beam length that changed by laser_break or more since the last
// cast, a length of laser_break or less, and a target on the line. The first two go by surfaces
// alone and do not ask the target rule.
void grenade::check_laser()
{
  if (laser_check_time > 0.0f)
    return;
  const vector3d from = get_abs_position();
  vector3d forward = unit_or_zero(get_abs_po().get_z_facing());
  vector3d to = from + laser_reach * forward;
  vector3d hit, normal;
  // A cast that finds no surface ends at its full reach.
  if (find_intersection(from, to, get_primary_region(), QUERY_TERRAIN | QUERY_BEAMABLE, &hit, &normal, nullptr,
                        nullptr))
    to = hit;
  const float length = (to - from).length();
  if (beam* b = get_laser_beam())
  {
    b->set_point_to_point(from, to);
    if (terrain* t = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr)
      b->compute_sector(*t, false);
  }
  laser_check_time = has_parent() ? 0.0f : laser_recast;
  const float previous = laser_length;
  // Stored before the tests, because detonate ends in clear, whose reset to -1 has to be the last
  // write.
  laser_length = length;
  if ((previous > 0.0f && std::fabs(length - previous) >= laser_break) || length <= laser_break ||
      laser_tripped(from, to))
    detonate(LASER, nullptr);
}

bool grenade::laser_tripped(const vector3d& from, const vector3d& to) const
{
  std::vector<region_node*> along;
  build_region_list(&along, get_primary_region(), from, to - from, nullptr);
  // An entity can be listed by several regions, and this keeps it from being tested twice. The
  // grenade and its beam are entered beforehand, as they lie on the line themselves.
  std::vector<entity*> seen{const_cast<grenade*>(this), get_laser_beam()};
  for (region_node* node : along)
  {
    const region* r = node ? *node->get_data() : nullptr;
    if (!r)
      continue;
    for (entity* e : r->get_entities())
    {
      if (!e || std::find(seen.begin(), seen.end(), e) != seen.end())
        continue;
      seen.push_back(e);
      vector3d hit, normal;
      if (e->allow_targeting() && passes_target_rule(e) && e->test_combat_target(from, to, &hit, &normal, 1.0f, false))
        return true;
    }
  }
  return false;
}

void grenade::follow_with_visual()
{
  entity* copy = get_visual();
  if (!copy)
    return;
  entity_set_abs_po(copy, get_abs_po());
  copy->po_changed();
  copy->force_regions(this);
}

entity* grenade::check_hit(const vector3d& from, const vector3d& to, vector3d& hit, eDetonateType* type)
{
  const thrown_item* item = get_weapon();
  if (!item)
    return nullptr;
  if (item->has(thrown_item::HIT_HERO_ONLY))
  {
    for (int i = 0; g_world_ptr && i < g_world_ptr->get_num_heroes(); ++i)
    {
      entity* hero = g_world_ptr->get_hero_ptr(i);
      if (hero && !(hero == owner() && !clear_of_owner) && check_if_hit(hero, from, to, hit, type))
        return hero;
    }
    return nullptr;
  }
  // The search has to cover the blast as well. A trigger radius of 5 searches 8, and no trigger
  // radius searches 10; with a blast radius of 12 that 10 is too short and becomes 15.
  float reach = item->has(thrown_item::TRIGGER_RADIUS) ? 3.0f + item->trigger_radius : 10.0f;
  if (reach < item->radius)
    reach = 3.0f + item->radius;
  damage_interface::find_damageable(get_abs_position(), reach,
                                    damage_interface::ALIVE_ONLY | damage_interface::VISIBLE_ONLY, true);
  const std::vector<damage_interface*> found = damage_interface::get_found_damageable();
  for (damage_interface* d : found)
  {
    entity* e = d ? d->get_my_entity() : nullptr;
    if (!e || (!clear_of_owner && is_owner_or_rider(e)) || !passes_target_rule(e))
      continue;
    if (check_if_hit(e, from, to, hit, type))
      return e;
  }
  return nullptr;
}

// In flight the path is swept, and a miss can still count as PROXIMITY inside the trigger radius.
// Once stuck, distance alone decides: within the trigger radius, else the entity's own radius,
// else 1. A PROXIMITY hit reports the grenade's own position, so the blast stays where it is.
bool grenade::check_if_hit(entity* e, const vector3d& from, const vector3d& to, vector3d& hit, eDetonateType* type)
{
  const thrown_item* item = get_weapon();
  if (!e || !item)
    return false;
  const bool proximity = item->has(thrown_item::TRIGGER_RADIUS);
  const auto answer = [type](eDetonateType t) {
    if (type)
      *type = t;
    return true;
  };
  const float dist = (e->get_abs_position() - get_abs_position()).length();
  if (!is_stuck())
  {
    vector3d normal;
    if (e->test_combat_target(from, to, &hit, &normal, 1.0f, true))
      return answer(CONTACT);
    if (!proximity || dist > item->trigger_radius)
      return false;
    hit = get_abs_position();
    return answer(PROXIMITY);
  }
  const float limit = proximity ? item->trigger_radius : (e->get_radius() > 0.0f ? e->get_radius() : 1.0f);
  if (dist > limit)
    return false;
  hit = get_abs_position();
  return answer(PROXIMITY);
}

void grenade::detonate(eDetonateType type, entity* direct)
{
  if (detonated)
    return;
  // Set before any signal, damage or chaining, which may lead back here. If A sets off B, B's
  // search passes A over, and the two do not trigger each other without end.
  detonated = true;
  thrown_item* item = get_weapon();
  if (!item)
  {
    clear(false);
    return;
  }
  const vector3d at = get_abs_position();
  ++item->detonation_count;
  tell(life_event::detonated, type);
  if (item->last_grenade_spawned == this)
    item->last_grenade_spawned = nullptr;
  item->detonate_position = at;
  item->last_grenade_detonated = this;
  item->raise_signal(item::DETONATE);
  raise_signal(EXPLODE);
  item->explode_effect.spawn(false, at, get_abs_po().get_z_facing(), item, get_visual() ? get_visual() : this, nullptr,
                             ZEROVEC, true, true);
  if (item->damage != 0)
  {
    std::vector<entity*> victims;
    std::vector<grenade*> chain;
    gather_victims(*item, direct, at, victims, chain);
    for (entity* victim : victims)
      damage_victim(*item, *victim, direct, at);
    for (grenade* g : chain)
    {
      const thrown_item* other = g->get_weapon();
      if (!g->detonated && other && other->has(thrown_item::VOLATILE))
        g->detonate(CHAIN, nullptr);
    }
  }
  // Done here, hence clear(false) below; clear(true) would lower the detonator's count a second
  // time.
  unwire_detonator(*item);
  release_mirvs(*item, type, at);
  clear(false);
}

// The direct target goes in first and is skipped in the search, so it is damaged once. It is
// listed even without a blast radius, which is how a grenade of radius 0 hurts what it strikes.
void grenade::gather_victims(thrown_item& item, entity* direct, const vector3d& at, std::vector<entity*>& victims,
                             std::vector<grenade*>& chain)
{
  if (direct && passes_target_rule(direct))
    victims.push_back(direct);
  if (item.radius <= 0.0f)
    return;
  const int search = blast_search | (item.has(thrown_item::AFFECT_SWITCHES) ? switch_search : 0);
  if (find_entities(search, at, item.radius, get_primary_region(), true) == 0 || !entity::found_entities)
    return;
  // Copied: flicks and damage may search again.
  const std::vector<entity*> found = *entity::found_entities;
  for (entity* e : found)
  {
    if (!e || e == this || e == direct)
      continue;
    if (e->damage_ifc() && e->damage_ifc()->get_hit_points().current <= 0)
      continue;
    if (e->is_a_grenade())
    {
      auto* g = static_cast<grenade*>(e);
      const thrown_item* other = g->get_weapon();
      if (!g->detonated && other && other->has(thrown_item::VOLATILE))
        chain.push_back(g);
    }
    else if (e->get_flavor() == SWITCH)
      static_cast<switch_obj*>(e)->flick(e);
    else if (passes_target_rule(e))
      victims.push_back(e);
  }
}

void grenade::damage_victim(thrown_item& item, entity& victim, entity* direct, const vector3d& at) const
{
  damage_interface* d = victim.damage_ifc();
  if (!d)
    return;
  const bool explosive = item.has(thrown_item::EXPLOSIVE);
  // A ROCKET that is not EXPLOSIVE pushes along its flight; others push away from the blast, and a
  // victim exactly at its centre gets no push.
  const vector3d push = item.has(thrown_item::ROCKET) && !explosive ? unit_or_zero(physical_ifc()->get_velocity())
                                                                     : unit_or_zero(victim.get_abs_position() - at);
  // The fraction is cut off: damage 25 with a modifier of 1.5 gives 37 to the direct target and 25
  // to the rest.
  const int amount = &victim == direct
                         ? static_cast<int>(static_cast<float>(item.damage) * item.direct_hit_modifier)
                         : item.damage;
  d->apply_damage(&item, amount, explosive ? DAMAGE_BLAST : DAMAGE_DIRECTED, at, push, 0, pstring(), ZEROVEC);
  const entity* o = item.get_owner();
  if (o && g_world_ptr && o == g_world_ptr->get_hero_ptr(0) && g_world_hooks.style_add_move)
    g_world_hooks.style_add_move(grimbo_mode() ? villain_blast_move : hero_blast_move, amount);
}

void grenade::release_mirvs(thrown_item& item, eDetonateType type, const vector3d& at)
{
  const vector3d forward = get_abs_po().get_z_facing();
  vector3d dir = forward;
  const bool rocket = item.has(thrown_item::ROCKET);
  // Below a squared speed of 0.001 (a speed of about 0.03) the velocity says little about
  // direction, so a grenade at rest falls back to its facing, which a rocket uses at any speed.
  if (!rocket && physical_ifc() && physical_ifc()->get_velocity().length2() >= 0.001f)
    dir = physical_ifc()->get_velocity();
  dir = unit_or_zero(dir);
  const guidance_system* guide = physical_ifc() ? physical_ifc()->get_guidance_sys() : nullptr;
  const auto* rocket_guide = rocket && guide && guide->get_type() == guidance_system::GUIDANCE_ROCKET
                                 ? static_cast<const rocket_guidance_sys*>(guide)
                                 : nullptr;
  if (rocket_guide)
    item.spawn_mirvs(type, at, dir, rocket_guide->get_target(), rocket_guide->get_target_point(), dir);
  else
    item.spawn_mirvs(type, at, dir, nullptr, ZEROVEC, ZEROVEC);
}

// Each call lowers the count of the owner's detonator item by one, so one grenade should get here
// once; detonate and clear share that duty through clear's argument.
void grenade::unwire_detonator(const thrown_item& item) const
{
  if (!item.has(thrown_item::RADIO_DETONATED) || item.radio_detonator_name.length() == 0 || !item.get_owner())
    return;
  if (::item* detonator = item.get_owner()->find_item_by_name(item.radio_detonator_name))
    detonator->dec_count();
}

// True has the detonator unwired here. The detonated mark is left as it is, which lets a caller
// such as collided see afterwards that a blast took place.
void grenade::clear(bool unwired)
{
  // A blast has already sent its own event, and an available grenade was cleared before, so
  // neither reports cleared.
  if (!detonated && !available)
    tell(life_event::cleared);
  thrown_item_remove_live_grenade(this);
  set_visible(false);
  set_active(false);
  stuck_time = 0.0f;
  if (beam* b = get_laser_beam())
  {
    b->set_active(false);
    b->set_visible(false);
  }
  if (sound_ifc())
  {
    sound_interface::stop_sound(flight_sound_handle);
    sound_interface::stop_sound(arm_sound_handle);
    flight_sound_handle = arm_sound_handle = 0;
  }
  if (entity* copy = get_visual())
  {
    copy->set_active(false);
    copy->set_visible(false);
    copy->deactivate_motion_trail();
  }
  deactivate_motion_trail();
  fuse = 0.0f;
  clear_of_owner = false;
  armed = false;
  laser_ready = false;
  arm_time = 0.0f;
  laser_length = -1.0f;
  laser_check_time = 0.0f;
  if (has_link_ifc())
    link_ifc()->clear_parent();
  available = true;
  first_frame = true;
  if (fly_thread)
    script::kill_thread(fly_thread, fly_thread_id);
  fly_thread = nullptr;
  fly_thread_id = 0;
  // is_stuck reads IS_STUCK from here, so a flag left over would make the next flight begin as
  // stuck.
  if (physical_interface* phys = physical_ifc())
    phys->set_flag(physical_interface::IS_STUCK | physical_interface::COLLIDED_THIS_FRAME |
                       physical_interface::HAS_BOUNCED,
                   false);
  if (const thrown_item* item = get_weapon(); item && unwired)
    unwire_detonator(*item);
  // The signal may be calling its callbacks now: it lets a callback go while it walks them.
  if (signal* s = get_radio_signal())
    s->kill_callback(radio_callback);
  radio_signal = 0;
  radio_callback = 0;
  remove_from_terrain();
  // Raised last, so that listeners find the grenade reset and available.
  raise_signal(FADED_OUT);
}

void grenade::intercept()
{
  // Shown first, while the grenade is still in place; clear then hides it and takes it off the
  // terrain. No blast follows, so nothing is damaged and no mirvs are released.
  if (thrown_item* item = get_weapon())
    spawn_effect_here(item->intercept_effect, *item);
  clear(true);
  raise_signal(BEING_WEBBED);
}
