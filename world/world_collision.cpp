// The world's collision pass: moving capsules against static boxed entities and the
// other colliding entities of their regions, then every moving candidate's frame
// movement cast through the level.

#include "world/world_state.h"

#include "entity/brain_hooks.h"
#include "entity/entity.h"
#include "entity/entity_collision_tests.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "geometry/cg_mesh.h"
#include "world/collide_grid.h"
#include "world/collision_proxy.h"
#include "geometry/contact_tests.h"
#include "world/intersection_queries.h"
#include "geometry/terrain.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

bool terrain_collision = false;
vector3d abs_base_point{0.0f, 0.0f, 0.0f};

namespace
{
constexpr int hero_entity_attempts = 21;
constexpr int entity_attempts = 6;
constexpr int special_terrain_attempts = 5;
constexpr int terrain_attempts = 3;

bool is_capsule(const entity* e) { return capsule_of(e) != nullptr; }

bool has_mesh(const entity* e)
{
  const collision_geometry* g = e->get_colgeom();
  return g && g->get_kind() == collision_geometry::MESH;
}

bool is_immovable(const entity* e)
{
  const physical_interface* p = e->physical_ifc();
  return p && p->is_flagged(physical_interface::IMMOVABLE);
}

// An unmoving mesh is resolved as terrain.
bool is_terrain_like(const entity* e)
{
  return has_mesh(e) &&
         (!e->is_active() || e->get_flavor() == ENTITY || e->is_stationary() || is_immovable(e));
}

bool disabled_and_invisible(const entity* e)
{
  return e->ai_ifc() && g_brain_hooks.disabled(e->ai_ifc()) && !e->is_visible();
}

bool ignoring_each_other(const entity* a, const entity* b)
{
  return a->ignores_collisions_with(b) || b->ignores_collisions_with(a);
}

// e is always the capsule of the pair; terrain_active is its are_terrain_collisions_active(),
// which no response changes.
bool admitted(const entity* e, const entity* o, bool terrain_active, bool entity_phase)
{
  if (terrain_active || e->get_colgeom()->get_kind() == o->get_colgeom()->get_kind())
    return true;
  return entity_phase && e->are_moving_terrain_only_collisions_active() && o->is_frame_delta_valid();
}

bool cube_overlaps(const vector3d& p, float R, const entity::bounding_box& box)
{
  return p.x + R > box.vmin.x && p.x - R < box.vmax.x && p.y + R > box.vmin.y && p.y - R < box.vmax.y &&
         p.z + R > box.vmin.z && p.z - R < box.vmax.z;
}

// Radius scale that lets a fast capsule cover its frame's movement. A core radius of 0
// keeps the scale at 1: there is nothing to scale and nothing to divide by.
float speed_radius_scale(float travel, float core_radius)
{
  if (core_radius > 0.0f && travel > 2.0f * core_radius)
    return (travel - core_radius) / core_radius;
  return 1.0f;
}

float core_radius_of(const entity* e)
{
  const collision_geometry* g = e->get_colgeom();
  return g ? g->get_core_radius() : 0.0f;
}

// The move from c to t, never pushing a standing entity down into its ground.
vector3d standing_corrected(const entity* e, const vector3d& c, const vector3d& t)
{
  vector3d delta = t - c;
  const physical_interface* p = e->physical_ifc();
  if (!p || !p->is_effectively_standing())
    return c + delta;
  if (p->is_flagged(physical_interface::ADV_STANDING))
  {
    const vector3d up = normalized(e->get_abs_po().get_y_facing());
    const float k = dot(up, delta);
    if (k < 0.0f)
      delta -= k * up;
  }
  else if (delta.y < 0.0f)
    delta.y = 0.0f;
  return c + delta;
}

void remove_component(vector3d& v, const vector3d& n) { v -= dot(v, n) * n; }

// Lengthens a movement by the capsule radius so that the cast reaches the capsule's edge.
vector3d lengthened(const vector3d& d, float r)
{
  const float len2 = d.length2();
  if (len2 <= 1e-6f || r <= 0.0f)
    return d;
  const float len = std::sqrt(len2);
  return d * ((len + r) / len);
}

// Carries the mover's geometry into the frame of the mesh owner, whose shared-bank mesh
// stays in its own coordinates: the proxy stands at the mover's collision root seen from
// the mesh, and the mesh is lent to the origin entity, which stands at the origin, so the
// mesh owner itself never moves. Everything goes back on every way out.
class frame_trick
{
public:
  frame_trick(collision_proxy& proxy_in, entity& origin, entity* mesh_owner_in, entity* mover_in)
      : proxy(proxy_in), mesh_owner(mesh_owner_in), mover(mover_in)
  {
    collision_geometry* mesh = mesh_owner->get_colgeom();
    mesh->set_owner(&origin);
    mesh->mark_transformed();
    origin.set_radius(mesh_owner->get_radius());
    proxy.set_rel_po(mover->get_colgeom_root_po() * mesh_owner->get_abs_po().inverse());
    collision_geometry* carried = mover->get_colgeom();
    proxy.carry(carried);
    proxy.invalidate_colgeom();
    proxy.set_radius(mover->get_radius());
    carried->set_owner(&proxy);
  }
  ~frame_trick() { restore(); }
  frame_trick(const frame_trick&) = delete;
  frame_trick& operator=(const frame_trick&) = delete;

