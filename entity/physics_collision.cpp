/*
 * Moves entities while keeping their capsules out of the level, and turns contacts into pushes,
 * joints, bounces or sticking. The two resolve functions read the hit and normal lists held by the
 * physics world, so those must be filled for the pair at hand before the call. Pushes on objects
 * with a physical interface go through add_position_increment, which tries the move, corrects it
 * against the level over several passes and stores the final placement. Objects that cannot be
 * pushed that way get a linear joint instead.
 */
#include "entity/entity.h"
#include "entity/entity_collision_tests.h"
#include "entity/physical_interface.h"
#include "entity/physics_world.h"
#include "geometry/collision_geometry.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr unsigned int terrain_only = 1;

// A capsule placed plainly at its root's placement stands as placing it again would leave it.
bool placed_where_it_stands(const entity& e)
{
  const collision_capsule* c = capsule_of(&e);
  return c && c->placed_plainly_at(e.get_colgeom_root_po());
}
} // namespace

// For unit vectors 0.75 means a surface within about 41 degrees of the object's own up direction,
// not of the world's.
bool physical_interface::standing_on_up_facing(const vector3d& normal, const vector3d& up) const
{
  return is_flagged(ALLOW_MANAGE_STANDING) && effectively_standing && dot(normal, up) > 0.75f;
}

void physical_interface::step_off(const vector3d& n, const vector3d& centre, bool is_a, const vector3d& axis,
                                  const vector3d& up, vector3d& move)
{
  // Only a nearly level surface, within about 18 degrees of flat, counts, and only while the
  // object is not yet standing.
  if (!is_flagged(ALLOW_MANAGE_STANDING) || effectively_standing || n.y <= 0.95f)
    return;
  // One unit per second of the entity's own time: a frame of 0.02 s at dilation 1 gives a step of
  // 0.02.
  const float step = g_physics_world->get_frame_time() * my_entity->get_time_dilation();
  // An upright capsule moves sideways from the touching sphere towards the entity's position; a
  // lying one slides along its axis, towards b when a touches. A zero axis, which
  // add_position_increment passes for a capsule without length, falls to the second branch and
  // adds nothing.
  if (std::fabs(dot(up, axis)) >= 0.5f)
  {
    if (is_flagged(ADV_STANDING))
      return;
    vector3d h = my_entity->get_abs_position() - centre;
    h.y = 0.0f;
    // With the position almost straight above or below the centre there is no usable direction,
    // and the division would blow up.
    if (h.length2() > 0.001f)
      move += h / h.length() * step;
  }
  else
    move += (is_a ? step : -step) * axis;
}

// On return, move holds the displacement really taken. The result is false only when the pass
// limit ran out with contacts still being resolved; a move stopped dead returns true with move
// zeroed. With force set, even a zero move is run through the contact test.
bool physical_interface::add_position_increment(vector3d& move, bool force)
{
  if (!force && move.length2() <= 0.0f)
    return true;
  entity& owner = *my_entity;
  capsule_shape capsule;
  // With no world, no capsule or collisions switched off, the whole move is applied untested.
  if (!g_physics_world || !g_physics_world->get_capsule(owner, capsule) || !owner.are_collisions_active())
  {
    po placement = owner.get_abs_po();
    placement.set_position(owner.get_abs_position() + move);
    store_abs_po(placement);
    return true;
  }
  physics_world& world = *g_physics_world;
  const int pass_limit = world.is_hero(owner) ? 20 : 5;
  first_hit_this_frame = true;
  const vector3d requested = move;
  const po start = owner.get_abs_po();
  const vector3d position = start.get_position();
  const vector3d up = start.get_y_facing();
  int passes = 0;
  bool done = false;
  bool first_pass = true;
  do
  {
    // Each pass starts again from the original placement, because move already contains the
    // corrections of the earlier passes.
    po tentative = start;
    tentative.set_position(position + move);
    // The collision geometry must follow the tentative placement before get_capsule reads it
    // below, or the test would see the old position.
    world.update_colgeom(owner, &tentative);
    done = true;
    if (!owner.are_terrain_collisions_active())
      break;
    world.get_capsule(owner, capsule);
    vector3d axis = capsule.b - capsule.a;
    const float length = axis.length();
    axis = length > 0.0f ? axis / length : ZEROVEC;
    const float half = length / 2.0f;
    vector3d normal{0.0f, 0.0f, 0.0f};
    vector3d point{0.0f, 0.0f, 0.0f};
    if (first_pass)
    {
      first_pass = false;
      // One sphere round the whole capsule settles the common case: with r 0.5 and length 2 it has
      // radius 1.5 about the middle. If that passes, neither end needs its own test.
      if (world.in_world(capsule.a + axis * half, capsule.r + half, move, normal, point))
        break;
    }
    for (const bool is_a : {true, false})
    {
      const vector3d centre = is_a ? capsule.a : capsule.b;
      if (world.in_world(centre, capsule.r, move, normal, point))
        continue;
      const contact_result result = resolve_sphere_contact(centre, is_a, capsule.r, axis, up, normal, point, move);
      // Nothing is stored on this path, so the entity's own placement stays where it was before
      // the call.
      if (result == contact_result::stopped)
      {
        move = ZEROVEC;
        velocity = ZEROVEC;
        set_flag(EXT_COLLIDED_LAST_FRAME, true);
        return true;
      }
      if (result == contact_result::resolved)
      {
        // A correction changes the move for both ends, so the pass is dropped and both spheres are
        // tested again from the new position.
        done = false;
        ++passes;
        break;
      }
    }
  } while (!done && passes < pass_limit);
  finish_capsule_move(position, requested, passes > 0, passes >= pass_limit, move);
  return done;
}

