/*
 * Keeps an entity filed in the terrain regions it touches, and in the right lists of each region.
 * compute_sector finds the sector under the entity, then either files it in that one region or
 * walks through portals to all the regions its sphere reaches. The forced flag switches this
 * placement off and leaves the regions to force_region and its relatives. When activity,
 * visibility or collision changes without a move, the region_update functions pass the new state
 * to the regions already held. Doors are tied here to the portal they open and close.
 */
#include "entity/entity.h"

#include "core/shapes.h"
#include "core/error.h"
#include "platform/gfx/vrx_mesh.h"
#include "visual/visual_rep.h"
#include "geometry/cg_mesh.h"
#include "geometry/collision_geometry.h"
#include "geometry/portal.h"
#include "geometry/terrain.h"
#include "entity/running_world.h"

#include <cmath>

namespace
{
bool wants_cam_list(const entity* e)
{
  const collision_geometry* g = e->get_colgeom();
  return e->get_ext_flag(EXFLAG_BEAMABLE | EXFLAG_SCANNABLE) || (g && g->is_camera_collision());
}

bool wants_active_list(const entity* e)
{
  return e->possibly_active() || e->possibly_aging();
}

bool wants_render_list(const entity* e)
{
  return (e->is_still_visible() && e->get_flag(EFLAG_HAS_VISUAL)) || e->is_motion_blurred() || e->is_motion_trailed();
}

bool wants_collide_list(const entity* e)
{
  return e->get_colgeom() && e->are_collisions_active();
}

bool wants_walkable_list(const entity* e)
{
  return wants_collide_list(e) && e->is_walkable() && !e->get_bounding_box();
}

// The region lists beside the entity list that the entity belongs in now.
unsigned region_lists(const entity* e)
{
  return (wants_cam_list(e) ? region::cam_list : 0u) | (wants_active_list(e) ? region::active_list : 0u) |
         (wants_render_list(e) ? region::render_list : 0u) | (wants_collide_list(e) ? region::collide_list : 0u) |
         (wants_walkable_list(e) ? region::walkable_list : 0u);
}
} // namespace

// Scratch list shared by all entities: _intersect fills it and _update_regions reads it, both
// within one compute_sector call. It means nothing between calls.
std::vector<region_node*> entity::new_regions;

vector3d entity::get_visual_center() const
{
  const vrxMesh* m = get_mesh();
  return m ? get_abs_po().slow_xform(vector3d(m->SphereCenter[0], m->SphereCenter[1], m->SphereCenter[2]))
           : get_abs_position();
}

// This is the mesh's own radius, without the scale of the entity's transform; 0 when there is no
// mesh.
float entity::get_visual_radius() const
{
  const vrxMesh* m = get_mesh();
  return m ? m->SphereRadius : 0.0f;
}

void entity::compute_sector(terrain& t, bool precise)
{
  set_needs_compute_sector(false);
  if (are_regions_forced() || is_a_limb_body())
    return;
  const vector3d& p = get_abs_position();
  // The position is folded into one number, and an equal number ends the call before the sector
  // search. For example (10, 2, 5) gives 10 + 5.4 + 29.6 = 45.
  const float key = p.x + 2.7f * p.y + 5.92f * p.z;
  if (key == last_sector_key)
    return;
  last_sector_key = key;
  // If the search fails, the entity keeps the regions it had, since nothing has been removed yet.
  const sector* s = t.find_sector(p);
  // A sector whose region was missing from the file places nothing.
  if (!s || !region_of(s->node))
    return;
  // An entity with a radius can lie in several regions. The visit key must move on before the
  // walk, because _update_regions afterwards tells by the visit marks which regions this walk
  // reached.
  if (terrain_radius() > 0.0f)
  {
    primary_region = s->node;
    new_regions.clear();
    ++region::visit_key;
    _intersect(s->node, precise);
    _update_regions();
    return;
  }
  // Without a radius the entity is refiled in the sector's region alone, and not at all if that is
  // already the first one it holds.
  if (!regions.empty() && *regions.begin() == s->node)
    return;
  remove_from_regions();
  primary_region = s->node;
  add_region(s->node);
}

