/*
 * Answers what a segment or sphere touches in the level. The terrain is tested first, and its
 * contact shortens the segment or shrinks the sphere, so an entity found afterwards is the nearer
 * one. The entity search starts in one region and moves on through open portals when that region
 * gives no hit. Stamps on regions and entities, compared with global visit keys, stop repeated
 * work, so a new query has to advance the keys before searching. line_info wraps the segment
 * query, classifies the hit and keeps it in the entity's frame.
 */
#include "world/intersection_queries.h"

#include "core/developer_options.h"
#include "entity/entity.h"
#include "entity/entity_collision_tests.h"
#include "geometry/collision_geometry.h"
#include "geometry/cg_mesh.h"
#include "geometry/collision_tests.h"
#include "geometry/portal.h"
#include "geometry/region.h"
#include "geometry/terrain.h"
#include "world/world_state.h"
#include "entity/world_hooks.h"

#include <cmath>

namespace
{
// The square of 10,000. It is also a ceiling: a camera farther away than that still yields this
// value.
constexpr float no_camera_dist_sq = 100000000.0f;

const terrain* the_terrain()
{
  return g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
}

region_node* sector_region(const vector3d& p)
{
  const terrain* t = the_terrain();
  return t ? t->find_sector_node(p) : nullptr;
}

// Any one accepting bit takes the entity; the skip bits then take it out again.
bool accepted(const entity* o, unsigned int flags)
{
  // Flags without an accepting bit take nothing. To block sight an entity needs collision
  // geometry, no AI interface and no see-through mark.
  const bool taken = ((flags & QUERY_ENTITY_COLLISION) && o->has_entity_collision()) ||
                     ((flags & QUERY_BEAMABLE) && o->get_ext_flag(EXFLAG_BEAMABLE)) ||
                     ((flags & QUERY_SCANNABLE) && o->get_ext_flag(EXFLAG_SCANNABLE)) ||
                     ((flags & QUERY_CAMERA_COLLISION) && o->has_camera_collision()) ||
                     ((flags & QUERY_BLOCKS_SIGHT) && o->get_colgeom() && !o->has_ai_ifc() &&
                      !o->get_ext_flag(EXFLAG_AI_SEE_THRU)) ||
                     ((flags & QUERY_CAPSULES) && capsule_of(o));
  if (!taken)
    return false;
  // Skips win over accepts: with both QUERY_CAPSULES and QUERY_SKIP_CAPSULES set, a capsule is
  // taken above and dropped here.
  if ((flags & QUERY_SKIP_CAPSULES) && capsule_of(o))
    return false;
  if ((flags & QUERY_SKIP_INVISIBLE) && !o->is_visible())
    return false;
  return !((flags & QUERY_SKIP_UNTARGETABLE) && !o->allow_targeting());
}

const std::vector<entity*>& candidates(const region* r, unsigned int flags)
{
  // One list is searched, not both. With the camera bit set, an entity wanted for another bit is
  // found only if it is in the camera list too.
  return (flags & QUERY_CAMERA_COLLISION) ? r->get_cam_coll_ents() : r->get_possible_collide_entities();
}

// Stamps the entity for this query; false when it was stamped already or cannot collide.
bool first_visit(entity* o)
{
  if (o->visit_stamp == entity::visit_key || !o->are_collisions_active())
    return false;
  o->visit_stamp = entity::visit_key;
  return true;
}

bool portal_open_to(const portal* p, region_node* dest)
{
  region* r = region_of(dest);
  // Requiring an unvisited region keeps the recursion from circling through portals, as a search
  // marks its region on entry.
  return p && p->is_active() && r && !r->already_visited();
}

bool segment_through_portal(const portal* p, const vector3d& a, const vector3d& b)
{
  // The portal's bounding sphere is compared with the segment first, which spares the test of its
  // faces for distant portals.
  const float r = p->get_radius();
  if (dist_point_segment_sq(a, b, p->get_center()) > r * r)
    return false;
  for (int i = 0; i < p->get_max_faces(0.0f); ++i)
  {
    vector3d crossing;
    if (collide_polygon_segment(static_cast<unsigned int>(i), p, a, b, crossing))
      return true;
  }
  return false;
}

// Raising the keys makes all earlier stamps stale at once, with no need to clear them. The entity
// searches do not do this themselves, so whoever calls one directly continues with the stamps of
// the query before.
void new_query()
{
  ++region::visit_key;
  ++entity::visit_key;
}

// find_intersection against the terrain t (null when there is none).
bool segment_first_hit(const terrain* t, const vector3d& a, const vector3d& b, region_node* region, unsigned int flags,
                       vector3d* hit, vector3d* normal, region_node** hit_region, entity** hit_entity)
{
  bool found = false;
  if ((flags & QUERY_TERRAIN) && t)
    found = t->find_intersection(a, b, *hit, *normal);
  if (region && (flags & QUERY_ANY_ENTITY))
  {
    // A copy, because the search takes its end point by reference while writing to *hit. Ending at
    // the terrain contact leaves out entities behind the ground.
    const vector3d end = found ? *hit : b;
    new_query();
    // The search runs whether or not the terrain was hit. An entity hit overwrites the terrain's
    // point and normal.
    found |= find_intersection_with_entities(a, end, region, flags & 0xffff, hit, normal, hit_region, hit_entity);
  }
  return found;
}
} // namespace