  // Hands the mesh back to its owner, hands the mover its geometry placed at scale 1 and
  // sets the mover's capsule base (unchanged without a capsule).
  void restore()
  {
    if (restored)
      return;
    restored = true;
    mesh_owner->get_colgeom()->set_owner(mesh_owner);
    collision_geometry* carried = mover->get_colgeom();
    carried->set_owner(mover);
    mover->update_colgeom(nullptr);
    carried->apply_radius_scale(1.0f);
    proxy.give_back();
    if (const collision_capsule* c = capsule_of(mover))
      abs_base_point = c->get_world_base();
  }

private:
  collision_proxy& proxy;
  entity* mesh_owner;
  entity* mover;
  bool restored = false;
};

// A capsule's check against a shared mesh: a copy of the capsule stands in the mesh's frame
// as the proxy would carry it there, and the mover's own capsule is then placed back in the
// world at scale 1, as the proxy's way leaves it. Contacts go to the pass's lists.
bool carried_capsule_check(const collision_capsule& cap, entity* mover, entity* mesh_owner, const vector3d& mesh_at,
                           bool capsule_first, float cap_scale, unsigned int flags)
{
  collision_geometry* mesh = mesh_owner->get_colgeom();
  mesh->mark_transformed();
  const po frame = mover->get_colgeom_root_po() * mesh_owner->get_abs_po_inverse();
  const collision_capsule placed(cap, frame, cap_scale);
  const bool hit = collide_carried_capsule_mesh(placed, frame.get_position(), static_cast<const cg_mesh&>(*mesh),
                                                mesh_at, capsule_first, &hit_list, &normal_list1, &normal_list2,
                                                flags);
  // Most movers stand as the re-placement would leave them.
  if (!cap.placed_plainly_at(mover->get_colgeom_root_po()))
  {
    mover->update_colgeom(nullptr);
    mover->get_colgeom()->apply_radius_scale(1.0f);
  }
  return hit;
}

// What collision_geometry::bounds_touch answers for two capsules, without its virtual calls.
bool capsule_bounds_touch(const collision_capsule& a, const collision_capsule& b)
{
  const float reach = a.get_radius() + b.get_radius();
  return (b.get_abs_position() - a.get_abs_position()).length2() < reach * reach;
}

const collision_capsule* as_capsule(const collision_geometry* g)
{
  return g && g->get_kind() == collision_geometry::CAPSULE ? static_cast<const collision_capsule*>(g) : nullptr;
}

// What collision_geometry::collides answers for two capsules, without its virtual calls; the
// capsules' contact test reads no velocity.
bool capsules_collide(const collision_capsule& a, const collision_capsule& b, unsigned int flags)
{
  if (!capsule_bounds_touch(a, b))
    return false;
  float distance = 0.0f;
  return collide_capsule_capsule(a.get_world_capsule(), b.get_world_capsule(), &hit_list, &normal_list1,
                                 &normal_list2, distance, flags, ZEROVEC, nullptr);
}

// Lists shorter than this are walked whole.
constexpr std::size_t shortest_bucketed_list = 16;

// The bones' change log of the pass, set while it runs.
class change_log_scope
{
public:
  explicit change_log_scope(std::vector<const bone*>& log, bool& in_pass) : flag(in_pass), saved(bone::change_log)
  {
    log.clear();
    bone::change_log = &log;
    flag = true;
  }
  ~change_log_scope()
  {
    bone::change_log = saved;
    flag = false;
  }
  change_log_scope(const change_log_scope&) = delete;
  change_log_scope& operator=(const change_log_scope&) = delete;

private:
  bool& flag;
  std::vector<const bone*>* saved;
};
} // namespace

