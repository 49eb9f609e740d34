// Items on a floor level. `item_pickup_pass`: the world's pickup pass over 1,000 health packs
// made from one item file (the first from the file, the rest copies of it) on a grid round
// the hero, who has no damage points and so refuses the few within his reach every frame;
// the figure is microseconds a pass. `effect_spawns_warm_cache`: 20 spawners sharing one warm
// cache of 5 effect entities (one fills it, 19 copy it), each spawning once for a held item and advancing its share a
// frame; the "spawns" rate is spawns per second.
#include "bench_disc.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "entity/cached_special_effect.h"
#include "entity/item.h"
#include "tools/item_file_writer.h"
#include "tools/world_writer.h"
#include "level/entity_maker.h"
#include "geometry/region.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace
{
constexpr float item_frame_time = 1.0f / 60.0f;

class item_level
{
public:
  item_level()
  {
    root = make_bench_disc();
    write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
    write_file(root / "tk_paths.txt", "[.TERX]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n[.ENX]\n\\\n");
    write_file(root / "levels" / "items.terx", floor_terrain().items().as_text());
    write_file(root / "levels" / "items.scn", "items\nitems.terx\nno_script\n");
    write_file(root / "levels" / "items.sin", "");
    write_file(root / "levels" / "pack.ent", write_item_ent("pack"));
    write_file(root / "levels" / "pack.enx", write_item_enx({"HEALTH", 25}));
    write_file(root / "fx" / "flash.ent", "NEWENT\nnode flash\nentity\nchunkend\n");
    engine.emplace();
    entity::register_signals();
    item::register_signals();
    engine->load_quietly("levels\\items", "none");
    for (region* r : engine->world->get_the_terrain()->get_regions())
      r->set_active(true);
    hero = new entity(entity_id("HERO"), EFLAG_VISIBLE);
    hero->set_rel_po(po({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    engine->world->add_to_entities(hero);
    hero->compute_sector(*engine->world->get_the_terrain(), false);
    engine->world->set_hero(0, hero);
  }
  ~item_level()
  {
    engine.reset();
    std::filesystem::remove_all(root);
  }

  // `count` packs on a grid 1.5 apart centred on the hero.
  void add_packs(int count)
  {
    const int side = 32;
    for (int i = 0; i < count; ++i)
    {
      po where = po_identity_matrix;
      where.set_position({(i % side - side / 2) * 1.5f, 1.0f, (i / side - side / 2) * 1.5f});
      g_entity_maker->create_entity_or_subclass(stringx("levels\\pack"), entity_id(("PACK" + std::to_string(i)).c_str()),
                                                where, stringx(), 0x1, nullptr);
    }
  }

  std::filesystem::path root;
  std::optional<bench_engine> engine;
  entity* hero = nullptr;
};

void item_pickup_pass(benchmark::State& state)
{
  item_level l;
  l.add_packs(static_cast<int>(state.range(0)));
  l.engine->world->frame_advance(item_frame_time);
  for (auto _ : state)
    item::check_world_pickups();
  state.counters["items"] = static_cast<double>(l.engine->world->get_items().size());
}
BENCHMARK(item_pickup_pass)->Arg(1000)->Unit(benchmark::kMicrosecond);

void effect_spawns_warm_cache(benchmark::State& state)
{
  item_level l;
  auto* blaster = new handheld_item(entity_id("BLASTER"), ITEM, EFLAG_VISIBLE);
  blaster->usage_type = item::GUN;
  l.engine->world->add_item(blaster);
  l.hero->add_item(blaster);
  std::array<std::unique_ptr<cached_special_effect>, 20> copies;
  for (auto& c : copies)
    c = std::make_unique<cached_special_effect>();
  cached_special_effect& templ = *copies[0];
  templ.effect_name = "fx\\flash";
  templ.lifetime = 0.5f;
  templ.alpha_percent = 0.5f;
  templ.fill_cache();
  for (std::size_t i = 1; i < copies.size(); ++i)
    copies[i]->copy_from(templ);
  const vector3d at{1.0f, 1.0f, 1.0f}, facing{0.0f, 0.0f, 1.0f};
  for (auto _ : state)
  {
    for (auto& c : copies)
      c->spawn(false, at, facing, blaster, nullptr, nullptr, at, false, true);
    for (auto& c : copies)
      c->frame_advance(item_frame_time);
  }
  state.counters["spawns"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * copies.size(), benchmark::Counter::kIsRate);
}
BENCHMARK(effect_spawns_warm_cache)->Unit(benchmark::kMicrosecond);
} // namespace