bool find_intersection(const vector3d& a, const vector3d& b, region_node* region, unsigned int flags, vector3d* hit,
                       vector3d* normal, region_node** hit_region, entity** hit_entity)
{
  return segment_first_hit(the_terrain(), a, b, region, flags, hit, normal, hit_region, hit_entity);
}

bool find_first_hit(const vector3d& from, const vector3d& to, unsigned int flags, vector3d& hit, vector3d& normal)
{
  const terrain* t = the_terrain();
  region_node* start = t ? t->find_sector_node(from) : nullptr;
  if (!start)
    return false;
  // Results go to locals first, so the caller's hit and normal stay untouched on a miss.
  vector3d point = to, n{0.0f, 0.0f, 1.0f};
  if (!segment_first_hit(t, from, to, start, flags | QUERY_FAST, &point, &n, nullptr, nullptr))
    return false;
  hit = point;
  normal = n;
  return true;
}

bool find_intersection_with_entities(const vector3d& a, const vector3d& b, region_node* region_n, unsigned int flags,
                                     vector3d* hit, vector3d* normal, region_node** hit_region, entity** hit_entity)
{
  region* r = region_of(region_n);
  if (!r)
    return false;
  // Marked before the length test, so even a segment too short to search leaves its region
  // visited.
  r->visit();
  // Segments of about 0.001 or shorter hit no entity.
  if ((b - a).length2() <= 1e-6f)
    return false;
  // The end of the part still worth testing. It moves to each hit found, so the last hit recorded
  // is the nearest.
  vector3d e = b;
  bool found = false;
  const std::vector<entity*>& list = candidates(r, flags);
  // In the collision pass a grid names the candidates near the segment; skipped ones are too
  // far to be hit and are stamped in no other way that matters: in another region they are
  // as far from the same segment. Capsules, which the query skips, it leaves out too.
  const std::vector<int>* near = nullptr;
  if ((flags & QUERY_SKIP_CAPSULES) && !(flags & (QUERY_CAMERA_COLLISION | QUERY_FOLLOW_FRAME_DELTA)) && g_world_ptr)
    near = g_world_ptr->internals().collide_candidates_near_segment(*r, a, b, collide_grid::capsule);
  // The grid gives indices into the candidate list. When it gives none, the whole list is walked
  // in order.
  const std::size_t count = near ? near->size() : list.size();
  for (std::size_t k = 0; k < count; ++k)
  {
    entity* o = list[near ? static_cast<std::size_t>((*near)[k]) : k];
    // The stamp comes before the flag test, so an entity listed in several regions is weighed once
    // per query, accepted or not. The null test has to come first.
    if (!o || !first_visit(o) || !accepted(o, flags))
      continue;
    // Only the start is carried along by the entity's last frame of motion; the end stays where it
    // is.
    const vector3d s = (flags & QUERY_FOLLOW_FRAME_DELTA) && o->is_frame_delta_valid()
                           ? o->get_frame_delta().slow_xform(a)
                           : a;
    if (!collide_segment_entity(s, e, o, hit, normal, 0.0f, !(flags & QUERY_FAST)))
      continue;
    found = true;
    if (hit_region)
      *hit_region = region_n;
    if (hit_entity)
      *hit_entity = o;
    // Nothing can lie nearer than a hit at the very start.
    if (dot(e - s, *hit - s) <= 0.01f)
      break;
    // On a segment from 0 to 10 with a hit at 6, the remaining entities are tested from 0 to 6.
    e = *hit;
  }
  // A hit in this region settles the query, and regions behind the portals are not searched.
  if (found)
    return true;
  // The first open portal the segment crosses decides the answer, hit or miss; the edges after it
  // are not tried. Nothing was hit by now, so e still equals b.
  for (auto& edge : region_n->get_edges())
  {
    const portal* p = *edge.get_data();
    if (portal_open_to(p, edge.get_dest()) && segment_through_portal(p, a, e))
      return find_intersection_with_entities(a, b, edge.get_dest(), flags, hit, normal, hit_region, hit_entity);
  }
  return false;
}