namespace
{
// Whether the pair check would test the capsules as they stand.
bool checked_as_placed(const entity* e, const collision_capsule* a, const entity* o, const collision_capsule* b)
{
  return a && b && !e->get_flag(EFLAG_SHARED_COLMESH) && !o->get_flag(EFLAG_SHARED_COLMESH) &&
         a->placed_at_scale(e->get_inter_capsule_radius_scale()) &&
         b->placed_at_scale(o->get_inter_capsule_radius_scale());
}
} // namespace

bool capsules_clear(const entity* e, const entity* o)
{
  const collision_capsule *a = capsule_of(e), *b = capsule_of(o);
  return checked_as_placed(e, a, o, b) && !capsule_bounds_touch(*a, *b);
}

bool capsules_apart(const entity* e, const entity* o) { return capsules_apart(e, capsule_of(e), o, capsule_of(o)); }

bool capsules_apart(const entity* e, const collision_capsule* a, const entity* o, const collision_capsule* b)
{
  return checked_as_placed(e, a, o, b) &&
         (!capsule_bounds_touch(*a, *b) || capsules_out_of_reach(a->get_world_capsule(), b->get_world_capsule()));
}

collide_grid& world_state::grid_cache::caught_up(const region& r, const std::vector<const bone*>& log, unsigned epoch)
{
  if (&r != last_region)
  {
    last = &grids[&r];
    last_region = &r;
  }
  const std::vector<entity*>& list = r.get_possible_collide_entities();
  if (last->holds(list, r.get_collide_list_version(), epoch))
    last->catch_up(log);
  else
    last->build(list, r.get_collide_list_version(), epoch, log.size());
  return *last;
}

collide_grid* world_state::current_grid(const region& r)
{
  if (!in_collision_pass || !bucketed_searches || r.get_possible_collide_entities().size() < shortest_bucketed_list)
    return nullptr;
  return &collide_grids.caught_up(r, moved_bones, collision_pass);
}

collide_grid* world_state::frame_grid(const region& r)
{
  if (!in_world_frame || in_collision_pass || !bucketed_searches ||
      r.get_possible_collide_entities().size() < shortest_bucketed_list)
    return nullptr;
  return &frame_grids.caught_up(r, frame_changes, frame_epoch);
}

void world_state::begin_frame_epoch()
{
  ++frame_epoch;
  frame_changes.clear();
}

const std::vector<int>* world_state::collide_candidates_near_segment(const region& r, const vector3d& a,
                                                                    const vector3d& b, unsigned leave_out)
{
  // In the pass a capsule's reach changes unlogged as its speed scales it, and nothing logs
  // a brain that comes or goes.
  const bool in_pass = in_collision_pass;
  collide_grid* grid = in_pass ? (leave_out & collide_grid::capsule ? current_grid(r) : nullptr) : frame_grid(r);
  if (in_pass)
    leave_out &= ~static_cast<unsigned>(collide_grid::brain);
  return grid && grid->near_segment(a, b, near_segment_candidates, leave_out) ? &near_segment_candidates : nullptr;
}

namespace
{
// The frame's log hears nothing of the pass, so its grids start again after it.
class frame_epoch_break
{
public:
  explicit frame_epoch_break(world_state& d_in) : d(d_in), saved(bone::reach_log) { bone::reach_log = nullptr; }
  ~frame_epoch_break()
  {
    bone::reach_log = saved;
    d.begin_frame_epoch();
  }
  frame_epoch_break(const frame_epoch_break&) = delete;
  frame_epoch_break& operator=(const frame_epoch_break&) = delete;

private:
  world_state& d;
  std::vector<const bone*>* saved;
};
} // namespace

