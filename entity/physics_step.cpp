/*
 * Moves an entity by its velocity, queued forces and animation, then keeps it standing on the
 * ground. Forces gather in the acceleration fields until do_physics spends and clears them;
 * frame_advance chooses between that step alone, the step with a hit sweep, and the check of a
 * stuck owner. manage_standing probes the ground and either snaps the owner onto it, ending its
 * motion, or marks it as airborne. Both halves share velocity, effectively_standing and the
 * control parent, the entity the owner rides on.
 */
#include "entity/entity.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/physics_world.h"

#include <cmath>

physics_world* g_physics_world = nullptr;

namespace
{

bone* parent_of(const entity& e) { return e.has_parent() ? e.link_ifc()->get_parent() : nullptr; }

bool bone_alive(const bone* b) { return !b->is_an_entity() || static_cast<const entity*>(b)->is_alive(); }

// Facing kept as near as the new up allows; straight along the up it takes the old up.
void turn_upright(po& t, const vector3d& up)
{
  vector3d forward = t.get_z_facing();
  forward.normalize();
  // With an up of unit length this is a cosine: 0.99 means within about 8 degrees of the up or its
  // opposite, too close to give a heading.
  if (std::fabs(dot(forward, up)) > 0.99f)
    forward = t.get_y_facing();
  t.set_po(forward, up, t.get_position());
  t.fixup();
}
} // namespace

void physical_interface::store_abs_po(po placement)
{
  if (const bone* parent = parent_of(*my_entity))
    placement = placement * parent->get_abs_po().inverse();
  my_entity->set_rel_po(placement);
}

void physical_interface::apply_rotation_increment(po placement, float dt)
{
  po rotation;
  rotation.set_rot(angular_velocity * dt);
  placement.add_increment(&rotation);
  if (const bone* parent = parent_of(*my_entity))
    placement = placement * parent->get_abs_po().inverse();
  placement.fixup();
  my_entity->set_rel_po(placement);
}

// Gives a launch velocity toward the offset d at a fixed horizontal speed, which must be above 0
// because it divides. The flight time follows from the distance across: d = (30, 0, 40) at speed
// 25 is 50 across, so t is 2 and u is (0.6, 0, 0.8). A level lob then needs an upward speed of g
// to be back at its launch height at t.
vector3d lob_velocity(const vector3d& d, float horizontal_speed)
{
  constexpr float level_band = 2.0f;
  const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
  const vector3d u = horizontal > 0.0f ? vector3d(d.x / horizontal, 0.0f, d.z / horizontal) : vector3d(0, 0, 0);
  const float t = horizontal / horizontal_speed;
  const float g = 0.45f * g_gravity;
  float up = 0.5f * g * t;
  // A target more than 2 units below gets a fixed rise, whatever its depth. One more than 2 above
  // solves d.y = up * t - g * t * t / 2: height 10 with t = 2 gives 5 + g. Straight overhead t is
  // 0, so the speed that just reaches the height is used instead.
  if (d.y < -level_band)
    up = 0.375f * g;
  else if (d.y > level_band)
    up = t > 0.0f ? d.y / t + 0.5f * g * t : std::sqrt(2.0f * g * d.y);
  return u * horizontal_speed + vector3d(0.0f, up, 0.0f);
}

void physical_interface::clear_motion()
{
  velocity = ZEROVEC;
  angular_velocity = ZEROVEC;
  acceleration_factor = ZEROVEC;
  acceleration_correction_factor = ZEROVEC;
  last_acceleration_correction_factor = ZEROVEC;
}

void physical_interface::apply_force_increment(const vector3d& force, force_type type, const vector3d&, int)
{
  // A mass of 0 takes no push, yet the tests further down can still release the control parent and
  // end standing.
  if (mass != 0.0f)
  {
    const vector3d a = force / mass;
    acceleration_factor += a;
    // A continuous force counts half in the move, the mean of the speeds before and after the
    // step: from rest with a = 2 the velocity becomes 2, but the owner moves at 2 - 1 = 1.
    if (type == CONTINUOUS_FORCE)
      acceleration_correction_factor += 0.5f * a;
    else
      set_flag(KEEP_HORIZONTAL_VELOCITY, true);
    my_entity->set_stationary(false);
  }
  if (my_entity->ai_ifc())
    set_control_parent(nullptr);
  if (force.y > 0.0f)
    effectively_standing = 0;
}

