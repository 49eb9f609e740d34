// Segment queries against a collision mesh of about 10,000 faces: a 71 x 71 grid of
// floor squares (10,082 triangles), probed straight down and along slanted segments.
#include "tools/world_writer.h"
#include "geometry/cg_mesh.h"
#include "geometry/collision_tests.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// Times single calls to collide_segment_mesh, cycling through 1,024 segments made before the timed
// loop. Both benchmarks share one mesh, built on the first call to run, and differ only in the
// slant they pass.
constexpr int grid = 71;

struct grid_mesh
{
  grid_mesh()
  {
    const std::string bytes = write_collision_mesh(floor_grid(grid, 1.0f));
    // The division rounds down, so the extra word makes room for a partial last one: 10 bytes get
    // 3 words. Using 32-bit words also aligns the image to 4 bytes.
    words.resize(bytes.size() / 4 + 1);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    mesh = std::make_unique<cg_mesh>(reinterpret_cast<unsigned char*>(words.data()),
                                     static_cast<int>(bytes.size()), stringx("grid.colb"));
  }
  // Declared before mesh, so the buffer is destroyed after it.
  std::vector<std::uint32_t> words;
  std::unique_ptr<cg_mesh> mesh;
};

std::vector<std::pair<vector3d, vector3d>> segments(float slant)
{
  // The fixed seed gives both slants the same start points.
  std::mt19937 gen(1);
  std::uniform_real_distribution<float> across(0.0f, static_cast<float>(grid));
  std::vector<std::pair<vector3d, vector3d>> out;
  for (int i = 0; i < 1024; ++i)
  {
    const vector3d a{across(gen), 2.0f, across(gen)};
    // Slant 3 shifts the end by 3 in x and 1.5 in z, so it can lie beyond the grid.
    out.push_back({a, a + vector3d{slant, -4.0f, slant * 0.5f}});
  }
  return out;
}

void run(benchmark::State& state, float slant)
{
  static grid_mesh g;
  const auto probes = segments(slant);
  size_t i = 0;
  int hits = 0;
  for (auto _ : state)
  {
    // The mask wraps 1024 to 0 and must stay one less than the probe count, a power of two.
    const auto& [a, b] = probes[i++ & 1023];
    vector3d hit, normal;
    hits += collide_segment_mesh(a, b, g.mesh.get(), hit, normal, 0, b - a);
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["faces"] = g.mesh->get_num_faces();
}

void segment_down_onto_10k_face_mesh(benchmark::State& state)
{
  run(state, 0.0f);
}

void slanted_segment_onto_10k_face_mesh(benchmark::State& state)
{
  run(state, 3.0f);
}
}

BENCHMARK(segment_down_onto_10k_face_mesh);
BENCHMARK(slanted_segment_onto_10k_face_mesh);