void physical_interface::finish_capsule_move(const vector3d& position, const vector3d& requested, bool resolved,
                                             bool at_limit, vector3d& move)
{
  if (resolved)
  {
    set_flag(EXT_COLLIDED_LAST_FRAME, true);
    // When the passes run out no tested position was free of contact, so the object goes back to
    // its start.
    if (at_limit)
      move = ZEROVEC;
  }
  // A push that lifts the object is damped so that it does not climb what it hits.
  const vector3d change = move - requested;
  const float size = change.length();
  if (size > 0.0f)
  {
    // Corrections rising less than 30 degrees give k = 0 and are kept whole. A straight upward one
    // of 0.4 gives k = 0.25 and f = 0.5, halving the entire move, not just the correction; from
    // 0.8 upward nothing is left of it.
    const float k = std::max(0.0f, (change.y / size - 0.5f) * 0.5f);
    const float f = std::min(1.0f, k * 5.0f * size);
    move *= 1.0f - f;
  }
  po placement = my_entity->get_abs_po();
  placement.set_position(position + move);
  store_abs_po(placement);
}

// Adds to move what frees one end sphere from the surface at point. The answer is ignored if the
// contact needs no push, resolved if move was changed, and stopped if no way out was found. The
// last collision normal is updated even for an ignored contact.
physical_interface::contact_result
physical_interface::resolve_sphere_contact(const vector3d& centre, bool is_a, float r, const vector3d& axis,
                                           const vector3d& up, const vector3d& normal, const vector3d& point,
                                           vector3d& move)
{
  physics_world& world = *g_physics_world;
  last_collision_normal = normal;
  vector3d d = centre - point;
  bool line_contact = false;
  segment_hit hit;
  if (d.length2() > 0.0f && dot(d, normal) < 0.0f)
  {
    // The centre is behind the surface: find the surface along the line back to it.
    const vector3d outside = point + 0.1f * normal;
    if (region_node* sector = world.find_sector_region(outside))
      if (world.find_intersection(outside, centre, sector, terrain_only, hit))
      {
        // From here d runs from the centre to the surface, the reverse of its first meaning, so
        // the push below follows the surface normal outwards.
        d = hit.point - centre;
        line_contact = true;
      }
  }
  if (d.length2() <= 0.0f || line_contact)
  {
    if (!line_contact)
    {
      region_node* primary = world.get_primary_region(*my_entity);
      const vector3d across(move.x, 0.0f, move.z);
      const vector3d down(0.0f, move.y, 0.0f);
      // The centre lies exactly on the point, so d has no direction. The surface is looked for
      // along the movement instead, both ways, first horizontally and then vertically.
      if (!world.find_intersection(centre - across, centre + across, primary, terrain_only, hit) &&
          !world.find_intersection(centre - down, centre + down, primary, terrain_only, hit))
        return contact_result::stopped;
      d = hit.point - centre;
    }
    if (d.length2() <= 0.0f)
      return contact_result::stopped;
    const float depth = d.length();
    const vector3d n = line_contact ? hit.normal : d / depth;
    if (hit.normal.length2() > 0.001f)
      last_collision_normal = hit.normal;
    else if (n.length2() > 0.001f)
      last_collision_normal = n;
    // The centre has to travel depth to reach the surface and r more to clear it, plus a gap of
    // 0.01: r 0.5 and depth 0.2 give 0.71.
    move += (r + depth + 0.01f) * n;
    step_off(n, centre, is_a, axis, up, move);
    return contact_result::resolved;
  }
  region_node* primary = world.get_primary_region(*my_entity);
  // The segment runs through the point and as far again beyond it, so a centre 0.3 above is
  // checked to 0.3 below. If it meets no terrain, the contact is dropped.
  if (!world.find_intersection(centre, point - d, primary, terrain_only, hit))
    return contact_result::ignored;
  // Sliding along the floor it stands on is not a contact.
  if (standing_on_up_facing(hit.normal, up))
    return contact_result::ignored;
  const float depth = d.length();
  const vector3d n = d / depth;
  // Here the centre is in front, so only the overlap is pushed out: r 0.5 and depth 0.3 give 0.21.
  move += (r - depth + 0.01f) * n;
  step_off(n, centre, is_a, axis, up, move);
  return contact_result::resolved;
}

