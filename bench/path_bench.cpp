// Path searches on level-like graphs of about 100 nodes: a ring with chords, a chain and a
// grid, with and without a result path, and to the nearest marked node. The grid series
// shows where the exhaustive search first meets its edge budget.
#include "console/debug_output.h"
#include "core/path_graph.h"
#include "tools/path_writer.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
region_node somewhere{nullptr};

// Edge weights vary as in a level, so costs and directions disagree now and then.
void vary_weights(path_graph_source& s)
{
  for (size_t i = 0; i < s.edges.size(); ++i)
    s.edges[i].weight = 1.0f + static_cast<float>((i * 7) % 5) * 0.5f;
}

std::unique_ptr<path_graph> make(path_graph_source s)
{
  console::debug_output::set_enabled(false);
  g_path_graph_hooks = path_graph_hooks();
  g_path_graph_hooks.find_region = [](const vector3d&) { return &somewhere; };
  vary_weights(s);
  auto g = std::make_unique<path_graph>();
  build_path_graph(s, *g);
  // Every tenth node is marked for the mask searches.
  for (int i = 0; i < g->get_num_nodes(); i += 10)
    g->get_node(i)->flags |= 0x0100;
  return g;
}

path_graph_source level_like(int kind)
{
  switch (kind)
  {
  case 0: return ring_graph("RING", 100, {0, 0, 0}, 40.0f, 7);
  case 1: return chain_graph("CHAIN", 100, {0, 0, 0}, {1.5f, 0, 0.25f});
  default: return grid_graph("GRID", 10, 10, {0, 0, 0}, 3.0f);
  }
}

const char* const kind_names[] = {"ring with chords", "chain", "10 x 10 grid"};

// Range 0: the graph kind; range 1: 0 no result path, 1 with one, 2 mask search with one.
void find_path_on(benchmark::State& state)
{
  const int kind = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  auto g = make(level_like(kind));
  const int n = g->get_num_nodes();
  path result;
  long edges = 0;
  long capped = 0;
  int pair = 0;
  for (auto _ : state)
  {
    // Start and goal pairs spread over the graph.
    const int from = (pair * 37) % n;
    const int to = (pair * 53 + n / 2) % n;
    ++pair;
    const bool found = mode == 2   ? g->find_path(g->get_node(from), nullptr, &result, 0x0100)
                       : mode == 1 ? g->find_path(g->get_node(from), g->get_node(to), &result, 0)
                                   : g->find_path(g->get_node(from), g->get_node(to), nullptr, 0);
    benchmark::DoNotOptimize(found);
    edges += g->get_search_edges_tried();
    capped += g->get_search_edges_tried() >= path_graph::search_edge_budget ? 1 : 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["edges_per_search"] = static_cast<double>(edges) / static_cast<double>(state.iterations());
  state.counters["capped_share"] = static_cast<double>(capped) / static_cast<double>(state.iterations());
  state.SetLabel(kind_names[kind]);
}

// Corner to corner with a result path on n x n grids: the budget stops the larger ones.
void cheapest_across_grid(benchmark::State& state)
{
  const int side = static_cast<int>(state.range(0));
  auto g = make(grid_graph("GRID", side, side, {0, 0, 0}, 3.0f));
  path result;
  for (auto _ : state)
    benchmark::DoNotOptimize(g->find_path(g->get_node(0), g->get_node(side * side - 1), &result, 0));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["edges_tried"] = g->get_search_edges_tried();
  state.counters["capped"] = g->get_search_edges_tried() >= path_graph::search_edge_budget ? 1 : 0;
}
} // namespace

BENCHMARK(find_path_on)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->ArgNames({"graph", "mode"});
BENCHMARK(cheapest_across_grid)->DenseRange(3, 12);