void world_dynamics_system::do_all_collisions(float dt)
{
  ++d->collision_pass;
  const frame_epoch_break after_pass(*d);
  const change_log_scope logging(d->moved_bones, d->in_collision_pass);
  for (entity* e : d->active_entities)
  {
    if (!e || !is_capsule(e) || e->get_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN))
      continue;
    e->update_colgeom(nullptr);
    physical_interface* p = e->physical_ifc();
    if (p && p->is_enabled() && !p->is_suspended())
      p->manage_standing(false);
  }
  d->do_entity_to_entity_collisions(dt);
  d->do_entity_to_bsp_collisions(dt);
  for (entity* e : d->active_entities)
  {
    physical_interface* p = e ? e->physical_ifc() : nullptr;
    if (!p || e->get_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN) || p->is_flagged(physical_interface::KEEP_HORIZONTAL_VELOCITY))
      continue;
    vector3d v = p->get_velocity();
    v.x = 0.0f;
    v.z = 0.0f;
    p->set_velocity(v);
  }
}

void world_state::do_entity_to_entity_collisions(float dt)
{
  for (int pass = 0; pass < 2; ++pass)
  {
    ++entity::visit_key;
    // Indexed: an entity that leaves the world during the pass empties its slot.
    for (size_t i = 0; i < collision_candidates.size(); ++i)
    {
      entity* e = collision_candidates[i];
      scratch.current = e;
      if (!e || !e->are_collisions_active() || !is_capsule(e) || e->get_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN) ||
          disabled_and_invisible(e))
        continue;
      vector3d v;
      e->get_velocity(&v);
      const float speed = v.length();
      if (e->ai_ifc() && !world.is_hero(e) && (speed < 0.0001f || !e->is_visible()))
        continue;
      scratch.search_radius = e->get_radius() + speed * frame_time;
      scratch.velocity_owner = e;
      scratch.speed = speed;
      collide_with_regions(e, pass, dt);
      scratch.velocity_owner = nullptr;
    }
  }
}

float world_state::speed_of(const entity& e) const
{
  if (&e == scratch.velocity_owner)
    return scratch.speed;
  vector3d v;
  e.get_velocity(&v);
  return v.length();
}

void world_state::collide_with_regions(entity* e, int pass, float dt)
{
  e->visit_stamp = entity::visit_key;
  const int attempts = world.is_hero(e) ? hero_entity_attempts : entity_attempts;
  scratch.other = nullptr;
  scratch.terrain_active = pass == 0 && e->are_terrain_collisions_active();
  // Responses move the entity but leave its regions to the frame's later steps.
  const std::set<region_node*>& regions = e->get_regions();
  for (int attempt = 0; attempt < attempts; ++attempt)
  {
    ++entity::visit_key2;
    if (!collide_in_regions(regions, pass, dt))
      return;
  }
  // Still touching after the last attempt.
  revert_after_unresolved_attempts(e);
}

bool world_state::collide_in_regions(const std::set<region_node*>& regions, int pass, float dt)
{
  // Most entities stand in one region, which needs no walk of the set.
  if (regions.size() == 1)
    return collide_in_region(*regions.begin(), pass, dt);
  for (region_node* node : regions)
    if (collide_in_region(node, pass, dt))
      return true;
  return false;
}

bool world_state::collide_in_region(region_node* node, int pass, float dt)
{
  scratch.current_region = node ? *node->get_data() : nullptr;
  if (!scratch.current_region)
    return false;
  if (scratch.terrain_active)
    return do_entity_to_entity_collisions_world_phase(dt);
  return pass == 1 && do_entity_to_entity_collisions_entity_phase(dt);
}

box_grid* world_state::current_box_grid(const region& r)
{
  const std::vector<entity*>& list = r.get_x_sorted_entities();
  if (&r != last_box_grid_region)
  {
    last_box_grid = &box_grids[&r];
    last_box_grid_region = &r;
  }
  box_grid& grid = *last_box_grid;
  if (!grid.holds(list, r.get_x_sort_version(), collision_pass))
    grid.build(list, r.get_x_sort_version(), collision_pass);
  return &grid;
}

