// Where a character's eyes and chest are, where a shot lands, how to jump onto a point and
// where to look after a hit.
#include "ai/ai_interface.h"

#include "core/random.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "items/gun.h"
#include "geometry/collision_geometry.h"
#include "world/intersection_queries.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <cmath>

namespace
{
constexpr float query_pi = 3.14159265f;
constexpr float combat_reach = 1000.0f;
constexpr unsigned int combat_cast = QUERY_TERRAIN | QUERY_BEAMABLE | QUERY_CAPSULES | QUERY_SKIP_UNTARGETABLE;
// Heights within this of the character's count as level ground for a jump.
constexpr float level_jump_height = 2.0f;
constexpr float ledge_probe_depth = 5.0f;
const vector3d query_up{0.0f, 1.0f, 0.0f};

float signed_query_draw() { return 2.0f * tarnok::random() - 1.0f; }

region_node* query_sector_region(const vector3d& p)
{
  const terrain* t = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
  return t ? t->find_sector_node(p) : nullptr;
}

bool query_terrain_hit(const vector3d& a, const vector3d& b, region_node* start, vector3d& hit, vector3d& normal)
{
  return find_intersection(a, b, start, QUERY_TERRAIN, &hit, &normal, nullptr, nullptr);
}

// The first carried brain weapon, or null.
item* first_brain_weapon(const entity& e)
{
  for (int i = 0; i < e.get_num_items(); ++i)
    if (item* it = e.get_item(static_cast<unsigned int>(i)); it && it->is_brain_weapon())
      return it;
  return nullptr;
}

float query_xz_distance(const vector3d& a, const vector3d& b) { return (b - a).xz_length(); }
} // namespace

// Casts from the gun's fire position, or from the character's own position without a gun, through
// the aim point and up to combat_reach. On false, hit_pos and hit_normal keep their old values,
// while hit_entity has already been cleared.
bool ai_interface::compute_combat_target(const vector3d& aim, entity** hit_entity, vector3d* hit_pos,
                                         vector3d* hit_normal, item* weapon, float accuracy)
{
  if (hit_entity)
    *hit_entity = nullptr;
  if (!my_entity)
    return false;
  vector3d origin = my_entity->get_abs_position();
  region_node* region = my_entity->get_primary_region();
  if (!weapon)
    weapon = first_brain_weapon(*my_entity);
  // The start region has to match the moved origin, so it is looked up again; a muzzle outside
  // every sector gives no target.
  if (weapon && weapon->is_a_gun())
  {
    origin = static_cast<const gun*>(weapon)->calculate_fire_pos();
    region = query_sector_region(origin);
    if (!region)
      return false;
  }
  vector3d dir = normalized(aim - origin);
  if (accuracy < 1.0f)
  {
    // Scales the error by the missing accuracy: 0.5 gives pi / 24, or 7.5 degrees, and 0 gives 15.
    // Each of the two turns makes its own draw, so the errors about the two axes are independent.
    const float spread = query_pi / 12.0f * (1.0f - accuracy);
    po turn;
    turn.set_rot(my_entity->get_abs_po().get_x_facing(), spread * signed_query_draw());
    dir = turn.non_affine_slow_xform(dir);
    turn.set_rotate_y(spread * signed_query_draw());
    dir = turn.non_affine_slow_xform(dir);
  }
  // The ray can start inside the character's own body, so its collisions are off for the cast. The
  // earlier state is put back before the result is tested, so the failing return restores it too.
  const bool collisions = my_entity->are_collisions_active();
  my_entity->set_collisions_active(false, false);
  vector3d hit;
  vector3d normal;
  entity* struck = nullptr;
  const bool found =
      find_intersection(origin, origin + dir * combat_reach, region, combat_cast, &hit, &normal, nullptr, &struck);
  my_entity->set_collisions_active(collisions, false);
  if (!found)
    return false;
  if (hit_pos)
    *hit_pos = hit;
  if (hit_normal)
    *hit_normal = normalized(normal);
  if (hit_entity)
    *hit_entity = struck;
  return true;
}

// Aims for a flight time of t = L / xz_speed. On level ground half of g * t brings the jump back
// to its starting height at t: with g = 10, 10 units at speed 5 take 2 seconds and need vy = 10. A
// target 3 higher adds 3 / 2, giving 11.5. The zero vector means there is no character or no
// positive speed.
vector3d ai_interface::calculate_jump_vector_xzvel(const vector3d& target, float xz_speed) const
{
  if (!my_entity || !(xz_speed > 0.0f))
    return {0.0f, 0.0f, 0.0f};
  const vector3d d = target - my_entity->get_abs_position();
  vector3d h{d.x, 0.0f, d.z};
  const float L = h.length();
  // A target straight above or below leaves h at zero instead of dividing by zero.
  if (L > 0.0f)
    h = h / L;
  const float t = L / xz_speed;
  const physical_interface* phys = my_entity->physical_ifc();
  const float g = g_gravity * (phys ? phys->get_gravity_multiplier() : 1.0f);
  float vy = 0.5f * g * t;
  if (d.y < -level_jump_height)
    vy = 0.75f * 0.5f * g;
  else if (d.y > level_jump_height)
    // Straight above there is no flight time: the least launch whose top reaches the height.
    vy = t > 0.0f ? d.y / t + 0.5f * g * t : std::sqrt(2.0f * g * d.y);
  return h * xz_speed + query_up * vy;
}

