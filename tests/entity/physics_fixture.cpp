/*
 * Answers the physics code's questions about a level with simple arithmetic on a flat floor, so
 * tests can predict results by hand. Constructing a flat_world makes it the global physics world,
 * so it has to exist before bodies are stepped. Bodies come from make_physical_entity, may get a
 * shape from give_capsule, and are then moved by world_frame, which runs gravity, advance,
 * standing and horizontal damping in that order. Per-entity maps keyed by address supply sizes and
 * radii, with fallbacks for entities that are not listed.
 */
#include "physics_fixture.h"

#include "entity/entity_id.h"
#include "geometry/collision_geometry.h"

#include <gtest/gtest.h>

namespace
{
const vector3d up{0.0f, 1.0f, 0.0f};

// An entity whose collision geometry a test may set.
class test_body : public entity
{
public:
  using entity::entity;
  using entity::set_colgeom;
};
} // namespace

float flat_world::get_visual_radius(const entity& e) const
{
  const auto found = visual_radius.find(&e);
  return found == visual_radius.end() ? 0.0f : found->second;
}

vector3d flat_world::get_last_position(const entity& e) const { return e.get_abs_position(); }

// A point at y = -100 or lower has no region, and get_elevation drops the ground to -10000 at the
// same limit, so the two answers agree about where the level ends.
region_node* flat_world::find_sector_region(const vector3d& p) const { return p.y > -100.0f ? &the_node : nullptr; }

region_node* flat_world::get_primary_region(const entity&) const { return &the_node; }

float flat_world::get_elevation(const vector3d& p, vector3d& normal, region_node*, entity** stood_on)
{
  normal = up;
  if (stood_on)
    *stood_on = ground_entity;
  return p.y > -100.0f ? ground : -10000.0f;
}

vector3d flat_world::get_elevation_adv(const vector3d& p, vector3d& normal, region_node*, entity** stood_on)
{
  normal = up;
  if (stood_on)
    *stood_on = ground_entity;
  return {p.x, ground, p.z};
}

bool flat_world::in_world(const vector3d& centre, float radius, const vector3d&, vector3d& normal, vector3d& point)
{
  // Counted before any early return, so tests see every query. A true result means the sphere is
  // clear; the normal and point are written only on false.
  ++sphere_tests;
  if (boxed_in)
  {
    normal = vector3d(1.0f, 0.0f, 0.0f);
    // The contact lies half a radius from the centre on the -x side, so the sphere always overlaps
    // the wall by the other half.
    point = centre - vector3d(0.5f * radius, 0.0f, 0.0f);
    return false;
  }
  // The small tolerance keeps a sphere resting on the ground clear despite rounding: radius 0.5 at
  // y = 0.5 passes, while y = 0.4 reports a contact.
  if (centre.y - radius >= ground - 1e-4f)
    return true;
  normal = up;
  point = vector3d(centre.x, ground, centre.z);
  return false;
}

bool flat_world::find_intersection(const vector3d& from, const vector3d& to, region_node*, unsigned int mask,
                                   segment_hit& hit)
{
  ++casts;
  if (boxed_in)
  {
    hit.point = to;
    hit.normal = vector3d(1.0f, 0.0f, 0.0f);
    hit.hit_entity = nullptr;
    return true;
  }
  // A segment that stays on one side, or lies in the ground plane, is neither down nor rising.
  // That also keeps the division below from having a zero divisor.
  const bool down = from.y >= ground && to.y < ground;
  const bool rising = from.y < ground && to.y >= ground;
  if (!(mask & 1) || !(down || rising))
    return false;
  // From y = 3 to y = -1 this gives 3 / 4, three quarters of the way along. The height is then set
  // to the ground exactly, to drop rounding error.
  const float t = (from.y - ground) / (from.y - to.y);
  hit.point = from + t * (to - from);
  hit.point.y = ground;
  hit.normal = down ? up : -up;
  hit.hit_entity = (mask & 4) ? ground_entity : nullptr;
  return true;
}