bool world_state::do_entity_to_entity_collisions_world_phase(float dt)
{
  entity* e = scratch.current;
  const region* r = scratch.current_region;
  const vector3d p = e->get_abs_position();
  const float R = scratch.search_radius;
  const int lo = r->get_low_xsorted_entity(p.x - R), hi = r->get_high_xsorted_entity(p.x + R);
  if (lo < 0 || hi < lo)
    return false;
  bool collided = false;
  const std::vector<entity*>& boxed = r->get_x_sorted_entities();
  const auto test = [&](int i) {
    entity* o = boxed[static_cast<size_t>(i)];
    if (!o || o->search_stamp == entity::visit_key2 || o->visit_stamp == entity::visit_key ||
        !o->are_collisions_active())
      return;
    o->search_stamp = entity::visit_key2;
    const entity::bounding_box* box = o->get_bounding_box();
    if (!box || !o->get_colgeom() || !cube_overlaps(p, R, *box) || !admitted(e, o, scratch.terrain_active, false) ||
        ignoring_each_other(e, o) || !world.entity_entity_collision(e, o, dt))
      return;
    collided = true;
    scratch.other = o;
  };
  // The boxes too far to overlap only mark themselves searched, which matters for an entity
  // in several regions alone; elsewhere the grid spares visiting them.
  const bool bucketed = in_collision_pass && bucketed_searches &&
                        hi - lo + 1 >= static_cast<int>(shortest_bucketed_list) && e->get_regions().size() == 1 &&
                        current_box_grid(*r)->near_point(p, R, near_boxes);
  if (bucketed)
  {
    for (const int i : near_boxes)
      if (i >= lo && i <= hi && i < static_cast<int>(boxed.size()))
        test(i);
    return collided;
  }
  for (int i = lo; i <= hi && i < static_cast<int>(boxed.size()); ++i)
    test(i);
  return collided;
}

bool world_state::do_entity_to_entity_collisions_entity_phase(float dt)
{
  entity* e = scratch.current;
  const std::vector<entity*>& list = scratch.current_region->get_possible_collide_entities();
  const vector3d p = e->get_abs_position();
  const float R = scratch.search_radius;
  bool collided = false;
  // The capsule's own part of the filters, read at the first pair that needs it; no
  // response changes it.
  struct own_part
  {
    const collision_capsule* capsule;
    bool blocked;
    bool characters;
    bool terrain;
  };
  std::optional<own_part> own;
  // The grid's answers hold no boxed candidates: unboxed says the candidate came from one.
  const auto test = [&](std::size_t i, bool unboxed) {
    entity* o = list[i];
    if (!o || (!unboxed && o->get_bounding_box() && !o->get_ext_flag(EXFLAG_COMPANION_PLACED)) ||
        o->search_stamp == entity::visit_key2 || o->visit_stamp == entity::visit_key || !o->has_entity_collision())
      return;
    o->search_stamp = entity::visit_key2;
    const float reach = R + o->get_radius();
    if ((p - o->get_abs_position()).length2() >= reach * reach || !o->are_collisions_active())
      return;
    const collision_geometry* shape = o->get_colgeom();
    if (!shape)
      return;
    if (!own)
      own = own_part{capsule_of(e), disabled_and_invisible(e), e->are_character_collisions_active(),
                     e->are_terrain_collisions_active()};
    const collision_capsule* other = as_capsule(shape);
    const bool capsules = other != nullptr;
    if ((capsules && capsules_apart(e, own->capsule, o, other)) || (capsules && !o->is_visible()) || own->blocked ||
        (capsules && (!own->characters || !o->are_character_collisions_active())) ||
        !admitted(e, o, own->terrain, true) || ignoring_each_other(e, o))
      return;
    // A mesh is resolved at once and asks for no further attempt.
    if (world.entity_entity_collision(e, o, dt) && capsules)
    {
      collided = true;
      scratch.other = o;
    }
  };
  // The candidates too far to touch only mark themselves searched, which matters for an
  // entity in several regions alone; elsewhere the grid spares visiting them, and the boxed
  // ones, which the test passes over unmarked. A response
  // moves entities: the grid catches up and the search goes on past the candidate tested.
  const region& r = *scratch.current_region;
  collide_grid* grid = e->get_regions().size() == 1 ? current_grid(r) : nullptr;
  const std::uint64_t version = r.get_collide_list_version();
  std::size_t next = 0;
  bool answered = grid && grid->near_point(p, R, near_candidates, collide_grid::boxed);
  std::size_t logged = moved_bones.size();
  for (std::size_t k = 0; answered && k < near_candidates.size(); ++k)
  {
    const int i = near_candidates[k];
    test(static_cast<std::size_t>(i), true);
    next = static_cast<std::size_t>(i) + 1;
    if (moved_bones.size() == logged)
      continue;
    answered = r.get_collide_list_version() == version && (grid = current_grid(r));
    if (answered)
      grid->add_moved_near_point(p, R, moved_bones, logged, i, near_candidates, collide_grid::boxed);
    logged = moved_bones.size();
  }
  if (answered)
    return collided;
  for (std::size_t i = next; i < list.size(); ++i)
    test(i, false);
  return collided;
}