void physical_interface::frame_advance(float dt)
{
  // An unseen AI owner also loses the forces queued for it, so none build up to be released when
  // it is seen again.
  if (my_entity->ai_ifc() && !my_entity->is_visible())
  {
    clear_motion();
    return;
  }
  if (guidance && !is_flagged(IS_STUCK))
    guidance->frame_advance(dt);
  set_flag(HAS_BOUNCED, false);
  if (!is_flagged(BOUNCY | STICKY))
  {
    do_physics(dt);
    return;
  }
  if (is_flagged(IS_STUCK))
  {
    run_stuck_check();
    return;
  }
  sweep_for_hits(dt);
}

// Frees the owner when what it sticks to dies. Only the change from alive, as noted by the
// previous check, to dead counts. The absolute placement is read while still linked and stored
// after unlinking, when relative and absolute are the same, so the owner does not jump.
void physical_interface::run_stuck_check()
{
  bone* parent = parent_of(*my_entity);
  if (parent && !bone_alive(parent) && stuck_parent_alive == 1)
  {
    const po placement = my_entity->get_abs_po();
    my_entity->link_ifc()->set_parent(nullptr);
    my_entity->set_rel_po(placement);
    velocity = ZEROVEC;
    angular_velocity = ZEROVEC;
    set_flag(GRAVITY, true);
    set_flag(IS_STUCK, false);
  }
  parent = parent_of(*my_entity);
  stuck_parent_alive = parent ? bone_alive(parent) : 1;
}

// Steps the owner, then casts a segment along the path it took, so that a fast one does not skip a
// thin surface between frames. The region and old position must be read before do_physics moves
// it.
void physical_interface::sweep_for_hits(float dt)
{
  if (!g_physics_world)
  {
    do_physics(dt);
    return;
  }
  physics_world& world = *g_physics_world;
  region_node* primary = world.get_primary_region(*my_entity);
  const vector3d p0 = my_entity->get_abs_position();
  do_physics(dt);
  const vector3d p1 = my_entity->get_abs_position();
  vector3d d = p1 - p0;
  d.normalize();

  // The sweep must not hit the owner itself.
  const bool collisions_were_active = my_entity->are_collisions_active();
  my_entity->set_collisions_active(false, false);

  // Starting 0.1 behind the old position still crosses a surface the owner was already touching.
  vector3d start = p0 - 0.1f * d;
  region_node* start_region = world.find_sector_region(start);
  if (!start_region)
  {
    start = p0;
    start_region = primary;
  }
  // The cast runs past the new position by three quarters of the visual radius, at least 0.1:
  // radius 0.4 gives 0.3, radius 0.1 gives 0.1. Mask 5 asks for the level (0x1) and beamable
  // entities (0x4).
  const float reach = std::fmax(0.1f, 0.75f * g_physics_world->get_visual_radius(*my_entity));
  segment_hit hit;
  if (world.find_intersection(start, p1 + reach * d, start_region, 5, hit))
  {
    vector3d normal = hit.normal;
    normal.normalize();
    bounce(hit.point, normal, hit.hit_entity);
  }
  my_entity->set_collisions_active(collisions_were_active, false);
}