bool flat_world::get_capsule(const entity& e, capsule_shape& out) const
{
  const auto size = capsules.find(&e);
  if (size == capsules.end())
    return false;
  // A placement recorded by update_colgeom wins over the entity's own position until it is erased
  // with a null placement. With r = 0.5, length = 1 and origin height 0, the sphere centres sit at
  // 0.5 and 1.5.
  const auto placed = placed_at.find(&e);
  const vector3d origin = placed == placed_at.end() ? e.get_abs_position() : placed->second;
  out.r = size->second.r;
  out.a = origin + vector3d(0.0f, out.r, 0.0f);
  out.b = out.a + vector3d(0.0f, size->second.length, 0.0f);
  return true;
}

void flat_world::update_colgeom(entity& e, const po* placement)
{
  if (placement)
    placed_at[&e] = placement->get_position();
  else
    placed_at.erase(&e);
}

float flat_world::get_core_radius(const entity& e) const
{
  const auto found = core_radius.find(&e);
  return found == core_radius.end() ? 0.5f : found->second;
}

float flat_world::distance_between_cores(const entity& a, const entity& b) const
{
  return (a.get_abs_position() - b.get_abs_position()).length();
}

std::unique_ptr<entity> make_physical_entity(const vector3d& position)
{
  auto e = std::make_unique<test_body>(ANONYMOUS, EFLAG_VISIBLE | EFLAG_COLLISIONS_ACTIVE);
  po placement;
  placement.set_position(position);
  e->set_rel_po(placement);
  physical_interface* phys = e->create_physical_ifc();
  phys->set_flag(physical_interface::ENABLED | physical_interface::GRAVITY | physical_interface::FROM_ENTITY_FILE,
                 true);
  phys->set_mass(1.0f);
  e->set_stationary(false);
  return e;
}

void give_capsule(flat_world& world, entity& e, float r, float length)
{
  auto* body = dynamic_cast<test_body*>(&e);
  // Fails for an entity that make_physical_entity did not build, since test_body is what exposes
  // set_colgeom. The assertion returns from this helper only; the calling test runs on.
  ASSERT_NE(body, nullptr);
  body->set_colgeom(new collision_capsule(body));
  body->set_terrain_collisions_active(true);
  world.capsules[&e] = {r, length};
}

void world_frame(flat_world& world, const std::vector<entity*>& entities, float dt)
{
  world.frame_time = dt;
  for (entity* e : entities)
  {
    physical_interface* phys = e->physical_ifc();
    if (!phys || !phys->is_enabled() || !phys->is_flagged(physical_interface::GRAVITY) || e->is_stationary())
      continue;
    if (!phys->is_effectively_standing() && !phys->is_flagged(physical_interface::SKIP_GRAVITY))
    {
      const float weight = -g_gravity * phys->get_mass() * phys->get_gravity_multiplier() * dt * e->get_time_dilation();
      phys->apply_force_increment({0.0f, weight, 0.0f}, physical_interface::CONTINUOUS_FORCE, IGNORE_LOC, 0);
    }
    // Skipping gravity lasts one frame, and the flag is cleared only for bodies that got past the
    // check above.
    phys->set_flag(physical_interface::SKIP_GRAVITY, false);
  }
  for (entity* e : entities)
  {
    e->frame_advance(dt);
    if (e->physical_ifc())
      e->physical_ifc()->update_unused_velocity(dt);
  }
  for (entity* e : entities)
  {
    capsule_shape capsule;
    physical_interface* phys = e->physical_ifc();
    if (!phys || !world.get_capsule(*e, capsule))
      continue;
    // Dropping the recorded placement makes the capsule follow the entity's position after the
    // advance, which the standing check needs.
    world.update_colgeom(*e, nullptr);
    if (phys->is_enabled() && !phys->is_flagged(physical_interface::SUSPENDED))
      phys->manage_standing(false);
  }
  for (entity* e : entities)
  {
    physical_interface* phys = e->physical_ifc();
    if (!phys || phys->is_flagged(physical_interface::KEEP_HORIZONTAL_VELOCITY))
      continue;
    vector3d v = phys->get_velocity();
    v.x = 0.0f;
    v.z = 0.0f;
    phys->set_velocity(v);
  }
}
