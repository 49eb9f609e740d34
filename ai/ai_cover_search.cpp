// Where a character takes cover from a threat or lies in ambush.
#include "ai/ai_cover.h"
#include "ai/ai_interface.h"

#include "core/path_graph.h"
#include "core/random.h"
#include "entity/entity.h"
#include "entity/entity_collision_tests.h"
#include "geometry/collision_geometry.h"
#include "world/intersection_queries.h"
#include "geometry/region.h"

#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
// Sight-blocking entities only; without the fast bit a mesh face counts from either side, so
// a cast from inside a cover entity finds its far side.
constexpr unsigned int cover_cast = QUERY_BLOCKS_SIGHT;
constexpr unsigned int cover_node_cast = QUERY_TERRAIN | QUERY_BLOCKS_SIGHT;
constexpr float cover_cast_length = 100.0f;
constexpr float cover_room = 0.1f;
constexpr float lowest_score = -std::numeric_limits<float>::max();

int cover_key_sign(float a, float b) { return a > b ? 1 : a < b ? -1 : 0; }

// The candidate at c: preferred on the character's side of the threat and near it.
cover_pair scored_cover(const vector3d& c, const vector3d& me, const vector3d& threat, const vector3d& cover_dir)
{
  const float d2 = (c - me).length2();
  const float score = d2 > 0.0f ? dot(normalized(c - threat), cover_dir) / d2 : lowest_score;
  return {c, d2, score};
}

// The outward normal of a capsule at a point of its surface. The world's segment test gives
// the direction back to the segment's start, which for a cast from inside the capsule points
// into it, and the cover point would land on the threat's side.
vector3d capsule_surface_normal(const collision_capsule& c, const vector3d& p)
{
  const vector3d core = c.get_world_end() - c.get_world_base();
  const float len2 = core.length2();
  float t = len2 > 0.0f ? dot(p - c.get_world_base(), core) / len2 : 0.0f;
  t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
  return normalized(p - (c.get_world_base() + core * t));
}

// Where the cast from a cover entity's centre, away from the threat, comes out: one unit off
// the far surface of the entity or of a sight-blocker behind it. A capsule's centre is the
// middle of its core, as a capsule entity stands on its base. False when the cast hits
// nothing or the point has no room in the world.
bool cover_behind(const entity& e, const vector3d& threat, vector3d& out)
{
  const collision_capsule* cap = capsule_of(&e);
  const vector3d from = cap ? (cap->get_world_base() + cap->get_world_end()) * 0.5f : e.get_abs_position();
  const vector3d dir = normalized(from - threat);
  vector3d hit;
  vector3d normal;
  entity* hit_entity = nullptr;
  if (!find_intersection(from, from + dir * cover_cast_length, e.get_primary_region(), cover_cast, &hit, &normal,
                         nullptr, &hit_entity))
    return false;
  if (hit_entity == &e && cap)
    normal = capsule_surface_normal(*cap, hit);
  out = hit + normal;
  vector3d contact;
  return in_world(out, cover_room, vector3d{0.0f, 0.0f, 0.0f}, e.get_primary_region(), contact, false);
}

bool can_give_cover(const entity* e, const entity* me)
{
  return e && e != me && e->is_visible() && e->get_ext_flag(EXFLAG_COVER) && !e->get_ext_flag(EXFLAG_AI_SEE_THRU);
}

bool cover_segment_hits(const vector3d& a, const vector3d& b, region_node* start, unsigned int flags)
{
  vector3d hit;
  vector3d normal;
  return find_intersection(a, b, start, flags, &hit, &normal, nullptr, nullptr);
}

void sort_cover_candidates(std::vector<cover_pair>& list, int criteria)
{
  cover_pair::compare_criteria = criteria;
  if (list.size() >= 2)
    std::qsort(list.data(), list.size(), sizeof(cover_pair), cover_pair::compare);
}

// One of the first `best` candidates, drawn at random.
const vector3d& pick_cover_among_best(const std::vector<cover_pair>& list, int best)
{
  const int n = static_cast<int>(list.size());
  return list[static_cast<std::size_t>(tarnok::rand() % (n < best ? n : best))].point;
}
} // namespace

int cover_pair::compare(const void* a, const void* b)
{
  const auto& x = *static_cast<const cover_pair*>(a);
  const auto& y = *static_cast<const cover_pair*>(b);
  switch (compare_criteria)
  {
  case 0:
    return cover_key_sign(y.dist2, x.dist2);
  case 1:
    return cover_key_sign(x.dist2, y.dist2);
  case 2:
    return cover_key_sign(y.score, x.score);
  case 3:
    return cover_key_sign(x.score, y.score);
  default:
    return 0;
  }
}

bool ai_interface::find_cover_pt(const vector3d& threat, vector3d& out) const
{
  const entity* me = my_entity;
  if (!me)
    return false;
  const vector3d my_pos = me->get_abs_position();
  const vector3d cover_dir = normalized(my_pos - threat);
  std::vector<cover_pair> candidates;
  if (region_node* r = me->get_primary_region())
    for (const entity* e : (*r->get_data())->get_entities())
    {
      vector3d c;
      if (can_give_cover(e, me) && cover_behind(*e, threat, c))
        candidates.push_back(scored_cover(c, my_pos, threat, cover_dir));
    }
  const path_graph* g = get_current_path_graph();
  if (candidates.empty() && g)
    for (const auto& n : g->get_nodes())
    {
      vector3d contact;
      if (n->region && cover_segment_hits(n->position, threat, n->region, cover_node_cast) &&
          in_world(n->position, cover_room, vector3d{0.0f, 0.0f, 0.0f}, n->region, contact, false))
        candidates.push_back(scored_cover(n->position, my_pos, threat, cover_dir));
    }
  if (candidates.empty())
    return false;
  sort_cover_candidates(candidates, 2);
  out = pick_cover_among_best(candidates, 4);
  return true;
}

bool ai_interface::find_ambush_pt(unsigned flags, const vector3d& target, vector3d& out, float min_dist,
                                  float max_dist) const
{
  const path_graph* g = get_current_path_graph();
  if (!g || !my_entity)
    return false;
  const vector3d my_pos = my_entity->get_abs_position();
  const vector3d ref = (flags & 0x40) ? target : my_pos;
  const bool near_first = (flags & 0x9) != 0;
  const bool vertical = (flags & 0x2) != 0;
  const bool weigh_mine = (flags & 0xc0) != 0 && !vertical;
  std::vector<cover_pair> candidates;
  for (const auto& n : g->get_nodes())
  {
    if (!n->region || cover_segment_hits(n->position, ref, n->region, QUERY_TERRAIN) ||
        cover_segment_hits(n->position, ref, n->region, QUERY_BLOCKS_SIGHT))
      continue;
    const float dy = n->position.y - ref.y;
    const float d2 = vertical ? dy * dy : (n->position - ref).length2();
    const bool in_range = !((min_dist >= 0.0f && d2 <= min_dist * min_dist) ||
                            (max_dist >= 0.0f && d2 >= max_dist * max_dist));
    float key = d2;
    if (weigh_mine)
    {
      float m2 = (n->position - my_pos).length2();
      if (m2 < 0.001f)
        m2 = 0.001f;
      key = near_first ? d2 * m2 : d2 / m2;
    }
    if (in_range)
      candidates.push_back({n->position, key, 0.0f});
  }
  if (candidates.empty())
    return false;
  sort_cover_candidates(candidates, near_first ? 1 : 0);
  cover_pair::compare_criteria = 1;
  out = pick_cover_among_best(candidates, 3);
  return true;
}