void physical_interface::do_physics(float dt)
{
  my_entity->set_needs_compute_sector(true);
  // Forces queued for such an owner are lost, since the clearing at the end runs on this path too.
  if (is_flagged(NO_INTEGRATE) || my_entity->is_stationary())
  {
    velocity = ZEROVEC;
    angular_velocity = ZEROVEC;
  }
  else
  {
    velocity += acceleration_factor;
    vector3d move = dt * (velocity - acceleration_correction_factor);
    const float physics_rise = dt * (velocity.y - acceleration_correction_factor.y);

    const bool has_delta = my_entity->is_frame_delta_valid();
    const vector3d delta = has_delta ? my_entity->get_frame_delta().get_position() : ZEROVEC;
    bool rising_animation = false;
    if (has_delta)
    {
      // The animation's movement goes through collision with the physics movement.
      po placement = my_entity->get_abs_po();
      placement.set_position(my_entity->get_abs_position() - delta);
      store_abs_po(placement);
      move += delta;
      // In the air under gravity an animation's rise is left out and physics alone sets the
      // height. The switch records that only x and z of delta went in, so only those come out
      // again below.
      if (is_flagged(GRAVITY) && !is_flagged(SKIP_GRAVITY) && !effectively_standing &&
          is_flagged(ALLOW_MANAGE_STANDING) && delta.y > 0.0f)
      {
        move.y = physics_rise;
        rising_animation = true;
      }
    }

    const vector3d requested = move;
    const bool clear = add_position_increment(move, is_flagged(FORCE_ADD_POSITION_INCREMENT));
    set_flag(FORCE_ADD_POSITION_INCREMENT, false);

    // Takes the animation's part out, so that the velocity learned below is physics alone. If 0.5
    // was asked for, 0.3 of it animation, and collision left 0.1, the rest is -0.2; that points
    // backwards, so it becomes zero.
    if (has_delta && dot(requested, move) > 0.0f)
    {
      if (rising_animation)
      {
        move.x -= delta.x;
        move.z -= delta.z;
      }
      else
        move -= delta;
      if (dot(requested, move) < 0.0f)
        move = ZEROVEC;
    }

    capsule_shape capsule;
    if (g_physics_world && g_physics_world->get_capsule(*my_entity, capsule))
    {
      first_hit_this_frame = true;
      // Adding the correction back restores the full end-of-step speed, which the move had left
      // out. A blocked move ends the velocity and skips the turn.
      if (clear)
      {
        // A zero-length frame has no speed to learn from the move.
        if (dt > 0.0f)
          velocity = move / dt + acceleration_correction_factor;
        if (angular_velocity.x != 0.0f || angular_velocity.y != 0.0f || angular_velocity.z != 0.0f)
          apply_rotation_increment(my_entity->get_abs_po(), dt);
      }
      else
        velocity = ZEROVEC;
    }
    else
    {
      // add_position_increment has already moved such an owner: the move is made twice.
      po placement = my_entity->get_abs_po();
      placement.set_position(my_entity->get_abs_position() + move);
      if (angular_velocity.x != 0.0f || angular_velocity.y != 0.0f || angular_velocity.z != 0.0f)
        apply_rotation_increment(placement, dt);
      else
        store_abs_po(placement);
    }
  }
  last_acceleration_correction_factor = acceleration_correction_factor;
  acceleration_correction_factor = ZEROVEC;
  acceleration_factor = ZEROVEC;
}

void physical_interface::manage_standing(bool force)
{
  if (!is_flagged(ALLOW_MANAGE_STANDING))
    return;
  if (!g_physics_world)
    return;
  entity& owner = *my_entity;
  // Spares ordinary AI owners the probe when unseen or at rest, meaning speed and animation
  // movement are both below 0.01 (0.0001 squared). One with a control parent is not taken as at
  // rest, since what it stands on may move.
  if (!force && !is_flagged(ADV_STANDING) && !g_physics_world->is_hero(owner) && owner.ai_ifc() &&
      !(owner.get_flags() & 0x4000))
  {
    if (!owner.is_visible())
      return;
    if (effectively_standing && !control_parent && velocity.length2() < 0.0001f &&
        (!owner.is_frame_delta_valid() || owner.get_frame_delta().get_position().length2() < 0.0001f))
      return;
  }
  const vector3d p = owner.get_abs_position();
  const bool far_reach = force || is_flagged(ALWAYS_STANDING);

  vector3d probe = p;
  region_node* probe_region = g_physics_world->find_sector_region(probe);
  // Outside the world's sectors last frame's position is probed instead; if that is outside too,
  // the standing state stays as it was.
  if (!probe_region)
  {
    probe = g_physics_world->get_last_position(owner);
    probe_region = g_physics_world->find_sector_region(probe);
    if (!probe_region)
      return;
  }
  if (is_flagged(ADV_STANDING))
    advanced_standing_check(p, probe, probe_region, far_reach);
  else if (is_flagged(GRAVITY))
    simple_standing_check(p, probe, probe_region, far_reach);
  else
    not_standing_result();
  // Written after the check, because simple_standing_check reads the previous result from it.
  was_standing = effectively_standing;
}

