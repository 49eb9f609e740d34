/*
 * Builds small levels from generated files and fills them with box props and capsule bodies for
 * collision tests. A test first calls load, which writes the terrain and scene files and loads the
 * scene, then adds entities and steps the world with run. The add functions give an entity its
 * collision geometry, hand it to the world and only then place it, since placing also works out
 * its sector in the loaded terrain.
 */
#include "support/collision_level.h"

#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "support/world_fixture.h"
#include "geometry/collision_geometry.h"
#include "geometry/terrain.h"

namespace
{
const char search_paths[] = "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n";

} // namespace

collision_body::collision_body(const char* name, unsigned int flags) : entity(entity_id(name), ENTITY, flags) {}

void collision_body::walk(const vector3d& s)
{
  step = s;
  // The zero delta only starts the record; the body first moves in its next frame_advance.
  set_frame_delta_trans({0, 0, 0}, 1.0f);
}

void collision_body::frame_advance(float dt)
{
  if (step.length2() > 0.0f)
  {
    // Position and delta are set together, before the base class runs, so the delta matches where
    // the body now stands. With a zero step neither is touched here.
    entity_set_abs_position(this, get_abs_position() + step);
    set_frame_delta_trans(step, dt);
  }
  entity::frame_advance(dt);
}

collision_level::collision_level(const std::string& more_search_paths)
    : level_fixture(search_paths + more_search_paths)
{
  anim_ids.init();
}

// The world goes first, after the entity maker's pools: its entities hold meshes read from
// the images kept here.
collision_level::~collision_level() { drop_world(); }

void collision_level::load(const terrain_source& t)
{
  disc.write("levels\\door.txtmesh", two_room_portal_mesh());
  disc.write("levels\\tiny.terx", t.items().as_text());
  disc.write("levels\\tiny.scn", "tiny\ntiny.terx\nno_script\n");
  disc.write("levels\\tiny.sin", "");
  const std::string reports = reports_of([&] { world->load_scene(stringx("levels\\tiny"), stringx("hero")); });
  ASSERT_NE(world->get_the_terrain(), nullptr) << reports;
}

void collision_level::load(const grid_terrain& g)
{
  // The meshes must be on the disc before the scene that uses them is loaded.
  for (const auto& [name, mesh] : g.portal_meshes)
    disc.write("levels\\" + name + ".txtmesh", mesh);
  load(g.source);
}

void collision_level::place(entity* e, const vector3d& at)
{
  po where = e->get_rel_po();
  where.set_position(at);
  e->set_rel_po(where);
  e->dirty_family(false);
  if (world->get_the_terrain())
    e->compute_sector(*world->get_the_terrain(), false);
}

entity* collision_level::add_prop(const char* name, const vector3d& at, const vector3d& half)
{
  auto* e = new collision_body(name, EFLAG_VISIBLE | EFLAG_SHARED_COLMESH);
  meshes.emplace_back(box_mesh(-half, half));
  // release() gives up ownership so that the mesh can go to the entity; the image behind it stays
  // in meshes.
  cg_mesh* mesh = meshes.back().mesh.release();
  mesh->set_owner(e);
  e->set_colgeom(mesh);
  // As its visual would make it.
  e->set_radius(mesh->get_radius());
  e->set_collisions_active(true, true);
  e->set_character_collisions_active(true);
  e->set_terrain_collisions_active(true);
  world->add_to_entities(e);
  place(e, at);
  e->compute_bounding_box();
  e->region_update_poss_collide();
  // Comes last, once the entity's box and regions are up to date.
  if (terrain* t = world->get_the_terrain())
    t->sort_entities_within_each_region();
  return e;
}

collision_body* collision_level::add_body(const char* name, const vector3d& at, float r, float height)
{
  auto* e = new collision_body(name);
  auto* cap = new collision_capsule(e);
  // The end points lie r inside the ends: with r 0.5 and height 2 they are at y 0.5 and 1.5, and
  // the capsule spans 0 to 2. Its farthest point from the origin is then height away, hence the
  // radius set below.
  cap->set_capsule({{0, r, 0}, {0, height - r, 0}, r});
  e->set_colgeom(cap);
  e->set_radius(height);
  e->set_collisions_active(true, true);
  e->set_character_collisions_active(true);
  e->set_terrain_collisions_active(true);
  e->set_stationary(false);
  world->add_to_entities(e);
  place(e, at);
  // Uses the placement just made, so it must follow place.
  cap->xform(e->get_abs_po());
  return e;
}

physical_interface* collision_level::give_physics(entity* e, bool enabled, bool gravity)
{
  physical_interface* p = e->create_physical_ifc();
  p->set_flag(physical_interface::ENABLED, enabled);
  p->set_gravity(gravity);
  p->set_mass(1.0f);
  world->guarantee_active(e);
  return p;
}

collision_body* collision_level::add_moving_body(const std::string& name, const vector3d& at, float r, float height,
                                                 float dt)
{
  collision_body* b = add_body(name.c_str(), at, r, height);
  give_physics(b, true, false);
  b->set_frame_delta_trans({0, 0, 0}, dt);
  return b;
}

void collision_level::run(int frames, float dt)
{
  for (int i = 0; i < frames; ++i)
    world->frame_advance(dt);
}
