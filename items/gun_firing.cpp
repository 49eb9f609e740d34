// Guns at work: the trigger pull, each pellet's aim through the world, damage and effects
// where it lands, the stream, the clip and safety, the laser sight and blaster bolts.

#include "items/gun.h"

#include "entity/brain_hooks.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/sound_interface.h"
#include "entity/visual_item.h"
#include "script/script.h"
#include "world/intersection_queries.h"
#include "geometry/partition_tree.h"
#include "geometry/region.h"
#include "world/region_queries.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cfloat>
#include <climits>

namespace
{
// fly_bolt relies on QUERY_SKIP_UNTARGETABLE here: it marks the holder untargetable for its cast
// so that a bolt passes through its own shooter.
constexpr unsigned int gun_shot_query = QUERY_TERRAIN | QUERY_BEAMABLE | QUERY_CAPSULES | QUERY_SKIP_UNTARGETABLE;
// Ray length for aiming when max_fire_range is zero or negative. Bolts don't use it: fire_one
// gives them FLT_MAX instead.
constexpr float gun_unaimed_range = 1000.0f;
constexpr float gun_two_pi = 6.2831855f;

entity* gun_by_handle(uint32_t h) { return script_handles::find_as<entity>(h); }

terrain* gun_world_terrain() { return g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr; }

// Null when there is no world or terrain, or when p lies in no sector. Callers then fall back on
// an entity's primary region.
region_node* gun_region_holding(const vector3d& p)
{
  const terrain* t = gun_world_terrain();
  const sector* s = t ? t->find_sector(p) : nullptr;
  return s ? s->node : nullptr;
}

// A vector too short to normalize comes back as it is, so a zero vector stays zero and the result
// is not always of unit length.
vector3d gun_unit(vector3d v) { return v.length2() > 1e-10f ? v.normalize() : v; }

// The aim and a side vector square to it from a placement's axes: along aim_dir when it is
// long enough, else along the placement's facing.
void gun_aim_axes(const vector3d& aim_dir, const po& axes, vector3d& dir, vector3d& side)
{
  // A length of 0.1 or less counts as no aim. Callers pass ZEROVEC to get the placement's own
  // facing.
  if (aim_dir.length2() <= 0.01f)
  {
    dir = axes.get_facing();
    side = axes.get_y_facing();
    return;
  }
  const vector3d up = axes.get_y_facing();
  // The hint must not run along the aim, or the frame has no defined side. Within about 8 degrees
  // of the y axis (cosine above 0.99) the x axis takes its place. The test assumes aim_dir is
  // about unit length.
  const vector3d hint = std::fabs(dot(aim_dir, up)) > 0.99f ? axes.get_x_facing() : up;
  const po frame(hint, aim_dir, ZEROVEC);
  dir = frame.get_y_facing();
  side = frame.get_z_facing();
}

// Turned at random into the cone of full angle spread about dir.
vector3d gun_spread_about(const vector3d& dir, const vector3d& side, float spread)
{
  // The tilt is at most half the spread to either side, and the roll then turns it about dir. With
  // random() at 0.75, u is 0.5, and a spread of 0.2 tilts the aim by 0.05 radians. The tilt is
  // uniform in angle, so shots gather towards the middle of the cone.
  const float u = 2.0f * tarnok::random() - 1.0f;
  const float v = tarnok::random();
  po tilt;
  tilt.set_rot(side, 0.5f * spread * u);
  po roll;
  roll.set_rot(dir, gun_two_pi * v);
  return roll.non_affine_slow_xform(tilt.non_affine_slow_xform(dir));
}

// An entity's collisions switched off for a cast, and back on after.
class gun_collisions_off
{
public:
  // Remembers the earlier state, so an entity whose collisions were already off stays off
  // afterwards. A null entity makes the guard do nothing.
  explicit gun_collisions_off(entity* e) : who(e), was(e && e->are_collisions_active())
  {
    if (who)
      who->set_collisions_active(false, false);
  }
  ~gun_collisions_off()
  {
    if (who)
      who->set_collisions_active(was, false);
  }
  gun_collisions_off(const gun_collisions_off&) = delete;
  gun_collisions_off& operator=(const gun_collisions_off&) = delete;

private:
  entity* who;
  bool was;
};

// Truncated toward 0 and held within int: a file's huge modifier gives the largest damage.
int gun_truncate(float v)
{
  // Only NaN differs from itself. Converting NaN or an out-of-range float to int is undefined, so
  // these cases are settled before the cast.
  if (!(v == v))
    return 0;
  // 2147483520 is the largest float below 2^31; the next one up no longer fits an int.
  if (v >= 2147483520.0f)
    return INT_MAX;
  if (v <= -2147483648.0f)
    return INT_MIN;
  return static_cast<int>(v);
}

// Keeps the rotation and replaces the position. The point is written to the relative placement, so
// it is a world position only for an entity without a parent.
void gun_move_to(entity& e, const vector3d& p)
{
  po at = e.get_rel_po();
  at.set_position(p);
  e.set_rel_po(at);
  e.dirty_family(false);
  e.po_changed();
}
} // namespace