bool world_dynamics_system::entity_entity_collision_check(entity* e1, entity* e2, float dt)
{
  d->terrain_side = is_terrain_like(e1) ? 1 : is_terrain_like(e2) ? 2 : 0;
  terrain_collision = d->terrain_side != 0;
  const bool shared1 = e1->get_flag(EFLAG_SHARED_COLMESH);
  const bool shared2 = e2->get_flag(EFLAG_SHARED_COLMESH);
  entity* a = e1;
  entity* b = e2;
  entity* mesh_owner = nullptr;
  entity* mover = nullptr;
  if (shared1 && e2->get_colgeom())
  {
    mesh_owner = e1;
    mover = e2;
    b = d->proxy_entity.get();
  }
  else if (shared2 && e1->get_colgeom())
  {
    mesh_owner = e2;
    mover = e1;
    a = d->proxy_entity.get();
  }
  // A capsule against a shared mesh is placed in the mesh's frame straight from the two
  // placements; any other shape is carried there by the proxy.
  const collision_capsule* carried = mover && !d->proxy_pair_checks ? capsule_of(mover) : nullptr;
  if (carried && mesh_owner->get_colgeom()->get_kind() != collision_geometry::MESH)
    carried = nullptr;
  unsigned int flags = 0;
  if (!b->is_stationary() && !is_immovable(b))
    flags |= contact_whole_mesh;
  if (terrain_collision)
    flags |= contact_first_per_face | contact_no_cull;
  if (carried)
  {
    // A mesh keeps its radius at any scale and the capsule's mesh test reads no velocity:
    // only the capsule's own speed counts.
    float scale = 1.0f;
    if (dt != 0.0f)
      scale = speed_radius_scale(dt * d->speed_of(*mover), core_radius_of(mover));
    const bool hit = carried_capsule_check(*carried, mover, mesh_owner, d->origin_entity->get_abs_position(),
                                           mover == e1, scale, flags);
    abs_base_point = carried->get_world_base();
    return hit;
  }
  std::optional<frame_trick> trick;
  if (mover)
    trick.emplace(*d->proxy_entity, *d->origin_entity, mesh_owner, mover);

  // The velocities scale a capsule against a shared mesh, and the contact tests read them;
  // shapes whose bounds are apart need neither.
  vector3d v1, v2;
  bool moving_known = false;
  const auto know_velocities = [&] {
    e1->get_velocity(&v1);
    e2->get_velocity(&v2);
    moving_known = true;
  };
  float s1 = 1.0f, s2 = 1.0f;
  if (!shared1 && !shared2)
  {
    s1 = e1->get_inter_capsule_radius_scale();
    s2 = e2->get_inter_capsule_radius_scale();
  }
  else if (dt != 0.0f)
  {
    know_velocities();
    s1 = speed_radius_scale(dt * v1.length(), core_radius_of(e1));
    s2 = speed_radius_scale(dt * v2.length(), core_radius_of(e2));
  }

  bool hit = false;
  collision_geometry* g1 = a->get_updated_colgeom(nullptr, s1);
  collision_geometry* g2 = b->get_updated_colgeom(nullptr, s2);
  const collision_capsule* c1 = as_capsule(g1);
  const collision_capsule* c2 = as_capsule(g2);
  if (c1 && c2)
    hit = capsules_collide(*c1, *c2, flags);
  else if (collision_geometry::bounds_touch(g1, g2))
  {
    if (!moving_known)
      know_velocities();
    hit = collision_geometry::collides(g1, g2, &hit_list, &normal_list1, &normal_list2, flags, v1 - v2);
  }
  if (const collision_capsule* c = capsule_of(e1))
    abs_base_point = c->get_world_base();
  else if (const collision_capsule* c2 = capsule_of(e2))
    abs_base_point = c2->get_world_base();
  if (trick)
    trick->restore();
  return hit;
}

void world_dynamics_system::check_pairs_through_proxy(bool on) { d->proxy_pair_checks = on; }