// Measures how far the feet, offset below the origin, are above the ground, and snaps a standing
// owner down or up to it. With p.y = 11, offset 1 and ground at 9.9 the height is 0.1, so the move
// is -0.1.
void physical_interface::simple_standing_check(const vector3d& p, const vector3d& probe, region_node* probe_region,
                                               bool far_reach)
{
  physics_world& world = *g_physics_world;
  previous_elevation = elevation;
  entity* stood_on = nullptr;
  elevation = world.get_elevation(probe, ground_normal, probe_region, &stood_on);
  const float offset = get_floor_offset();
  const float height = p.y - offset - elevation;

  bool standing = far_reach && elevation > -10000.0f;
  if (!standing)
  {
    // An owner that stood stays down within 1 unit, so small drops do not make it airborne, while
    // a falling one lands only within 0.2. A rising one must be below the ground, or a jump would
    // be caught at its start.
    const float threshold = velocity.y > 0.0f ? 0.0f : (was_standing ? 1.0f : 0.2f);
    standing = height < threshold;
  }
  if (!standing)
  {
    not_standing_result();
    return;
  }

  po placement = my_entity->get_abs_po();
  if (dot(placement.get_y_facing(), YVEC) < 0.9999f)
    turn_upright(placement, YVEC);

  capsule_shape before;
  const bool has_capsule = world.get_capsule(*my_entity, before);
  vector3d move = vector3d(p.x, elevation + offset, p.z) - p;
  add_position_increment(move, false);
  if (has_capsule)
    ceiling_guard(before);

  placement.set_position(my_entity->get_abs_position());
  store_abs_po(placement);
  standing_result(stood_on);
}

// Keeps the snap from pushing the capsule through something overhead, so it needs the capsule from
// before the move. Each end is cast from its old place to its new one raised by the radius; a
// downward-facing surface met at height 2.8 on the way to 3.0 lowers the owner by 0.2. Without the
// refresh first, the new capsule could still be the old one.
void physical_interface::ceiling_guard(const capsule_shape& before)
{
  physics_world& world = *g_physics_world;
  world.update_colgeom(*my_entity, nullptr);
  capsule_shape after;
  world.get_capsule(*my_entity, after);
  const vector3d ends[2][2] = {{before.b, after.b + before.r * YVEC}, {before.a, after.a + before.r * YVEC}};
  for (const auto& segment : ends)
  {
    segment_hit hit;
    if (!world.find_intersection(segment[0], segment[1], world.find_sector_region(segment[0]), 0x2002, hit) ||
        hit.normal.y >= -0.5f)
      continue;
    vector3d move = hit.point - segment[1];
    add_position_increment(move, false);
    world.update_colgeom(*my_entity, nullptr);
  }
}

