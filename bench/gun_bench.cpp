// Guns. `ten_pellet_gun_into_100_targets`: a ten-pellet gun with a 20 degree spread, made
// from its entity file, held by a shooter at one end of a floor level and fired straight
// into a 10 x 10 grid of standing capsule targets with damage components (each pellet a cast
// through the world, the pellets on one target merged into one hit); the "pulls" rate is
// trigger pulls per second.
#include "bench_disc.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "items/gun.h"
#include "entity/item.h"
#include "tools/gun_file_writer.h"
#include "tools/item_file_writer.h"
#include "tools/world_writer.h"
#include "geometry/collision_geometry.h"
#include "level/entity_maker.h"
#include "geometry/region.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

namespace
{
// The constructor writes the disc files, starts the engine on them, then places the shooter, the
// targets and the gun; the destructor undoes this. The entity pointers are plain views into that
// world, so they are good only while engine holds a value. A null shotgun means the gun could not
// be made, and callers must test for it.
class gun_range
{
public:
  gun_range()
  {
    root = make_bench_disc();
    write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
    write_file(root / "tk_paths.txt", "[.TERX]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n[.ENX]\n\\\n");
    write_file(root / "levels" / "range.terx", floor_terrain().items().as_text());
    write_file(root / "levels" / "range.scn", "range\nrange.terx\nno_script\n");
    write_file(root / "levels" / "range.sin", "");
    write_file(root / "levels" / "shotgun.ent", "NEWENT\nnode shotgun\ngun\nchunkend\n");
    write_file(root / "levels" / "shotgun.enx",
               write_item_section({"GUN", 1}) +
                   write_gun_effects_section("ammo:\npellets 10\nchunkend\ntargeting:\nspread_deg 20\nmax_range 60\n"
                                             "chunkend\ndamage:\ndamage 1\nchunkend\n"));
    // The engine starts only after the files above are written, since the level load and the gun's
    // creation below name them.
    engine.emplace();
    entity::register_signals();
    item::register_signals();
    engine->load_quietly("levels\\range", "none");
    for (region* r : engine->world->get_the_terrain()->get_regions())
      r->set_active(true);
    shooter = standing("SHOOTER", {0.0f, 1.0f, -10.0f});
    for (int i = 0; i < 100; ++i)
    {
      // The remainder picks the column and the quotient the row: target 0 stands at x -5.4, z 4.0
      // and target 99 at x 5.4, z 14.8. From the shooter at z -10 the rows are 14 to 24.8 away,
      // well inside the gun's max_range of 60.
      entity* t = standing(("TARGET" + std::to_string(i)).c_str(), {(i % 10 - 4.5f) * 1.2f, 0.0f, 4.0f + (i / 10) * 1.2f});
      t->create_damage_ifc();
      // About a billion points against pellets of damage 1, so the targets outlast a long run and
      // later pulls meet the same grid as the first.
      t->damage_ifc()->set_max_hit_points(1 << 30);
      t->damage_ifc()->set_hit_points(1 << 30);
    }
    entity* made = g_entity_maker->create_entity_or_subclass(stringx("levels\\shotgun"), entity_id("SHOTGUN"),
                                                             po_identity_matrix, stringx(), 0, nullptr);
    // The type is checked before the static_cast, which checks nothing itself.
    shotgun = made && made->is_a_gun() ? static_cast<gun*>(made) : nullptr;
    if (shotgun)
    {
      shooter->add_item(shotgun);
      shotgun->set_owner(shooter);
    }
  }
  ~gun_range()
  {
    // The engine is destroyed first, while the directory it was started on still exists.
    engine.reset();
    std::filesystem::remove_all(root);
  }

  // An upright capsule of radius 0.4 and height 2 standing at p, looking along +z.
  entity* standing(const char* name, const vector3d& p)
  {
    auto* e = new entity(entity_id(name), EFLAG_VISIBLE | EFLAG_MAY_MOVE);
    auto* cap = new collision_capsule(e);
    // The segment ends lie one radius inside the capsule's tips, so it spans local y 0 to 2 and p
    // is the point at its feet.
    cap->set_capsule({{0.0f, 0.4f, 0.0f}, {0.0f, 1.6f, 0.0f}, 0.4f});
    e->set_colgeom(cap);
    e->set_radius(2.0f);
    e->set_collisions_active(true, true);
    po where = po_identity_matrix;
    where.set_position(p);
    e->set_rel_po(where);
    e->dirty_family(false);
    engine->world->add_to_entities(e);
    e->compute_sector(*engine->world->get_the_terrain(), false);
    // Uses the absolute pose, so it has to follow set_rel_po.
    cap->xform(e->get_abs_po());
    return e;
  }

  std::filesystem::path root;
  std::optional<bench_engine> engine;
  entity* shooter = nullptr;
  gun* shotgun = nullptr;
};

void ten_pellet_gun_into_100_targets(benchmark::State& state)
{
  gun_range range;
  if (!range.shotgun)
  {
    state.SkipWithError("the shotgun was not made");
    return;
  }
  std::size_t struck = 0;
  for (auto _ : state)
  {
    range.shotgun->apply_effects(range.shooter);
    struck += range.shotgun->get_hits().size();
  }
  state.counters["pulls"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Three pulls with 4, 5 and 3 hits give 12 / 3 = 4; the max keeps the divisor from being zero.
  state.counters["targets_per_pull"] =
      static_cast<double>(struck) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(ten_pellet_gun_into_100_targets)->Unit(benchmark::kMicrosecond);
} // namespace
