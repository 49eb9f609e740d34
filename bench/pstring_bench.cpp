/*
 * Times equality between packed strings: each pass compares 26 names, differing only in their last
 * letter, with the one ending in z, and the item rate counts single comparisons.
 */
#include "core/pstring.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Names that share their first words, so equality has to look at every word.
std::vector<pstring> similar_names()
{
  std::vector<pstring> names;
  for (char last = 'a'; last <= 'z'; ++last)
  {
    char text[] = "characters\\hero\\anims\\idle_breathe_0_";
    // sizeof includes the terminating null, so this is the final underscore.
    text[sizeof text - 2] = last;
    names.emplace_back(text);
  }
  return names;
}

void packed_name_equality(benchmark::State& state)
{
  const std::vector<pstring> names = similar_names();
  const pstring wanted = names.back();
  for (auto _ : state)
  {
    int hits = 0;
    for (const pstring& name : names)
      hits += name == wanted;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(packed_name_equality);

}  // namespace