bool world_dynamics_system::entity_entity_collision(entity* e1, entity* e2, float dt)
{
  if (!entity_entity_collision_check(e1, e2, dt))
    return false;
  d->scratch.velocity_owner = nullptr;
  for (entity* e : {e1, e2})
    if (physical_interface* p = e->physical_ifc())
      p->set_flag(physical_interface::ENTITY_COLLIDED, false);
  bool responded = false;
  if (d->terrain_side == 1)
  {
    // List 1 always belongs to the moving entity.
    for (size_t i = 0; i < normal_list1.size() && i < normal_list2.size(); ++i)
      std::swap(normal_list1[i], normal_list2[i]);
    const po frame = e1->get_flag(EFLAG_SHARED_COLMESH) ? e1->get_abs_po() : po_identity_matrix;
    responded = physical_interface::resolve_collision_with_terrain(e2, dt, frame, abs_base_point);
  }
  else if (d->terrain_side == 2)
  {
    const po frame = e2->get_flag(EFLAG_SHARED_COLMESH) ? e2->get_abs_po() : po_identity_matrix;
    responded = physical_interface::resolve_collision_with_terrain(e1, dt, frame, abs_base_point);
  }
  else
    responded = physical_interface::resolve_collision(e1, e2, dt, terrain_collision);
  for (const auto& [x, y] : {std::pair{e1, e2}, std::pair{e2, e1}})
  {
    physical_interface* p = x->physical_ifc();
    if (!p || !p->is_flagged(physical_interface::ENTITY_COLLIDED))
      continue;
    p->set_flag(physical_interface::COLLIDED_THIS_FRAME | physical_interface::EXT_COLLIDED_LAST_FRAME, true);
    vector3d v = p->get_velocity();
    remove_component(v, p->get_last_collision_normal());
    p->set_velocity(v);
    if (is_capsule(y))
      p->set_last_collided_entity(y);
  }
  hit_list.clear();
  normal_list1.clear();
  normal_list2.clear();
  return responded;
}

void world_state::revert_after_unresolved_attempts(entity* e)
{
  const vector3d c = e->get_abs_position();
  const vector3d target = standing_corrected(e, c, e->get_last_position());
  po placed = e->get_abs_po();
  placed.set_position(target);
  entity_set_abs_po(e, placed);
  physical_interface* p = e->physical_ifc();
  if (!p)
    return;
  vector3d v = p->get_velocity();
  v.x = 0.0f;
  v.z = 0.0f;
  p->set_velocity(v);
  p->set_flag(physical_interface::COLLIDED_THIS_FRAME, true);
  vector3d n = normalized(target - c);
  if (n.length2() <= 0.1f && scratch.other)
    n = normalized(e->get_abs_position() - scratch.other->get_abs_position());
  if (n.length2() <= 0.1f)
    n = -e->get_abs_po().get_z_facing();
  p->set_last_collision_normal(n);
  p->set_flag(physical_interface::EXT_COLLIDED_LAST_FRAME, true);
}

void world_state::do_entity_to_bsp_collisions(float)
{
  for (size_t i = 0; i < collision_candidates.size(); ++i)
    if (entity* e = collision_candidates[i])
      collide_with_terrain(e);
}

namespace
{
// A segment cast through the level with the entity's own collisions switched off.
struct terrain_cast
{
  vector3d from, to;
  vector3d hit, normal;
  bool axis = false;
  bool forward = false;
};

// A query that takes no entities, or skips capsules when the entity is one, can never
// find the entity itself: its collisions need not be switched off for it.
bool finds_itself_never(const collision_capsule* cap, unsigned int flags)
{
  return !(flags & QUERY_ANY_ENTITY) || (cap && (flags & QUERY_SKIP_CAPSULES));
}

bool cast_line(entity* e, const vector3d& from, const vector3d& to, unsigned int flags, bool self_skipped,
               terrain_cast& out)
{
  if (self_skipped)
    return find_first_hit(from, to, flags, out.hit, out.normal);
  const bool was_active = e->are_collisions_active();
  e->set_collisions_active(false, false);
  const bool hit = find_first_hit(from, to, flags, out.hit, out.normal);
  e->set_collisions_active(was_active, false);
  return hit;
}

// The capsule's core cast along itself, both ways: a capsule tilted well away from its
// entity's up axis may lie across a wall.
bool cast_axis(entity* e, const collision_capsule* c, const vector3d& up, terrain_cast& out)
{
  vector3d a = c->get_world_end() - c->get_world_base();
  if (a.length2() <= 0.001f)
    return false;
  a.normalize();
  if (!(std::fabs(dot(a, up)) < 0.8f))
    return false;
  e->update_colgeom(nullptr);
  const vector3d base = c->get_world_base(), end = c->get_world_end();
  // The casts skip capsules, so they never find the entity itself.
  const terrain* t = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
  bool hit = false;
  for (const bool forward : {true, false})
  {
    const vector3d& from = forward ? base : end;
    const sector* s = t ? t->find_sector(from) : nullptr;
    if (!s || !s->node)
      continue;
    const unsigned int flags = QUERY_TERRAIN | QUERY_ENTITY_COLLISION | QUERY_SKIP_CAPSULES;
    if (find_intersection(from, forward ? end : base, s->node, flags, &out.hit, &out.normal, nullptr, nullptr))
    {
      out.axis = true;
      out.forward = forward;
      hit = true;
      break;
    }
  }
  return hit;
}
} // namespace