// Fits y = y0 + b * s + a * s * s through the three points, s being the ground distance from the
// start. Heights 0, 3 and 3 at s = 0, 1 and 3 give a = -1, the top at s = 2 and b = 4. The heading
// comes from the middle point alone. A zero vector means no such curve exists, and time is then
// left unwritten.
vector3d three_point_parabola_maker(const vector3d& start, vector3d middle, const vector3d& end, float* time)
{
  const float d1 = query_xz_distance(start, middle);
  const float d2 = query_xz_distance(start, end);
  if (d1 == 0.0f)
    return {0.0f, 0.0f, 0.0f};
  // Zero when the end is right above or below the start, or as far from it as the middle; neither
  // fixes a curve.
  const float D = d2 * d2 - d1 * d2;
  if (D == 0.0f)
    return {0.0f, 0.0f, 0.0f};
  const float y0 = start.y, y1 = middle.y, y2 = end.y;
  const float a = ((d2 / d1) * (y0 - y1) + (y2 - y0)) / D;
  // Zero when the three points lie on one straight line, which has no top.
  const float den = 2.0f * (d1 * (y2 - y0) - d2 * (y1 - y0));
  if (den == 0.0f)
    return {0.0f, 0.0f, 0.0f};
  const float s_top = ((y2 - y0) * d1 * d1 - (y1 - y0) * d2 * d2) / den;
  if (time)
    *time = 23.0f * (-2.0f * a / g_gravity);
  const float b = -2.0f * a * s_top;
  const float sn = b / std::sqrt(1.0f + b * b);
  const vector3d dir = vector3d{middle.x - start.x, 0.0f, middle.z - start.z} / d1;
  return vector3d{dir.x, b, dir.z} * (5.0f * sn);
}

// Finds the ledge between the two heights: a cast down at the higher point gives its ground, then
// a level cast from the lower point's column gives the ledge's face. The curve has to clear a
// point set off from that face, and the same point serves for jumping up and down.
vector3d ai_interface::calculate_jump_vector(const vector3d& target, float* time) const
{
  if (!my_entity)
    return {0.0f, 0.0f, 0.0f};
  const vector3d me = my_entity->get_abs_position();
  const bool up = target.y >= me.y;
  const vector3d& high = up ? target : me;
  const vector3d& low = up ? me : target;
  region_node* region = query_sector_region(high);
  if (!region)
    return {0.0f, 0.0f, 0.0f};
  vector3d hit;
  vector3d normal;
  if (!query_terrain_hit(high, high - query_up * ledge_probe_depth, region, hit, normal))
    return {0.0f, 0.0f, 0.0f};
  // Goes slightly beneath the surface, so that the level cast strikes the ledge's side instead of
  // skimming along its top.
  const vector3d ground = hit - normal * 0.05f;
  const vector3d level_low{low.x, ground.y, low.z};
  if (!query_terrain_hit(level_low, ground, region, hit, normal))
    return {0.0f, 0.0f, 0.0f};
  const vector3d back = normalized(level_low - hit);
  // Stands 1.5 radii out from the face and 1.5 radii above the hit, room for the body to pass the
  // edge.
  const vector3d middle = hit + (back + query_up) * (1.5f * my_entity->get_radius());
  return three_point_parabola_maker(me, middle, target, time);
}

vector3d ai_interface::calculate_investigate_pos(const damage_info& info) const
{
  const entity* attacker = info.get_attacker();
  const bool seen = attacker && attacker != my_entity && eyes.check_ent(attacker, 5.0f);
  if (seen)
    return attacker->get_abs_position();
  const entity* weapon = info.get_weapon();
  if (!weapon || weapon->is_a_melee_item() || !my_entity)
    return info.point;
  line_info line;
  line.start = my_entity->get_abs_position();
  // Follows the hit backwards along its direction. For a hit at x = 0 moving towards +x, the line
  // runs to x = -10; if nothing blocks it, the place to look is x = -8. If something does, the
  // answer lies 2 units off the struck surface, on the character's side.
  line.end = info.point - info.direction * 10.0f;
  if (line.check_collision(QUERY_SKIP_CAPSULES | QUERY_TERRAIN | QUERY_ENTITY_COLLISION, false))
    return line.hit_point + line.hit_normal * 2.0f;
  return info.point - info.direction * 8.0f;
}