// Walks depth first from region to region. The region is marked before its edges are followed, so
// a ring of portals can't recurse for ever. The sphere stays the same at every depth: a far region
// counts only if each portal on the way to it touches the sphere.
void entity::_intersect(region_node* node, bool precise)
{
  region_of(node)->visit();
  new_regions.push_back(node);
  // These kinds pass through inactive portals as well; other entities stop there. A conglomerate
  // needs a visual rep or collision geometry of its own to qualify.
  const bool opens_closed = is_door() || get_flavor() == ENTITY ||
                            (get_flavor() == CONGLOMERATE && (get_vrep() || get_colgeom()));
  const sphere reach(terrain_position(), terrain_radius());
  for (auto& edge : node->get_edges())
  {
    region_node* far = edge.get_dest();
    const portal* p = *edge.get_data();
    if (!p || !region_of(far) || region_of(far)->already_visited())
      continue;
    if (!p->is_active() && !opens_closed)
      continue;
    if (!p->touches_sphere(reach))
      continue;
    // The precise test walks the wedges of a polygon-mesh visual rep; visual reps carry
    // no polygon mesh here, so the sphere test decides.
    _intersect(far, precise);
  }
}

// Applies the difference only. With A and B held and B and C reached, A is removed, B stays filed
// as it is, and C is added, because add_region ignores a node already in the set.
void entity::_update_regions()
{
  for (auto it = regions.begin(); it != regions.end();)
  {
    region* r = region_of(*it);
    if (r && r->already_visited())
    {
      ++it;
      continue;
    }
    remove_me_from_region(r);
    it = regions.erase(it);
  }
  for (region_node* node : new_regions)
    add_region(node);
}

// A null node does nothing, which force_region relies on to leave an entity in no region.
void entity::add_region(region_node* node)
{
  if (node && regions.insert(node).second)
    add_me_to_region(region_of(node));
}

void entity::add_me_to_region(region* r)
{
  if (r)
    r->add(this, region_lists(this));
}

void entity::remove_me_from_region(region* r)
{
  // The collide bit goes by the geometry alone, so an entity whose collisions were switched off
  // after it was filed still passes it.
  if (r)
    r->remove(this, (wants_cam_list(this) ? region::cam_list : 0u) | (get_colgeom() ? region::collide_list : 0u));
}

void entity::remove_from_regions()
{
  // Once the world is gone the regions are not touched; only the entity's own set is emptied.
  if (running_world::exists())
    for (region_node* node : regions)
      remove_me_from_region(region_of(node));
  regions.clear();
}

void entity::remove_from_terrain()
{
  remove_from_regions();
  primary_region = nullptr;
}

void entity::_set_region_forced_status()
{
  set_flag(EFLAG_REGIONS_FORCED, true);
  primary_region = nullptr;
}

// The first call drops the regions found by placement, and later calls add to the forced ones.
// Forcing A and then B therefore leaves the entity in both, until unforce_regions.
void entity::force_region(region_node* node)
{
  if (!are_regions_forced())
    remove_from_regions();
  _set_region_forced_status();
  add_region(node);
}

void entity::force_current_region()
{
  _set_region_forced_status();
}

void entity::unforce_regions()
{
  if (!are_regions_forced())
    return;
  remove_from_regions();
  set_flag(EFLAG_REGIONS_FORCED, false);
}

void entity::force_regions(entity* other)
{
  // A copy, because other may be this very entity, and force_region changes the set being walked.
  // If other holds no region, nothing is forced.
  const std::set<region_node*> wanted = other->get_regions();
  for (region_node* node : wanted)
    force_region(node);
}

region_node* entity::get_primary_region() const
{
  // Forcing clears primary_region, so the first node of the set stands in for it.
  if (are_regions_forced())
    return regions.empty() ? nullptr : *regions.begin();
  return primary_region;
}

// Brings a linked entity up to date with its parent. Unless the caller says the parent is current,
// the parent is updated first, and so on up the chain. A region that differs from the parent's
// triggers a new placement by the entity's own position, so the result can still differ from the
// parent's.
region_node* entity::update_region(bool parent_current)
{
  set_needs_compute_sector(false);
  if (are_regions_forced())
    return regions.empty() ? nullptr : *regions.begin();
  bone* parent_bone = link_ifc() ? link_ifc()->get_parent() : nullptr;
  if (!parent_bone || !parent_bone->is_an_entity())
    return primary_region;
  entity* parent = static_cast<entity*>(parent_bone);
  region_node* r = parent_current ? parent->get_primary_region() : parent->update_region(false);
  terrain* t = running_world::get_the_terrain();
  if (get_primary_region() != r && t)
    compute_sector(*t, false);
  return get_primary_region();
}