namespace
{
// The pushed object is kept from being driven into the ground it stands on.
void push_mover(entity& mover, vector3d move)
{
  // The mover must have a physical interface; resolve_collision ensures that by pushing only
  // objects for which is_fixed is false.
  physical_interface& phys = *mover.physical_ifc();
  if (phys.is_effectively_standing())
  {
    if (!phys.is_flagged(physical_interface::ADV_STANDING))
      move.y = std::max(move.y, 0.0f);
    else
    {
      vector3d up = mover.get_abs_po().get_y_facing();
      up.normalize();
      const float along = dot(move, up);
      // Only the downward part goes: with up (0,1,0), a move of (1,-2,0) becomes (1,0,0).
      if (along < 0.0f)
        move -= along * up;
    }
  }
  phys.add_position_increment(move, false);
  phys.set_flag(physical_interface::ENTITY_COLLIDED, true);
}

// Having no physical interface counts as fixed, since there would be nothing to push through.
bool is_fixed(const entity& e)
{
  const physical_interface* phys = e.physical_ifc();
  return e.is_stationary() || !phys || phys->is_flagged(physical_interface::IMMOVABLE);
}

float collision_mass(const entity& e) { return e.physical_ifc() ? e.physical_ifc()->get_mass() : 1.0f; }
} // namespace

bool physical_interface::resolve_collision(entity* a, entity* b, float dt, bool make_joint)
{
  if (!g_physics_world)
    return false;
  physics_world& world = *g_physics_world;
  const vector3d pa = a->get_abs_position();
  const vector3d pb = b->get_abs_position();
  // Coinciding positions give no direction to separate along.
  if (pa.x == pb.x && pa.y == pb.y && pa.z == pb.z)
    return false;
  bool responded = false;
  const std::vector<vector3d>& hits = world.get_hit_list();
  const std::vector<vector3d>& normals = world.get_normal_list2();
  for (size_t i = 0; i < hits.size(); ++i)
  {
    const vector3d& p = hits[i];
    // Points from a towards the contact. The position of a is read again for each hit because an
    // earlier push may have moved it.
    vector3d n = p - a->get_abs_position();
    if (n.length2() > 1e-5f)
      n.normalize();
    else
      n = vector3d(0.0f, 0.0f, 1.0f);
    if (!make_joint && (a->physical_ifc() || b->physical_ifc()))
    {
      const bool a_fixed = is_fixed(*a);
      const bool b_fixed = is_fixed(*b);
      // Overlap of the two cores plus a margin: radii 0.5 and 0.5 at distance 0.9 give 0.101. It
      // is never negative, so a pair already apart is not pulled together.
      const float depth = std::max(0.0f, world.get_core_radius(*a) + world.get_core_radius(*b) -
                                             world.distance_between_cores(*a, *b) + 0.001f);
      // Two fixed objects both stay where they are.
      if (a_fixed && b_fixed)
        continue;
      responded = true;
      if (a_fixed)
      {
        push_mover(*b, depth * n);
        // Set after the push, because add_position_increment can overwrite the last collision
        // normal when it meets the level.
        b->physical_ifc()->set_last_collision_normal(-n);
      }
      else if (b_fixed)
      {
        push_mover(*a, -depth * n);
        a->physical_ifc()->set_last_collision_normal(n);
      }
      else
      {
        // Each object moves by the other's share of the mass: with masses 1 and 3 and a depth of
        // 0.4, a moves 0.3 and b 0.1.
        const float ma = collision_mass(*a);
        const float mb = collision_mass(*b);
        const float total = ma + mb;
        // Massless pairs share the separation equally.
        const float share_a = total > 0.0f ? mb / total : 0.5f;
        const float share_b = total > 0.0f ? ma / total : 0.5f;
        push_mover(*a, -depth * share_a * n);
        push_mover(*b, depth * share_b * n);
        a->physical_ifc()->set_last_collision_normal(n);
        b->physical_ifc()->set_last_collision_normal(-n);
      }
    }
    else if (i < normals.size())
    {
      // Reached when a joint was asked for or neither object has a physical interface; only a is
      // joined, at the hit point.
      world.apply_linear_joint(*a, 0.0f, 0.0f, normals[i], normals[i], p, p, 2, 0.4f, true, dt);
      responded = true;
    }
  }
  return responded;
}