// The model in the hand comes first, then the holder, then the gun itself, so a gun without a
// model still has a usable place.
vector3d gun::gun_position() const
{
  if (const visual_item* v = get_visual_item())
    return v->get_abs_position();
  if (const entity* holder = get_owner())
    return holder->get_abs_position();
  return get_abs_position();
}

// The offset is in the model's axes and is rotated with it. Without a model it is added unrotated.
vector3d gun::offset_from_gun(const vector3d& offset) const
{
  const visual_item* v = get_visual_item();
  if (v && offset.length2() > 0.0f)
    return gun_position() + v->get_abs_po().non_affine_slow_xform(offset);
  return gun_position() + offset;
}

vector3d gun::calculate_fire_pos() const { return offset_from_gun(muzzle_offset); }

vector3d gun::calculate_laser_pos() const { return offset_from_gun(targeting_beam.offset); }

entity* gun::get_target_entity() const { return gun_by_handle(target_entity); }

// The newest bolt still recorded, or null if its beam has left the world.
entity* gun::get_blaster_beam() const
{
  return is_blaster() && !blasters.empty() ? gun_by_handle(blasters.back().beam) : nullptr;
}

// For guns aimed from outside. fire_pellets takes its aim from this point, while a stream hits the
// stored target directly. target_hit is set so that do_effects treats the point as a real hit.
void gun::set_target(entity* hit, const vector3d& point, const vector3d& normal)
{
  target_entity = script_handles::of(hit);
  target_point = point;
  target_normal = normal;
  target_hit = true;
}

// A gun without an owner makes no sound.
void gun::play_gun_sound(const char* group)
{
  sound_interface* s = get_owner() ? sound_ifc() : nullptr;
  if (s)
    s->play_3d_sound_grp_pos(pstring(group), gun_position(), 1.0f, 1.0f);
}