void world_state::collide_with_terrain(entity* e)
{
  physical_interface* phys = e->physical_ifc();
  if (!phys || !e->are_collisions_active() || !e->are_terrain_collisions_active() ||
      e->get_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN))
    return;
  vector3d L = e->get_last_position(), c = e->get_abs_position();
  if ((c - L).length2() < 0.0001f)
    return;
  const vector3d up = e->get_abs_po().get_y_facing();
  const collision_capsule* cap = capsule_of(e);
  const float r = cap ? cap->get_core_radius() : 0.0f;
  const ai_interface* ai = e->ai_ifc();
  const bool special = world.is_hero(e) || (ai && g_brain_hooks.super_collisions(ai));
  const int attempts = special ? special_terrain_attempts : terrain_attempts;

  const bool entities = special || !ai || g_brain_hooks.moves_against_entities(ai, e->is_visible());
  const unsigned int flags =
      entities ? QUERY_TERRAIN | QUERY_ENTITY_COLLISION | QUERY_SKIP_CAPSULES : QUERY_TERRAIN;
  const bool self_skipped = finds_itself_never(cap, flags);

  bool hit = true;
  for (int attempt = 0; hit && attempt < attempts; ++attempt)
  {
    if (attempt > 0)
    {
      L = e->get_last_position();
      c = e->get_abs_position();
    }
    terrain_cast cast{L, c, ZEROVEC, ZEROVEC};
    hit = cast_line(e, L, L + lengthened(c - L, r), flags, self_skipped, cast);
    const capsule* last = e->get_last_capsule();
    if (!hit && special && e->is_frame_delta_valid() && cap && last)
    {
      e->update_colgeom(nullptr);
      const std::pair<vector3d, vector3d> ends[2] = {{last->base, cap->get_world_base()},
                                                     {last->end, cap->get_world_end()}};
      for (const auto& [from, to] : ends)
        if (!hit && cast_line(e, from, from + lengthened(to - from, r), flags, self_skipped, cast))
        {
          hit = true;
          cast.from = from;
          cast.to = to;
        }
    }
    if (!hit && cap)
      hit = cast_axis(e, cap, up, cast);
    if (!hit)
      break;
    const vector3d n = cast.normal;
    const float n2 = n.length2();
    if (!(n2 > 0.001f && n2 < 2.0f))
      break;

    vector3d P;
    const vector3d moved = cast.to - cast.from;
    if (cast.axis)
    {
      const vector3d q = cast.forward ? cap->get_world_end() : cap->get_world_base();
      P = c + n * (std::fabs(dot(cast.hit - q, n)) * std::sqrt(n2) + r + 0.001f);
    }
    else if (dot(moved, n) < 0.0f)
    {
      const vector3d nh = normalized({n.x, 0.0f, n.z});
      const vector3d nv = normalized({0.0f, n.y, 0.0f});
      P = e->get_last_position() + moved - dot(moved, nh) * nh - dot(moved, nv) * nv;
    }
    else
    {
      const float k = r - (cast.to - cast.hit).length();
      P = k > 0.0f ? c + n * k : e->get_last_position();
    }
    entity_set_abs_position(e, standing_corrected(e, e->get_abs_position(), P));
    vector3d v = phys->get_velocity();
    remove_component(v, n);
    phys->set_velocity(v);
    phys->set_flag(physical_interface::COLLIDED_THIS_FRAME, true);
    phys->set_last_collision_normal(n);
    phys->set_flag(physical_interface::EXT_COLLIDED_LAST_FRAME, true);
  }
  if (!hit)
    return;
  entity_set_abs_position(e, standing_corrected(e, e->get_abs_position(), e->get_last_position()));
  phys->set_velocity(ZEROVEC);
}