bool find_sphere_intersection(const vector3d& centre, float radius, region_node* region, unsigned int flags,
                              vector3d* hit, vector3d* normal, region_node** hit_region, entity** hit_entity)
{
  bool found = false;
  const terrain* t = the_terrain();
  // in_world reports free space, so its answer is negated to mean contact.
  if ((flags & QUERY_TERRAIN) && t)
    found = !t->in_world(centre, radius, ZEROVEC, *normal, *hit);
  if (region && (flags & QUERY_ANY_ENTITY))
  {
    // The sphere shrinks to the terrain contact.
    if (found)
      radius = (*hit - centre).length();
    new_query();
    found |= find_sphere_intersection_with_entities(centre, radius, region, flags, hit, normal, hit_region,
                                                    hit_entity);
  }
  return found;
}

bool find_sphere_intersection_with_entities(const vector3d& centre, float radius, region_node* region_n,
                                            unsigned int flags, vector3d* hit, vector3d* normal,
                                            region_node** hit_region, entity** hit_entity)
{
  region* r = region_of(region_n);
  // Also ends the search when the terrain contact has shrunk the sphere to almost nothing.
  if (radius <= 0.0001f || !r)
    return false;
  r->visit();
  bool found = false;
  for (entity* o : candidates(r, flags))
  {
    if (!o || !first_visit(o) || !accepted(o, flags))
      continue;
    if (!collide_sphere_entity(centre, radius, o, hit, normal, 0.0f, false))
      continue;
    found = true;
    if (hit_region)
      *hit_region = region_n;
    if (hit_entity)
      *hit_entity = o;
    // A later entity must now touch a smaller sphere to replace this one: with radius 5 and a
    // contact at distance 3, the next has to come within 3.
    radius = (centre - *hit).length();
  }
  if (found)
    return true;
  for (auto& edge : region_n->get_edges())
  {
    const portal* p = *edge.get_data();
    if (!portal_open_to(p, edge.get_dest()))
      continue;
    // A portal is reached when its bounding sphere touches the query sphere. As with segments, the
    // first portal that qualifies gives the final answer.
    const float reach = radius + p->get_radius();
    if ((p->get_center() - centre).length2() <= reach * reach && p->get_max_faces(0.0f) > 0)
      return find_sphere_intersection_with_entities(centre, radius, edge.get_dest(), flags, hit, normal,
                                                    hit_region, hit_entity);
  }
  return false;
}

namespace
{
// The contact of the sphere with the camera-collision mesh nearest its centre, faces
// turned against dir only.
bool nearest_camera_contact(const entity* o, const vector3d& centre, float radius, const vector3d& dir,
                            vector3d& out)
{
  // The cast relies on the caller having checked that the geometry is a mesh.
  const auto* mesh = static_cast<const cg_mesh*>(o->get_colgeom());
  const po& frame = o->get_abs_po();
  // Centre and direction are brought into the mesh's frame once, instead of moving each face into
  // the world.
  const vector3d c = frame.inverse_xform(centre);
  const vector3d d = frame.non_affine_inverse_xform(dir);
  // Limits the faces to the index range the mesh gives for the sphere's extent along x. A negative
  // or reversed range means there are none.
  const int lo = mesh->get_low_index(c.x - radius), hi = mesh->get_high_index(c.x + radius);
  if (lo < 0 || lo > hi)
    return false;
  float best = 3.4028235e38f;
  bool touched = false;
  for (int i = lo; i <= hi; ++i)
  {
    const cg_mesh_face& f = mesh->get_face(i);
    const float reach = f.radius + radius;
    vector3d contact;
    // A zero dir rejects no face, because a dot product of 0 is below 0.0001. The cheap sphere
    // test comes before the exact polygon test.
    if (dot(f.normal, d) >= 0.0001f || !((c - f.center).length2() < reach * reach) ||
        !collide_sphere_polygon(c, radius, &f, mesh, contact))
      continue;
    const float dist = (contact - c).length2();
    if (dist < best)
    {
      best = dist;
      out = frame.slow_xform(contact);
      touched = true;
    }
  }
  return touched;
}
} // namespace