bool entity::is_in_active_region() const
{
  for (const region_node* node : regions)
    if (region_of(node) && region_of(node)->is_active())
      return true;
  return false;
}

void entity::set_door(bool on)
{
  set_ext_flag(EXFLAG_DOOR, on);
  // set_door_closed closes only what is_door() accepts, so the door flag has to be on first.
  if (on)
    set_door_closed(true);
}

void entity::set_door_closed(bool closed)
{
  const bool was = is_door_closed();
  const bool now = is_door() && closed;
  set_ext_flag(EXFLAG_DOOR_CLOSED, now);
  // The portal hears only of changes. A door with no portal yet is synchronised when
  // find_door_portal links one.
  if (now != was && get_door_portal())
    get_door_portal()->set_closed(now ? 1 : 0);
}

void entity::find_door_portal(terrain& t)
{
  if (!is_door())
    return;
  const vector3d c = get_visual_center();
  portal* best = nullptr;
  float best_dist = 1e28f;
  for (portal* p : t.get_portals())
  {
    const vector3d d = p->get_center() - c;
    // The door's visual centre must lie near the portal's centre and close to its plane. With
    // radius 2, R is 2.5, so the centre may be up to 2.5 away and the plane distance up to the
    // thickness plus 0.5. Of several matches the one with the nearest plane wins.
    const float R = 1.25f * p->get_radius();
    const float off = std::fabs(dot(p->get_normal(), d));
    if (d.length2() < R * R && off < p->get_thickness() + 0.2f * R && off < best_dist)
    {
      best = p;
      best_dist = off;
    }
  }
  if (!best)
  {
    warning("'is_door' flag specified for entity %s but couldn't find a suitable portal for it", get_name().c_str());
    return;
  }
  advanced_ptrs().door_portal = best;
  best->set_closed(is_door_closed() ? 1 : 0);
}

bool entity::possibly_active() const
{
  return movement || is_motion_trailed() || is_motion_blurred() || ai || sound ||
         (!is_conglom_member() && physical) || get_attached_anim();
}

bool entity::possibly_aging() const { return vrep && vrep->is_uv_animated(); }

// Membership in the active list is decided when the entity is filed, so this must run after a
// change to anything possibly_active or possibly_aging reads.
void entity::region_update_poss_active()
{
  for (region_node* node : regions)
    if (region* r = region_of(node))
      r->update_poss_active(this, wants_active_list(this));
}

void entity::region_update_poss_render()
{
  for (region_node* node : regions)
    if (region* r = region_of(node))
      r->update_poss_render(this, wants_render_list(this));
}

void entity::region_update_poss_collide()
{
  for (region_node* node : regions)
    if (region* r = region_of(node))
      r->update_poss_collide(this, wants_collide_list(this), wants_walkable_list(this));
}

// Works for mesh geometry only. Each vertex is taken to world space and merged into the box, so
// the box belongs to the transform of the moment. Having a box also keeps the entity off the
// walkable lists.
void entity::compute_bounding_box()
{
  const collision_geometry* g = get_colgeom();
  if (!g || g->get_type() != collision_geometry::MESH)
    return;
  if (!bbox)
    bbox = std::make_unique<bounding_box>();
  const cg_mesh* mesh = static_cast<const cg_mesh*>(g);
  for (int i = 0; i < mesh->get_num_verts(); ++i)
  {
    const vector3d v = get_abs_po().slow_xform(mesh->get_vert(i));
    bounding_box& b = *bbox;
    b.vmin = {std::fmin(b.vmin.x, v.x), std::fmin(b.vmin.y, v.y), std::fmin(b.vmin.z, v.z)};
    b.vmax = {std::fmax(b.vmax.x, v.x), std::fmax(b.vmax.y, v.y), std::fmax(b.vmax.z, v.z)};
  }
}