// Casts one ray and leaves the result in the target fields, which the beams, the fire script and
// do_effects read afterwards. A firing cast starts at the muzzle and a sight cast at the laser; a
// gun whose model has no parent casts from the holder, or from itself.
void gun::calculate_target(float cone, bool firing, const vector3d& aim_dir)
{
  entity* holder = get_owner();
  const visual_item* v = get_visual_item();
  vector3d origin, dir, side;
  region_node* region = nullptr;
  if (v && v->link_ifc() && v->link_ifc()->get_parent())
  {
    origin = firing ? calculate_fire_pos() : calculate_laser_pos();
    gun_aim_axes(aim_dir, v->get_abs_po(), dir, side);
    region = gun_region_holding(origin);
    if (!region)
      region = holder ? holder->get_primary_region() : nullptr;
    else if (firing)
    {
      // Shots start half a metre behind the muzzle, or just before a wall it pokes through.
      vector3d back = origin - dir * 0.5f, hit, normal;
      if (find_intersection(origin, back, region, QUERY_TERRAIN, &hit, &normal, nullptr, nullptr))
        back = hit + normal * 0.1f;
      // The start moves back only if that point lies in a sector; otherwise the muzzle and its
      // region are kept.
      if (region_node* r = gun_region_holding(back))
      {
        origin = back;
        region = r;
      }
    }
  }
  else
  {
    const entity* base = holder ? holder : this;
    origin = base->get_abs_position();
    gun_aim_axes(aim_dir, base->get_abs_po(), dir, side);
    region = base->get_primary_region();
  }
  if (cone > 0.0f)
    dir = gun_spread_about(dir, side, cone);

  // A holder that is part of a conglomerate would otherwise be shot through its own body, so the
  // owner of the whole is switched off too.
  entity* whole = holder && holder->get_ext_flag(EXFLAG_CONGLOM_MEMBER) ? holder->get_conglom_owner() : nullptr;
  // Range counts from the moved start: with a range of 20 and a start 0.5 behind the muzzle, an
  // unspread ray ends 19.5 past the muzzle.
  const vector3d end = origin + dir * (max_fire_range > 0.0f ? max_fire_range : gun_unaimed_range);
  vector3d hit, normal;
  entity* struck = nullptr;
  {
    const gun_collisions_off own(holder);
    const gun_collisions_off body(whole != holder ? whole : nullptr);
    target_hit = find_intersection(origin, end, region, gun_shot_query, &hit, &normal, nullptr, &struck);
  }
  if (target_hit)
  {
    normal = gun_unit(normal);
    target_entity = script_handles::of(struck);
    // Lifted 0.01 along the normal so the point lies just off the surface rather than on it.
    target_point = hit + normal * 0.01f;
    target_normal = normal;
    return;
  }
  // A miss still gets an end point and a normal facing back along the ray, so beams and scripts
  // have somewhere to point.
  target_entity = 0;
  target_point = end;
  target_normal = gun_unit(origin - end);
}

// One trigger pull. Neither reload_timer nor safety_on is tested here, so holding back a shot on
// them is up to the caller.
void gun::apply_effects(entity* user)
{
  entity* shooter = get_owner() ? get_owner() : user;
  // A second pull on a running stream only stops it: no round is spent and the reload timer is
  // left alone.
  if (is_continuous_fire() && is_activated())
  {
    deactivate_continuous_fire();
    return;
  }
  // Set before the clip test, so an empty click also starts the wait.
  reload_timer = reload_time;
  if (is_clip_empty())
  {
    play_gun_sound("EMPTY");
    clicked_empty = true;
    return;
  }
  const vector3d p = calculate_fire_pos();
  visual_item* v = get_visual_item();
  const entity* holder = get_owner();
  const vector3d facing = v || !holder ? get_vis_facing() : holder->get_abs_po().get_facing();
  muzzle_flash.spawn(is_continuous_fire(), p, facing, this, v, v, muzzle_offset, true, fire_sound_enabled());
  // Pellet records belong to a single pull; ones left from the last pull would be applied again.
  hits.clear();
  if (is_continuous_fire())
    fire_stream(shooter);
  else
    fire_pellets(shooter);
  ++shots_fired;
  ++shots_ever;
  // A count of zero or below is left as it is, here and in advance_stream.
  if (ammo_in_clip > 0)
    --ammo_in_clip;
  // Raises USE once the shot has been worked out, so its listeners see the new shot and ammo
  // counts.
  item::apply_effects(shooter);
}

// Lands the first hit at once. ACTIVATED then makes frame_advance carry the stream on, with the
// next hit due when the reload timer set by apply_effects runs out.
void gun::fire_stream(entity* shooter)
{
  set_handheld_flag(ACTIVATED, true);
  if (is_self_targeting())
    calculate_target(spread, true, ZEROVEC);
  fire_one(shooter, calculate_fire_pos(), !is_blaster());
}

