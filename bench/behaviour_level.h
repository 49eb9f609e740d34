#pragma once

// An open floor on a temporary disc with the brains' files, where benchmarks stand capsule
// bodies and characters with active brains.

#include "ai/ai_interface.h"
#include "bench_disc.h"
#include "core/path_graph.h"
#include "entity/entity.h"
#include "entity/switch_obj.h"
#include "geometry/collision_geometry.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <filesystem>
#include <memory>
#include <optional>

// An entity whose collision capsule the benchmark sets.
class bench_body : public entity
{
public:
  explicit bench_body(unsigned int flags) : entity(entity_id::make_unique_id(), ENTITY, flags) {}
  using entity::set_colgeom;
};

// An open floor on a temporary disc, with the files the brains load.
class behaviour_level
{
public:
  behaviour_level()
  {
    root = make_bench_disc();
    write_brain_floor_level(root);
    engine.emplace();
    engine->anim_ids.init();
    engine->load_quietly("bench", "hero");
  }
  ~behaviour_level()
  {
    ai_interface::destroy_all_ai_interfaces();
    graph.reset();
    engine.reset();
    std::filesystem::remove_all(root);
  }
  behaviour_level(const behaviour_level&) = delete;
  behaviour_level& operator=(const behaviour_level&) = delete;

  // A standing capsule at the point, with every collision on.
  entity* body(const vector3d& at, bool cover)
  {
    auto* e = new bench_body(EFLAG_VISIBLE | EFLAG_MAY_MOVE);
    auto* cap = new collision_capsule(e);
    cap->set_capsule({{0.0f, 0.4f, 0.0f}, {0.0f, 1.4f, 0.0f}, 0.4f});
    e->set_colgeom(cap);
    e->set_radius(0.5f);
    e->set_collisions_active(true, true);
    e->set_ext_flag(EXFLAG_COVER, cover);
    place(e, at);
    cap->xform(e->get_abs_po());
    return e;
  }
  // A character with an active brain on the side, its eyes seeing 30 ahead.
  entity* character(const vector3d& at, uint32_t team, uint32_t enemies)
  {
    entity* e = body(at, false);
    ai_interface* ai = e->create_ai_ifc();
    ai->set_flag(ai_interface::flag_active, true);
    ai->team = team;
    ai->enemy_mask = enemies;
    ai->get_eyes().max_dist = 30.0f;
    ai->get_eyes().xz_arc = 3.0f;
    return e;
  }
  switch_obj* alarm(const vector3d& at)
  {
    auto* s = new switch_obj(entity_id::make_unique_id(), EFLAG_VISIBLE);
    s->set_alarm(true);
    place(s, at);
    return s;
  }
  path_graph* tether_graph()
  {
    graph = std::make_unique<path_graph>();
    for (int i = 0; i < 8; ++i)
      graph->add_node({static_cast<float>(i) * 4.0f - 14.0f, 0.5f, -6.0f}, 0);
    return graph.get();
  }

private:
  static void place(entity* e, const vector3d& at)
  {
    world_dynamics_system& world = *g_world_ptr;
    e->set_rel_po(po({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, at));
    e->dirty_family(false);
    world.add_to_entities(e);
    e->compute_sector(*world.get_the_terrain(), false);
    e->region_update_poss_collide();
  }

  std::filesystem::path root;
  std::optional<bench_engine> engine;
  std::unique_ptr<path_graph> graph;
};