// Looks at this one region and stops at the first entity touched, which need not be the nearest.
// The caller must have started a new query, or entities stamped earlier are passed over.
bool find_intersection_with_camera_collision_entity(const vector3d& centre, float radius, const vector3d& dir,
                                                    region_node* region_n, vector3d& out)
{
  region* r = region_of(region_n);
  if (!r)
    return false;
  r->visit();
  for (entity* o : r->get_cam_coll_ents())
  {
    if (!o || !first_visit(o))
      continue;
    const collision_geometry* g = o->get_colgeom();
    const float reach = radius + o->get_radius();
    // The type test guards the mesh cast in nearest_camera_contact, and the bounding-sphere test
    // avoids walking the faces of distant entities.
    if (g && g->get_type() == collision_geometry::MESH &&
        (centre - o->get_abs_position()).length2() < reach * reach &&
        nearest_camera_contact(o, centre, radius, dir, out))
      return true;
  }
  return false;
}

bool in_world(const vector3d& centre, float radius, const vector3d& dir, region_node* region, vector3d& out,
              bool test_camera_entities)
{
  // Camera entities come before the terrain, so when both are touched out holds the entity's
  // contact.
  if (test_camera_entities && region)
  {
    new_query();
    if (find_intersection_with_camera_collision_entity(centre, radius, dir, region, out))
      return false;
  }
  const terrain* t = the_terrain();
  vector3d normal;
  // Without a terrain the sphere counts as free.
  return !t || t->in_world(centre, radius, dir, normal, out);
}

float dist_to_nearest_view_camera_sq(const vector3d& p)
{
  float best = no_camera_dist_sq;
  if (!g_world_ptr || !g_world_hooks.current_view_camera)
    return best;
  // A hero without a camera is passed over.
  for (int i = 0; i < g_world_ptr->get_num_heroes(); ++i)
    if (const entity* camera = g_world_hooks.current_view_camera(i))
      best = std::fmin(best, (camera->get_abs_position() - p).length2());
  return best;
}

line_info::line_info() = default;

// Leaves start, end and start_region alone, so the same segment can be run again.
void line_info::reset_results()
{
  hit = false;
  used = false;
  kind = 0;
  hit_entity = nullptr;
  hit_normal = {0.0f, 0.0f, 1.0f};
  hit_point = ZEROVEC;
  local_point = ZEROVEC;
  local_normal = {0.0f, 0.0f, 1.0f};
  hit_region = nullptr;
}

void line_info::clear()
{
  reset_results();
  start_region = nullptr;
}