void gun::fire_pellets(entity* shooter)
{
  set_handheld_flag(ACTIVATED, false);
  const vector3d p = calculate_fire_pos();
  // Fixed before the loop because each calculate_target overwrites target_point; aiming afresh
  // each time would let the spread pile up from pellet to pellet. Self-targeting guns pass ZEROVEC
  // and follow the placement's facing.
  const vector3d aim = is_self_targeting() ? ZEROVEC : gun_unit(target_point - p);
  const vector3d saved_point = target_point, saved_normal = target_normal;
  const uint32_t saved_entity = target_entity;
  for (int i = 0; i < pellets; ++i)
  {
    calculate_target(spread, true, aim);
    fire_one(shooter, p, false);
  }
  // Bolts do their damage when they land, and a single pellet is applied directly in direct_hit,
  // so only several instant pellets leave records to merge.
  if (!is_blaster() && pellets > 1)
    apply_merged_hits();
  // Gives back the aim set before the pull, so the next pull does not start from the last pellet's
  // landing point.
  target_point = saved_point;
  target_normal = saved_normal;
  target_entity = saved_entity;
}

void gun::fire_one(entity* shooter, const vector3d& p, bool persistent)
{
  if (has(HAS_BEAM))
  {
    gun_beam_pool* pool = shot_beam.get_pool();
    if (is_blaster())
    {
      // A bolt with nowhere to fly from its muzzle goes along the gun's facing.
      vector3d dir = target_point - p;
      dir = dir.length2() > 1e-10f ? dir.normalize() : gun_unit(get_vis_facing());
      // A bolt is recorded only if the pool hands one out. With no range limit it gets FLT_MAX,
      // which the small steps taken off in flight never wear down.
      if (entity* bolt = pool ? pool->take_bolt(shot_beam, p, dir) : nullptr)
        blasters.push_back({script_handles::of(bolt), shot_beam.velocity, dir,
                            max_fire_range > 0.0f ? max_fire_range : FLT_MAX, bolt_delay_frames,
                            std::max(shot_beam.length, 0.0f)});
    }
    else if (persistent)
    {
      // The old held beam goes first, so a restarted stream keeps a single one.
      shot_beam.dispose_instance();
      shot_beam.spawn_held();
    }
    else if (pool)
      pool->show_shot(shot_beam, p, target_point);
  }
  // Runs before do_effects, so the script starts before this shot's damage, and once per pellet:
  // four pellets start four threads. A bolt's damage waits for fly_bolt.
  run_fire_script();
  if (!is_blaster())
    do_effects(shooter, get_target_entity(), target_point, target_normal);
}

void gun::run_fire_script()
{
  if (!fire_script.length() || !script::gso)
    return;
  const int index = script::find_function(fire_script);
  if (index < 0 || !script::new_thread(index))
    return;
  // The order must match the script function's parameters: gun, target entity, point, normal. The
  // entity can be null, as after a miss.
  script::push_arg(this);
  script::push_arg(get_target_entity());
  script::push_arg(target_point);
  script::push_arg(target_normal);
  script::exec_thread(false);
}

// The holder is never hurt by its own gun. HIT_ENEMY_ONLY filters only when both sides have an AI
// interface; otherwise the target may be damaged.
bool gun::may_damage(entity* target) const
{
  const entity* holder = get_owner();
  if (!target || target == holder)
    return false;
  if (!has(HIT_ENEMY_ONLY) || !holder || !holder->ai_ifc() || !target->ai_ifc())
    return true;
  return g_brain_hooks.is_enemy(holder->ai_ifc(), target->ai_ifc());
}

