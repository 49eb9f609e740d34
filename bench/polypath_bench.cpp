// The navigation mesh: reading ".path" files of 1,000 and 10,000 cells (text and binary) from
// the disc through the file manager, linking included; then, on the larger, finding the cell
// for points spread over it and searching paths between far cells.
#include "world/ai_polypath.h"
#include "bench_disc.h"
#include "core/chunk_file.h"
#include "tools/polypath_writer.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

namespace
{
// columns x rows unit squares, two cells each.
polypath_source mesh_of(int cells)
{
  const int rows = cells >= 10000 ? 50 : 20;
  return grid_polypath(cells / (2 * rows), rows, {0, 0, 0}, 1.0f);
}

struct polypath_disc
{
  polypath_disc()
  {
    root = make_bench_disc();
    write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
    write_file(root / "tk_paths.txt", "[.PATH]\n\\\n");
    for (int cells : {1000, 10000})
    {
      const polypath_source s = mesh_of(cells);
      write_file(root / ("mesh" + std::to_string(cells) + ".path"), s.as_text());
      write_file(root / ("mesh" + std::to_string(cells) + "b.path"), s.as_binary());
    }
    engine.emplace();
  }
  ~polypath_disc()
  {
    engine.reset();
    std::filesystem::remove_all(root);
  }
  std::filesystem::path root;
  std::optional<bench_engine> engine;
};

polypath_disc& disc()
{
  static polypath_disc d;
  return d;
}

// Range 0: the cells; range 1: 0 text, 1 binary.
void polypath_load(benchmark::State& state)
{
  disc();
  const std::string name =
      "mesh" + std::to_string(state.range(0)) + (state.range(1) ? "b" : "") + ".path";
  std::size_t cells = 0;
  for (auto _ : state)
  {
    ai_polypath mesh;
    chunk_file file;
    file.open(stringx(name.c_str()));
    serial_in(file, &mesh);
    cells = mesh.get_cells().size();
    benchmark::DoNotOptimize(mesh.count_links());
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(polypath_load)->Args({1000, 0})->Args({1000, 1})->Args({10000, 0})->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

ai_polypath& large_mesh()
{
  static ai_polypath mesh;
  if (mesh.get_cells().empty())
    build_polypath(mesh_of(10000), mesh);
  return mesh;
}

// Points over the 100 x 50 mesh, 0.5 to 3 above it, no regions: every cell is a candidate.
void polypath_closest_cell(benchmark::State& state)
{
  const ai_polypath& mesh = large_mesh();
  int k = 0;
  for (auto _ : state)
  {
    const vector3d p{static_cast<float>((k * 37) % 100) + 0.3f, 0.5f + static_cast<float>(k % 6) * 0.5f,
                     static_cast<float>((k * 11) % 50) + 0.6f};
    benchmark::DoNotOptimize(mesh.closest_cell(p, nullptr, nullptr));
    ++k;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(polypath_closest_cell)->Unit(benchmark::kMicrosecond);

// Searches between cells far apart on the mesh (a third of it to all of it), each with its waypoints.
void polypath_find_path(benchmark::State& state)
{
  ai_polypath& mesh = large_mesh();
  const std::vector<ai_polypath_cell*>& cells = mesh.get_cells();
  ai_path path;
  std::size_t k = 0;
  double waypoints = 0;
  for (auto _ : state)
  {
    ai_polypath_cell* from = cells[(k * 7919) % (cells.size() / 3)];
    ai_polypath_cell* to = cells[cells.size() - 1 - (k * 104729) % (cells.size() / 3)];
    if (!mesh.find_path(path, from, from->center, to, to->center, 0.25f))
      state.SkipWithError("no path");
    waypoints += static_cast<double>(path.waypoints.size());
    ++k;
  }
  state.counters["waypoints"] = waypoints / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(polypath_find_path)->Unit(benchmark::kMicrosecond);
} // namespace