bool line_info::check_collision(int flags_in, bool allow_reverse)
{
  const auto flags = static_cast<unsigned int>(flags_in);
  vector3d s = start, e = end;
  // A line used before forgets its old results, and its region too unless the flags keep it. On a
  // fresh line, a start_region set by the caller is used as given.
  if (used)
  {
    reset_results();
    if (!(flags & QUERY_KEEP_START_REGION))
      start_region = nullptr;
  }
  used = true;
  if (!start_region)
  {
    start_region = sector_region(s);
    // The swap touches the local copies only; the members start and end keep their order. A
    // reversed trace therefore reports the hit nearest to end.
    if (!start_region && allow_reverse)
      if (region_node* from_end = sector_region(e))
      {
        std::swap(s, e);
        start_region = from_end;
      }
  }
  hit = false;
  // After a miss the hit point reads as the segment's end.
  hit_point = end;
  local_point = hit_point;
  hit_entity = nullptr;
  kind = 0;
  if (!start_region)
    return false;
  hit = find_intersection(s, e, start_region, flags | QUERY_FAST, &hit_point, &hit_normal, &hit_region, &hit_entity);
  if (!hit)
    return false;
  if (hit_entity)
  {
    const po& frame = hit_entity->get_abs_po();
    const vector3d d = hit_point - frame.get_position();
    // Projects the offset from the entity's position onto its axes. An unrotated entity at (10, 0,
    // 0) hit at (12, 1, 0) gives (2, 1, 0).
    local_point = {dot(d, frame.get_x_facing()), dot(d, frame.get_y_facing()), dot(d, frame.get_z_facing())};
    local_normal = frame.non_affine_inverse_xform(hit_normal);
  }
  else
  {
    local_point = hit_point;
    local_normal = hit_normal;
  }
  // The search names a region for entity hits alone, so a terrain hit needs a lookup. The point is
  // first moved 0.05 along the normal, off the surface itself, and the start region serves when no
  // sector is found there.
  if (!hit_region && (flags & (QUERY_CLASSIFY | QUERY_HIT_REGION)))
  {
    hit_region = sector_region(hit_point + 0.05f * hit_normal);
    if (!hit_region)
      hit_region = start_region;
  }
  // Comes last because classification reads the hit entity, point and region.
  if (flags & QUERY_CLASSIFY)
    classify(flags);
  return hit;
}

void line_info::classify(unsigned int flags)
{
  // The surface kind is assigned first; everything after it adds bits. An entity matching both
  // tests is marked as an entity surface.
  if (!hit_entity)
    kind = (flags & QUERY_TERRAIN) ? LINE_TERRAIN_SURFACE : 0;
  else if ((flags & QUERY_ENTITY_COLLISION) && hit_entity->has_entity_collision())
    kind = LINE_ENTITY_SURFACE;
  else if ((flags & QUERY_CAMERA_COLLISION) && hit_entity->has_camera_collision())
    kind = LINE_CAMERA_SURFACE;
  const os_developer_options* options = os_developer_options::instance;
  if (options && options->get_flag(os_developer_options::FORCE_TIGHTCRAWL))
    kind |= LINE_SMALLCRAWL;
  if (hit_entity)
  {
    const bool capsule = capsule_of(hit_entity) != nullptr;
    // Excluded entities take neither the small-crawl nor the must-crawl mark from their own flags.
    if (hit_entity->get_ext_flag(EXFLAG_NONCRAWL) || capsule || hit_entity->get_flavor() == MANIP)
      kind |= LINE_NONCRAWL;
    else
    {
      if (hit_entity->get_ext_flag(EXFLAG_SMALLCRAWL))
        kind |= LINE_SMALLCRAWL;
      if (hit_entity->get_ext_flag(EXFLAG_MUSTCRAWL))
        kind |= LINE_MUSTCRAWL;
    }
  }
  // Crawl boxes cannot lift an exclusion, so they are not consulted after one.
  if ((kind & LINE_NONCRAWL) || !region_of(hit_region))
    return;
  for (const crawl_box* box : region_of(hit_region)->get_crawl_boxes())
  {
    // A type 1 box adds nothing once small crawl is set and is skipped, its forced mark included.
    // A terrain hit of kind 0x10 inside a forced type 1 box ends as 0x38.
    if (!box || (box->type == 1 && (kind & LINE_SMALLCRAWL)) || !box->box.contains(hit_point, box->position))
      continue;
    if (box->type == 2)
    {
      // Type 2 ends the walk, but bits gathered from earlier boxes remain.
      kind |= LINE_NONCRAWL;
      return;
    }
    if (box->type == 1)
      kind |= LINE_SMALLCRAWL;
    if (box->forced)
      kind |= LINE_MUSTCRAWL;
  }
}

// Follows the entity's pose without tracing again: kind and hit_region keep their values from the
// last check, and a terrain hit stays as it is.
void line_info::update()
{
  if (!hit_entity)
    return;
  const po& frame = hit_entity->get_abs_po();
  hit_point = frame.slow_xform(local_point);
  hit_normal = frame.non_affine_slow_xform(local_normal);
}