namespace
{
// An index of -1 means none. Since main_s starts at -1, a point one unit or more behind every
// plane finds no main contact.
struct terrain_contacts
{
  int main = -1;
  float main_s = -1.0f;
  int wall = -1;
};

terrain_contacts choose_contacts(const po& ground, const vector3d& q, const std::vector<vector3d>& hits,
                                 const std::vector<vector3d>& normals)
{
  terrain_contacts c;
  float wall_s = 0.0f;
  const size_t count = std::min(hits.size(), normals.size());
  for (size_t i = 0; i < count; ++i)
  {
    // Signed distance of the point from the contact plane, positive in front. Hits, normals and q
    // must all be in the ground's space.
    const float s = dot(q - hits[i], normals[i]);
    if (s > c.main_s)
    {
      c.main_s = s;
      c.main = static_cast<int>(i);
    }
    // The wall is the farthest plane the point is in front of whose normal, turned to world space,
    // leans more than about 11 degrees from vertical.
    if (s >= 0.0f && (c.wall < 0 || s > wall_s) && std::fabs(ground.non_affine_slow_xform(normals[i]).y) < 0.98f)
    {
      wall_s = s;
      c.wall = static_cast<int>(i);
    }
  }
  return c;
}
} // namespace

bool physical_interface::resolve_collision_with_terrain(entity* e, float dt, const po& ground, const vector3d& point)
{
  if (!g_physics_world)
    return false;
  physics_world& world = *g_physics_world;
  const std::vector<vector3d>& hits = world.get_hit_list();
  const std::vector<vector3d>& normals = world.get_normal_list2();
  const vector3d q = ground.inverse_xform(point);
  const terrain_contacts c = choose_contacts(ground, q, hits, normals);
  if (c.main < 0)
    return false;
  // The main contact has the largest distance, so a negative one means the point is behind all the
  // planes.
  const bool inside = c.main_s < 0.0f;
  vector3d w = ground.slow_xform(hits[c.main]);

  capsule_shape capsule;
  if (!world.get_capsule(*e, capsule))
  {
    const vector3d n = ground.non_affine_inverse_xform(normals[c.main]);
    if (n.length2() > 1e-5f)
      world.apply_linear_joint(*e, 0.0f, 0.0f, n, n, w, w, 2, 0.0f, true, dt);
    return true;
  }

  vector3d nw = ground.non_affine_slow_xform(normals[c.main]);
  if (inside)
    nw = -nw;
  // Where floor and wall meet, the contact moves over to the wall and the normals blend: (0,1,0)
  // and (1,0,0) give about (0.71,0.71,0), pushing up and out at once. A wall needs a distance of
  // at least 0, so this cannot happen together with inside.
  if (nw.y > 0.99f && c.wall >= 0)
  {
    const vector3d wall_point = ground.slow_xform(hits[c.wall]);
    w.x = wall_point.x;
    w.z = wall_point.z;
    nw = nw + ground.non_affine_slow_xform(normals[c.wall]);
    nw.normalize();
  }

  const float da = dot(nw, w - capsule.a);
  const float db = dot(nw, w - capsule.b);
  const float la = (da * nw).length2();
  const float lb = (db * nw).length2();
  bool pick_a;
  // With both ends on one side of the plane the nearer is taken, or the farther when inside. With
  // the ends on opposite sides the smaller signed value wins, or the larger when inside: outside,
  // da -0.2 and db 0.5 pick a.
  if ((da >= 0.0f) == (db >= 0.0f))
    pick_a = inside ? lb < la : la < lb;
  else
    pick_a = inside ? db < da : da < db;
  const float picked_l = pick_a ? la : lb;
  const bool picked = picked_l >= 1e-5f;
  const float distance = picked ? std::sqrt(picked_l) : 0.0f;

  const float pen = distance - 0.001f;
  // The push would be under 0.001 long, or the normal has no direction; either way no response is
  // reported.
  if (std::fabs(capsule.r - pen) < 0.001f || nw.length2() < 1e-5f)
    return false;
  physical_interface* phys = e->physical_ifc();
  if (!phys)
  {
    world.apply_linear_joint(*e, 0.0f, 0.0f, nw, nw, w, w, 2, 0.0f, true, dt);
    return true;
  }

  // With r 0.5 and distance 0.3, pen is 0.299 and the push 0.201.
  vector3d push = (capsule.r - pen) * nw;
  const vector3d up = e->get_abs_po().get_y_facing();
  if (!phys->standing_on_up_facing(nw, up) && picked)
  {
    vector3d axis = capsule.b - capsule.a;
    axis.normalize();
    phys->step_off(nw, pick_a ? capsule.a : capsule.b, pick_a, axis, up, push);
  }
  // Damping, the pass limit or a stop can leave the root somewhere other than the last tentative
  // placement, hence the check that follows.
  phys->add_position_increment(push, false);
  // The increment mostly ends where its last tentative placement put the capsule.
  if (!placed_where_it_stands(*e))
    world.update_colgeom(*e, nullptr);
  phys->set_last_collision_normal(nw);
  phys->set_flag(ENTITY_COLLIDED, true);
  return true;
}

