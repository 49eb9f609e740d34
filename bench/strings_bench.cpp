/*
 * Times copying, assigning and comparing stringx values, with the sources built outside the timed
 * loops and each result passed to DoNotOptimize so the work is kept.
 */
#include "core/stringx.h"

#include <benchmark/benchmark.h>

static void string_copy(benchmark::State& state)
{
  const stringx source("levels\\city\\city01.gcs");
  for (auto _ : state)
  {
    stringx copied(source);
    benchmark::DoNotOptimize(copied.c_str());
  }
}
BENCHMARK(string_copy);

static void string_assignment(benchmark::State& state)
{
  const stringx a("entity_name_one");
  const stringx b("entity_name_two");
  stringx target;
  for (auto _ : state)
  {
    // Two different 15-character texts alternate, so the target never already holds the text it is
    // given.
    target = a;
    target = b;
    benchmark::DoNotOptimize(target.c_str());
  }
}
BENCHMARK(string_assignment);

// Equal texts in two buffers (a forked buffer is not shared), so the compare runs over every block.
static void string_equality(benchmark::State& state)
{
  const stringx a("characters\\hero\\anims\\run_forward");
  stringx b(a);
  b.lock();
  // Shares its first 26 characters with a, then differs.
  stringx other("characters\\hero\\anims\\run_backward");
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(a == b);
    benchmark::DoNotOptimize(a == other);
  }
}
BENCHMARK(string_equality);