void gun::apply_merged_hits()
{
  for (const gun_hit& h : hits)
  {
    // Looked up again from the handle, since the entity may have gone after its pellet was
    // recorded.
    entity* e = gun_by_handle(h.hit_entity);
    if (!may_damage(e) || !e->damage_ifc())
      continue;
    // With pellets_for_explosive at 3, three or more pellets in one target turn the whole sum into
    // blast damage. Zero or less switches this off.
    const bool blast_kind = pellets_for_explosive > 0 && h.count >= pellets_for_explosive;
    e->damage_ifc()->apply_damage(this, h.damage, blast_kind ? DAMAGE_BLAST : DAMAGE_GUN, h.position, h.direction, 0,
                                  pstring(), ZEROVEC);
  }
}

// One record per entity struck. Three pellets of damage 10 give a count of 3 and damage 30, with
// the point and direction of the last pellet.
void gun::record_pellet(entity* hit, const vector3d& point, const vector3d& direction)
{
  const uint32_t h = script_handles::of(hit);
  auto found = std::find_if(hits.begin(), hits.end(), [h](const gun_hit& r) { return r.hit_entity == h; });
  if (found == hits.end())
  {
    hits.push_back({h, damage, point, direction, 1});
    return;
  }
  ++found->count;
  found->damage = gun_truncate(static_cast<float>(found->damage) + static_cast<float>(damage));
  found->position = point;
  found->direction = direction;
}

void gun::spawn_effect(cached_special_effect& fx, entity* hit, const vector3d& point, const vector3d& normal)
{
  fx.spawn(false, point, normal, this, hit, nullptr, ZEROVEC, false, true);
}

void gun::spawn_bullet_hole(entity* hit, const vector3d& point, const vector3d& normal)
{
  bullet_hole.spawn(false, point, normal, this, hit, hit, ZEROVEC, false, true);
}

// Without a shooter nothing happens and target_hit keeps its value. Otherwise target_hit is used
// up here, so the next shot needs a fresh target.
void gun::do_effects(entity* shooter, entity* hit, const vector3d& point, const vector3d& normal)
{
  if (!shooter)
    return;
  if (damage_radius <= 0.0f)
    direct_hit(shooter, hit, point, normal);
  else
    blast(hit, point, normal);
  target_hit = false;
}

void gun::direct_hit(entity* shooter, entity* hit, const vector3d& point, const vector3d& normal)
{
  if (hit && hit->damage_ifc())
  {
    const vector3d dir = gun_unit(hit->get_abs_position() - shooter->get_abs_position());
    // Stream hits and bolts land outside fire_pellets, where nobody would apply their records, so
    // they do damage straight away.
    if (is_blaster() || is_continuous_fire() || pellets == 1)
    {
      if (may_damage(hit))
        hit->damage_ifc()->apply_damage(this, damage, DAMAGE_GUN, point, dir, 0, pstring(), ZEROVEC);
    }
    else
      record_pellet(hit, point, dir);
    spawn_effect(hit->get_ext_flag(EXFLAG_INVULNERABLE) ? ricochet : bodyhit, hit, point, normal);
  }
  else if (target_hit || is_blaster())
  {
    spawn_effect(ricochet, hit, point, normal);
    spawn_bullet_hole(hit, point, normal);
  }
}

