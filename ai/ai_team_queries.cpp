// Which other characters of given teams are near, seen or marked.
#include "ai/ai_interface.h"

#include "ai/brain_sides.h"
#include "entity/entity.h"
#include "world/intersection_queries.h"

#include <limits>

namespace
{
// Together with the value below, a start that any ordinary squared distance beats, so the first
// candidate passes.
constexpr float farthest_none = -std::numeric_limits<float>::max();
constexpr float nearest_none = std::numeric_limits<float>::max();
// Extra range of the eyes for the seen-by-eyes team tests.
constexpr float team_far_sight = 10000.0f;
constexpr float team_count_sight = 1000.0f;

// An active brain with a visible entity whose team word meets the mask's side bits.
bool on_searched_team(const ai_interface& b, unsigned mask)
{
  const entity* e = b.get_my_entity();
  return b.get_flag(ai_interface::flag_active) && e && e->is_visible() && (b.team & (mask & ~0xFFu)) != 0;
}

float team_distance2(const entity* a, const entity* b) { return (a->get_abs_position() - b->get_abs_position()).length2(); }

// The nearest and farthest rules: a candidate must beat the best seen so far, which it
// then becomes.
struct extreme_rule
{
  unsigned flags;
  float best_near = nearest_none;
  float best_far = farthest_none;

  // Callers keep the last candidate that passes. With bit 0x1, squared distances of 9, 16 and 4
  // pass, fail and pass, which leaves the nearest; bit 0x2 does the same for the farthest. With
  // neither bit every candidate passes.
  bool passes(float d2)
  {
    if ((flags & 0x1) && !(d2 < best_near))
      return false;
    if (flags & 0x1)
      best_near = d2;
    if ((flags & 0x2) && !(d2 > best_far))
      return false;
    if (flags & 0x2)
      best_far = d2;
    return true;
  }
};

// The marker line-test bits and the cast bits they ask for.
unsigned marker_cast_flags(unsigned flags)
{
  // These bits differ from those of the team searches: 0x4 asks for a terrain cast here, but for a
  // test by the eyes there.
  unsigned cast = 0;
  if (flags & 0x4)
    cast |= QUERY_TERRAIN;
  if (flags & 0x8)
    cast |= QUERY_BLOCKS_SIGHT;
  if (flags & 0x10)
    cast |= QUERY_ENTITY_COLLISION;
  if (flags & 0x20)
    cast |= QUERY_BEAMABLE;
  return cast;
}
} // namespace

ai_interface* ai_interface::find_ai_by_team(unsigned team_mask, unsigned flags, float radius) const
{
  if (!my_entity)
    return nullptr;
  extreme_rule rule{flags};
  ai_interface* result = nullptr;
  brain_sides::for_brains_on(team_mask, [&](ai_interface* b) {
    if (!on_searched_team(*b, team_mask))
      return;
    const float d2 = team_distance2(my_entity, b->my_entity);
    // The radius is tested first, so a brain out of range cannot become the best distance to beat.
    bool ok = d2 <= radius * radius && rule.passes(d2);
    // The extra range is passed as the target's radius, which widens the near range too. With bit
    // 0x8 anything closer than min_dist + 10000 passes regardless of direction, so for ordinary
    // eyes the line of sight is what decides.
    if (ok && (flags & 0xc))
      ok = eyes.check_ent(b->my_entity, (flags & 0x8) ? team_far_sight : 0.0f);
    if (ok)
      result = b;
  });
  return result;
}

int ai_interface::find_ais_by_team(std::vector<ai_interface*>* out, unsigned team_mask, unsigned flags,
                                   float radius) const
{
  if (!out)
    return 0;
  // Emptied before the entity is checked, so a caller never reads results of an earlier search.
  out->clear();
  if (!my_entity)
    return 0;
  brain_sides::for_brains_on(team_mask, [&](ai_interface* b) {
    // The nearest and farthest bits have no effect here; the list keeps the order in which the
    // brains are visited.
    if (b != this && on_searched_team(*b, team_mask) && team_distance2(my_entity, b->my_entity) <= radius * radius &&
        (!(flags & 0xc) || eyes.check_ent(b->my_entity, (flags & 0x8) ? team_far_sight : 0.0f)))
      out->push_back(b);
  });
  return static_cast<int>(out->size());
}

int ai_interface::find_num_ais_within_radius(unsigned team_mask, float radius) const
{
  if (!my_entity)
    return 0;
  int count = 0;
  brain_sides::for_brains_on(team_mask, [&](const ai_interface* b) {
    // The large sight radius again lifts the arc tests for brains closer than min_dist + 1000,
    // leaving the line of sight.
    if (on_searched_team(*b, team_mask) && team_distance2(my_entity, b->my_entity) <= radius * radius &&
        eyes.check_ent(b->my_entity, team_count_sight))
      ++count;
  });
  return count;
}

entity* ai_interface::find_marker(vector3d point, const std::vector<entity*>& markers, unsigned flags, int* index)
{
  // Stays -1 when no marker qualifies. Otherwise it counts null entries as well, so it can be used
  // directly on the caller's list.
  if (index)
    *index = -1;
  extreme_rule rule{flags};
  const unsigned cast = marker_cast_flags(flags);
  entity* result = nullptr;
  for (std::size_t i = 0; i < markers.size(); ++i)
  {
    entity* m = markers[i];
    if (!m)
      continue;
    const vector3d at = m->get_abs_position();
    bool ok = !(flags & 0x3) || rule.passes((at - point).length2());
    if (ok && cast)
    {
      const bool collisions = m->are_collisions_active();
      // The ray starts at the marker, whose own body must not stop it; its former collision state
      // is put back right after the cast.
      m->set_collisions_active(false, false);
      vector3d hit;
      vector3d normal;
      // One cast carries all the requested kinds, so a hit of any of them rules the marker out.
      ok = !find_intersection(at, point, m->get_primary_region(), cast, &hit, &normal, nullptr, nullptr);
      m->set_collisions_active(collisions, false);
    }
    if (ok)
    {
      result = m;
      if (index)
        *index = static_cast<int>(i);
    }
  }
  return result;
}
