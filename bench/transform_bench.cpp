/*
 * Times products, an inverse and a slerp on fixed inputs. Operands are built before each loop, and
 * DoNotOptimize on an input makes the compiler assume it may have changed, so the result can't be
 * computed once and reused.
 */
#include "core/transform.h"

#include <benchmark/benchmark.h>

namespace
{
po make_po(float angle, const vector3d& position)
{
  po p;
  p.set_rot({1, 2, 3}, angle);
  p.set_position(position);
  return p;
}

void po_product(benchmark::State& state)
{
  po a = make_po(0.7f, {1, 2, 3});
  const po b = make_po(-0.3f, {4, 5, 6});
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(a);
    po r = a * b;
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(po_product);

void po_fast_mul_in_place(benchmark::State& state)
{
  po a = make_po(0.7f, {1, 2, 3});
  // The product is written back into a, so every pass starts from the last; the zero position adds
  // no translation that would grow with the iteration count.
  const po b = make_po(1e-3f, {0, 0, 0});
  for (auto _ : state)
  {
    fast_po_mul(a, a, b);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(po_fast_mul_in_place);

void po_inverse(benchmark::State& state)
{
  po a = make_po(0.7f, {1, 2, 3});
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(a);
    const po& r = a.inverse();
    benchmark::DoNotOptimize(&r);
  }
}
BENCHMARK(po_inverse);

void matrix4x4_product(benchmark::State& state)
{
  matrix4x4 a;
  a.make_rotate({0.6f, 0, 0.8f}, 1.1f);
  matrix4x4 b;
  b.make_projection(1.0f, 0.75f, 1.0f, 100.0f, 0.0f);
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(a);
    matrix4x4 r = a * b;
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(matrix4x4_product);

void quaternion_slerp(benchmark::State& state)
{
  quaternion a = make_po(0.2f, ZEROVEC).get_quaternion();
  const quaternion b = make_po(1.7f, ZEROVEC).get_quaternion();
  float t = 0.0f;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(a);
    quaternion r = slerp(a, b, t);
    benchmark::DoNotOptimize(r);
    // Sweeps t upward in steps of 0.01, then restarts at 0; a t just under 1 still gets a step, so
    // slerp can be given slightly more than 1.
    t = t < 1.0f ? t + 0.01f : 0.0f;
  }
}
BENCHMARK(quaternion_slerp);
}