// A shot that ran out of range without a hit still explodes at its end point, but leaves no hole.
void gun::blast(entity* hit, const vector3d& point, const vector3d& normal)
{
  spawn_effect(ricochet, hit, point, normal);
  if (target_hit || is_blaster())
    spawn_bullet_hole(hit, point, normal);
  region_node* start = gun_region_holding(point);
  if (!start)
    start = get_primary_region();
  std::vector<region_node*> reached;
  build_region_list_radius(&reached, start, point, damage_radius, true, nullptr);
  const float reach_sq = damage_radius * damage_radius;
  std::vector<entity*> caught;
  for (region_node* node : reached)
  {
    const region* r = node ? *node->get_data() : nullptr;
    if (!r)
      continue;
    // Distance is measured to the entity's position, not its outline. The search in caught keeps
    // an entity listed in several regions from being hurt twice.
    for (entity* e : r->get_entities())
      if (e && e->is_visible() && e->allow_targeting() && e->damage_ifc() && e->is_alive() &&
          (e->get_abs_position() - point).length2() <= reach_sq &&
          std::find(caught.begin(), caught.end(), e) == caught.end())
        caught.push_back(e);
  }
  // Damage only after the walk: a death may change the regions' lists.
  for (entity* e : caught)
  {
    if (!may_damage(e))
      continue;
    // Only the entity struck gets the modifier: damage 40 with a modifier of 1.5 gives it 60, and
    // others in reach 40, with no falloff over distance.
    const int amount = e == hit ? gun_truncate(static_cast<float>(damage) * direct_hit_modifier) : damage;
    const vector3d away = e->get_abs_position() - point;
    // An entity almost at the centre has no usable direction away from it, so YVEC stands in.
    const vector3d dir = away.length2() <= 0.001f ? YVEC : gun_unit(away);
    e->damage_ifc()->apply_damage(this, amount, DAMAGE_BLAST, e->get_abs_position(), dir, 0, pstring(), ZEROVEC);
  }
}

void gun::frame_advance(float dt)
{
  muzzle_flash.frame_advance(dt);
  ricochet.frame_advance(dt);
  bodyhit.frame_advance(dt);
  bullet_hole.frame_advance(dt);
  shot_beam.frame_advance(dt);
  // Counted down before the stream advances, so a timer that reaches zero this frame lets the
  // stream hit in the same frame.
  if (reload_timer > 0.0f)
    reload_timer = std::max(0.0f, reload_timer - dt);
  if (is_self_targeting() && has(TARGETING_ACTIVE) && has(HAS_TARGET_BEAM))
  {
    calculate_target(0.0f, false, ZEROVEC);
    update_targeting();
  }
  if (is_continuous_fire() && is_activated())
    advance_stream();
  fly_bolts(dt);
  handheld_item::frame_advance(dt);
}

void gun::advance_stream()
{
  if (is_clip_empty())
  {
    deactivate_continuous_fire();
    play_gun_sound("EMPTY");
    clicked_empty = true;
    return;
  }
  update_continuous_fire();
  // At most one hit per frame, and time left over is dropped: with a reload time of 0.1 and frames
  // of 0.03 the hit comes on the fourth frame, after 0.12 seconds.
  if (reload_timer > 0.0f)
    return;
  if (is_self_targeting())
    calculate_target(spread, true, ZEROVEC);
  do_effects(get_owner(), get_target_entity(), target_point, target_normal);
  ++shots_fired;
  ++shots_ever;
  if (ammo_in_clip > 0)
    --ammo_in_clip;
  reload_timer = reload_time;
}

void gun::fly_bolts(float dt)
{
  for (auto it = blasters.begin(); it != blasters.end();)
    it = fly_bolt(*it, dt) ? blasters.erase(it) : std::next(it);
}

// Returns true when the bolt is finished and its record should be erased. The beam may have left
// the world meanwhile, which also ends it.
bool gun::fly_bolt(blaster_beam& bolt, float dt)
{
  entity* b = gun_by_handle(bolt.beam);
  if (!b)
    return true;
  // During the delay the bolt neither moves nor uses up range.
  if (bolt.delay_frames > 0)
  {
    --bolt.delay_frames;
    return false;
  }
  bolt.range_left -= bolt.speed * dt;
  const vector3d step = bolt.direction * (bolt.speed * dt);
  const vector3d from = b->get_abs_position();
  const vector3d to = from + step;
  // The cast reaches ahead by the bolt's length so that its tip hits first. At speed 50, a frame
  // of 0.02 and length 0.5, the bolt moves 1 and tests 1.5.
  const vector3d probe = to + gun_unit(step) * bolt.length;
  entity* holder = get_owner();
  vector3d hit_point, hit_normal;
  entity* struck = nullptr;
  bool hit = false;
  {
    const gun_collisions_off own(holder);
    const bool was_untargetable = holder && holder->get_ext_flag(EXFLAG_NOT_TARGETABLE);
    if (holder)
      holder->set_ext_flag(EXFLAG_NOT_TARGETABLE, true);
    hit = find_intersection(from, probe, b->get_primary_region(), gun_shot_query, &hit_point, &hit_normal, nullptr,
                            &struck);
    // Puts back the earlier flag, so a holder that was already untargetable stays so.
    if (holder)
      holder->set_ext_flag(EXFLAG_NOT_TARGETABLE, was_untargetable);
  }
  gun_move_to(*b, to);
  if (!hit && bolt.range_left > 0.0f)
    return false;
  // Signalled while the bolt is still out of the pool. A bolt that merely ran out of range goes
  // back without any damage or effects.
  b->raise_signal(entity::DESTROYED);
  if (hit)
    do_effects(holder, struck, hit_point, hit_normal);
  // The pool owns the bolt's beam: it is hidden and freed there, not removed by the world.
  if (gun_beam_pool* pool = shot_beam.get_pool())
    pool->return_bolt(b);
  return true;
}