void physical_interface::bounce(const vector3d& point, const vector3d& normal, entity* hit)
{
  // Recorded before any branch, so the contact can be read back whatever the object does next.
  bounce_pos = point;
  bounce_norm = normal;
  bounce_entity = hit;
  entity& owner = *my_entity;
  // Sticking takes precedence when both STICKY and BOUNCY are set.
  if (is_flagged(STICKY))
  {
    velocity = ZEROVEC;
    angular_velocity = ZEROVEC;
    set_flag(GRAVITY, false);
    po placement = owner.get_rel_po();
    if (!is_flagged(STICKY_ORIENT))
      placement.set_position(point - sticky_offset * owner.get_abs_po().get_z_facing());
    else
    {
      placement = po();
      const vector3d rest = point + sticky_offset * normal;
      placement.set_position(rest);
      placement.set_facing(rest + normal);
    }
    owner.set_rel_po(placement);
    // Never stuck under itself or one of its own children.
    if (hit && owner.has_link_ifc() && hit != &owner && !hit->link_ifc()->is_a_parent(&owner))
    {
      // Worked out before set_parent, while both world placements are still unaffected by the
      // link. Multiplied by the parent's placement it gives back the world placement, so the
      // object does not jump.
      const po relative = owner.get_abs_po() * hit->get_abs_po().inverse();
      owner.link_ifc()->set_parent(hit);
      owner.set_rel_po(relative);
      stuck_parent_alive = hit->is_alive() ? 1 : 0;
    }
    set_flag(IS_STUCK, true);
  }
  else if (is_flagged(BOUNCY))
  {
    const float speed = velocity.length();
    const float radius = g_physics_world ? g_physics_world->get_visual_radius(owner) : 0.0f;
    // Backs the object off the surface by three quarters of its visual radius, 0.3 for a radius of
    // 0.4, or by 0.1 if no radius is known.
    const float back_off = radius > 0.0f ? 0.75f * radius : 0.1f;
    vector3d position{0.0f, 0.0f, 0.0f};
    if (speed <= 0.0f)
      position = point + back_off * normal;
    else
    {
      // d points back along the path, so the object is set down on the side it came from. For
      // velocity (3,-4,0) on normal (0,1,0), d is (-0.6,0.8,0) and the reflection gives (3,4,0);
      // the default factors turn that into (1.95,2,0).
      const vector3d d = -velocity / speed;
      position = point + back_off * d;
      const float nn = dot(normal, normal);
      // Without a normal there is nothing to reflect from: the object goes on.
      const vector3d reflected = nn > 0.0f ? (2.0f * dot(d, normal) / nn) * normal - d : -d;
      velocity = speed * reflected;
      // The factors act on world axes, not relative to the surface: off a vertical wall it is
      // slide_factor that scales the rebound.
      velocity.x *= slide_factor;
      velocity.z *= slide_factor;
      velocity.y *= bounce_factor;
    }
    po placement = owner.get_rel_po();
    placement.set_position(position);
    owner.set_rel_po(placement);
  }
  // Also reached with neither flag set, when the contact is merely recorded. The signal comes
  // last, after placement, velocity and flags have their final values.
  set_flag(HAS_BOUNCED, true);
  owner.raise_signal(32);
}