void physical_interface::advanced_standing_check(const vector3d& p, const vector3d& probe, region_node* probe_region,
                                                 bool far_reach)
{
  previous_elevation = elevation;
  ground_normal = my_entity->get_abs_po().get_y_facing();
  entity* stood_on = nullptr;
  const vector3d ground = g_physics_world->get_elevation_adv(probe, ground_normal, probe_region, &stood_on);
  elevation = ground.y;
  const float offset = get_floor_offset();
  const float dist = (ground - p).length() - offset;
  // With offset 1, an origin 1.2 from the ground point has distance 0.2 and stands; at 1.3 it
  // needs far_reach, and from a distance of 10 on nothing stands. An elevation of -10000 or lower
  // means no ground.
  if (!(elevation > -10000.0f && dist < 10.0f && (far_reach || dist < 0.25f)))
  {
    not_standing_result();
    return;
  }
  po placement = my_entity->get_abs_po();
  const vector3d up = stood_on ? placement.get_y_facing() : ground_normal;
  const vector3d target = ground + offset * up;
  const float threshold = g_physics_world->is_hero(*my_entity) ? 1.0f : 0.9999f;
  if (dot(placement.get_y_facing(), ground_normal) < threshold)
    turn_upright(placement, ground_normal);
  placement.set_position(target);
  store_abs_po(placement);
  standing_result(stood_on);
}

// Landing ends sideways motion as well and drops queued forces, so none of them moves the owner in
// the next step. An AI owner then rides on the entity under it, or has no control parent on bare
// terrain.
void physical_interface::standing_result(entity* stood_on)
{
  effectively_standing = 1;
  set_flag(KEEP_HORIZONTAL_VELOCITY, false);
  velocity = ZEROVEC;
  acceleration_factor = ZEROVEC;
  acceleration_correction_factor = ZEROVEC;
  last_acceleration_correction_factor = ZEROVEC;
  if (my_entity->ai_ifc())
    set_control_parent(stood_on);
}

// The velocity is left alone, so a fall or jump goes on.
void physical_interface::not_standing_result()
{
  effectively_standing = 0;
  if (my_entity->ai_ifc())
    set_control_parent(nullptr);
}

// From the highest slot down, the first tree rooted at the owner with a floor offset
// decides it while it moves the root; otherwise the last value stands.
float physical_interface::get_floor_offset()
{
  const entity_anim_tree* tree = nullptr;
  for (int slot = entity::num_anim_slots - 1; slot >= 0 && !tree; --slot)
  {
    const entity_anim_tree* t = my_entity->get_anim_tree(slot);
    if (t && t->get_floor_offset() > 0.0f && t->is_root(my_entity))
      tree = t;
  }
  if (!tree || !tree->has(ANIM_ROOT_MOTION))
    return floor_offset;
  vector3d root = ZEROVEC;
  tree->get_current_root_relpos(&root);
  const entity::render_settings* r = my_entity->get_render_settings();
  const float s = floor_offset_use_render_scale && r ? r->scale.y : 1.0f;
  floor_offset = floor_offset_scale * s * (tree->get_floor_offset() + root.y);
  return floor_offset;
}

void physical_interface::set_control_parent(entity* e)
{
  // Never under the owner itself or one of its own children.
  if (e && (e == my_entity || e->link_ifc()->is_a_parent(my_entity)))
    e = nullptr;
  entity_set_abs_parent(my_entity, e);
  // Root motion starts again in the new frame; scene and lip-sync slots keep theirs.
  if (e != control_parent)
    for (int slot = 0; slot < entity::ANIM_SCENE; ++slot)
      if (!my_entity->anim_finished(slot))
        my_entity->get_anim_tree(slot)->reset_root_position();
  // Written last, since the test above compares the new parent with the old.
  control_parent = e;
}

// do_physics zeroes the velocity of a stationary owner, so this takes effect only after it.
// Without a capsule the speed is read from the animation: 0.1 moved in 0.05 seconds gives 2.
void physical_interface::update_unused_velocity(float dt)
{
  if (!my_entity->is_stationary())
    return;
  capsule_shape capsule;
  if (g_physics_world && g_physics_world->get_capsule(*my_entity, capsule))
    return;
  // A zero-length frame has no speed to learn from the animation.
  if (my_entity->is_frame_delta_valid() && dt > 0.0f)
    velocity = my_entity->get_frame_delta().get_position() / dt;
  else
    velocity = ZEROVEC;
}