void gun::update_continuous_fire()
{
  if (!is_continuous_fire() || !is_activated())
    return;
  shot_beam.place_instance(calculate_fire_pos(), target_point);
  muzzle_flash.update(get_owner());
}

// The common way to stop a stream; holster, hide, show and the rest call it whether or not one is
// running.
void gun::deactivate_continuous_fire()
{
  set_handheld_flag(ACTIVATED, false);
  muzzle_flash.reset_sound_skip(0);
  ricochet.reset_sound_skip(0);
  bodyhit.reset_sound_skip(0);
  shot_beam.dispose_instance();
  muzzle_flash.kill();
}

// Fills the clip whatever was left in it, and puts the safety on until remove_safety.
void gun::reload_clip()
{
  ammo_in_clip = ammo_per_clip;
  safety_on = true;
  clicked_empty = false;
  play_gun_sound("RELOAD");
}

void gun::remove_safety()
{
  if (!safety_on)
    return;
  play_gun_sound("COCK");
  safety_on = false;
}

// TARGETING_ACTIVE is set even with no owner or target beam; frame_advance checks HAS_TARGET_BEAM
// itself before updating the sight.
void gun::activate_targeting()
{
  if (get_owner() && has(HAS_TARGET_BEAM))
  {
    // A sight switched on twice keeps one beam.
    targeting_beam.dispose_instance();
    if (targeting_beam.spawn_held())
      targeting_beam.place_instance(calculate_fire_pos(), target_point);
  }
  set_handheld_flag(TARGETING_ACTIVE, true);
}

void gun::update_targeting() { targeting_beam.place_instance(calculate_laser_pos(), target_point); }

void gun::deactivate_targeting()
{
  targeting_beam.dispose_instance();
  set_handheld_flag(TARGETING_ACTIVE, false);
}

void gun::holster(bool show_model)
{
  handheld_item::holster(show_model);
  deactivate_targeting();
  deactivate_continuous_fire();
}

void gun::draw(bool show_model)
{
  // Tested before the base call, which sets the drawn flag. Only a gun that was not yet drawn has
  // its reload wait cleared; drawing it again keeps the wait.
  if (!is_drawn())
  {
    reload_timer = 0.0f;
    deactivate_continuous_fire();
  }
  handheld_item::draw(show_model);
}

void gun::hide()
{
  handheld_item::hide();
  if (is_drawn())
    deactivate_targeting();
  deactivate_continuous_fire();
}

void gun::show()
{
  handheld_item::show();
  if (is_drawn())
    activate_targeting();
  deactivate_continuous_fire();
}

void gun::set_visibility(bool v)
{
  handheld_item::set_visibility(v);
  if (is_drawn())
  {
    // The sight comes on only if the item is also shown, so making a hidden gun visible does not
    // light its beam.
    if (v && is_shown())
      activate_targeting();
    else
      deactivate_targeting();
  }
  deactivate_continuous_fire();
}
