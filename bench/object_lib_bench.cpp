// Script threads driving entities through the object libraries: 1,000 threads, each moving
// its own entity a little every frame by a timed wait ("wait_translate_WCS(vector3d,num)" over
// one frame's time) and, each frame, reading its position and facing and setting its facing
// and relative position again. The figure is microseconds per world frame.
#include "bench_disc.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "game/script_functions.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "tools/script_assembler.h"
#include "tools/world_writer.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

namespace
{
constexpr float mover_frame_time = 1.0f / 60.0f;

const char mover_script[] = R"sx(object _movers global
static 12
function _movers()
ret
end
function mover(entity)
loop:
psh local -4
bsl entity "get_abs_position()"
pop static size 12 _movers 0
psh local -4
psh local -4
bsl entity "get_facing()"
bsl entity "set_xz_facing(vector3d)"
psh local -4
psh local -4
bsl entity "get_rel_position()"
bsl entity "set_rel_position(vector3d)"
psh local -4
psh imm 0.01
psh imm 0
psh imm 0
psh imm 0.016666668
bsl entity "wait_translate_WCS(vector3d,num)"
bra loop
end
)sx";

class mover_level
{
public:
  mover_level()
  {
    root = make_bench_disc();
    write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
    write_file(root / "tk_paths.txt", "[.TERX]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.SX]\n\\\n[.SXB]\n\\\n");
    write_file(root / "levels" / "movers.terx", floor_terrain().items().as_text());
    write_file(root / "levels" / "movers.scn", "movers\nmovers.terx\nscript_file: movers.sx\n");
    write_file(root / "levels" / "movers.sin", "");
    const script_assembly code = assemble_script(mover_script);
    write_file(root / "levels" / "movers.sx", code.sx);
    write_file(root / "levels" / "movers.sxb", code.code);
    engine.emplace();
    register_script_libs();
    engine->load_quietly("levels\\movers", "none");
  }
  ~mover_level()
  {
    engine.reset();
    std::filesystem::remove_all(root);
  }

  // `count` entities on a grid, each with its mover thread.
  void add_movers(int count)
  {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    for (int i = 0; i < count; ++i)
    {
      auto* e = new entity(entity_id(("MOVER" + std::to_string(i)).c_str()), ENTITY, EFLAG_VISIBLE);
      po where = po_identity_matrix;
      where.set_position({(i % side) * 1.5f, 1.0f, (i / side) * 1.5f});
      e->set_rel_po(where);
      engine->world->add_to_entities(e);
      e->compute_sector(*engine->world->get_the_terrain(), false);
      script::function(stringx("mover(entity)"), e);
    }
  }

  std::filesystem::path root;
  slc_manager types;
  std::optional<bench_engine> engine;
};

void script_movers_frame(benchmark::State& state)
{
  mover_level l;
  l.add_movers(static_cast<int>(state.range(0)));
  for (int i = 0; i < 10; ++i)
    l.engine->world->frame_advance(mover_frame_time);
  for (auto _ : state)
    l.engine->world->frame_advance(mover_frame_time);
  state.counters["threads"] = static_cast<double>(state.range(0));
}
BENCHMARK(script_movers_frame)->Arg(1000)->Iterations(300)->Unit(benchmark::kMicrosecond);
} // namespace
