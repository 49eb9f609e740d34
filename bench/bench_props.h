#pragma once

// Bodies and static boxed props of the benchmark levels: every prop's collision mesh is an
// instance of one box mesh read in place, sharing its image and tables as the shared bank's
// meshes do.

#include "entity/entity.h"
#include "tools/world_writer.h"
#include "geometry/cg_mesh.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// An entity whose collision geometry the benchmark sets.
class bench_body : public entity
{
public:
  explicit bench_body(unsigned int flags) : entity(ANONYMOUS, ENTITY, flags) {}
  using entity::set_colgeom;
};

// The box, 1 wide and deep and 1.5 high on its origin, that every prop's mesh is made from.
struct prop_image
{
  prop_image()
  {
    const std::string bytes = write_collision_mesh(box_mesh({-0.5f, 0, -0.5f}, {0.5f, 1.5f, 0.5f}));
    words.resize(bytes.size() / 4 + 1);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    size = static_cast<int>(bytes.size());
    box = std::make_unique<cg_mesh>(reinterpret_cast<unsigned char*>(words.data()), size, stringx("prop.colb"));
  }
  std::vector<std::uint32_t> words;
  int size = 0;
  std::unique_ptr<cg_mesh> box;
};

// Puts the entity at the point in the world, in its sector.
inline void place_in_world(entity* e, const vector3d& at, world_dynamics_system& world)
{
  po where;
  where.set_position(at);
  e->set_rel_po(where);
  e->dirty_family(false);
  world.add_to_entities(e);
  e->compute_sector(*world.get_the_terrain(), false);
}

// A colliding prop of the box at the point; the regions' entity lists want sorting after the
// last one.
inline entity* add_box_prop(world_dynamics_system& world, prop_image& image, const vector3d& at)
{
  auto* e = new bench_body(EFLAG_VISIBLE | EFLAG_SHARED_COLMESH);
  collision_geometry* mesh = image.box->make_instance(e);
  e->set_colgeom(mesh);
  e->set_radius(mesh->get_radius());
  e->set_collisions_active(true, true);
  e->set_terrain_collisions_active(true);
  place_in_world(e, at, world);
  e->compute_bounding_box();
  return e;
}
