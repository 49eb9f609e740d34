// Which build of the lane code draws, picked once from what the host's processor has.
#include "console/gx_lanes.h"

namespace console::gx::detail {

namespace {

bool narrow_forced = false;

}

bool wide_lanes_supported()
{
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return supported;
}

void force_narrow_lanes(bool on) { narrow_forced = on; }

std::uint64_t fused_triangles = 0;

std::uint64_t fused_triangle_count() { return fused_triangles; }

void fill_triangle_in_lanes(const triangle_job& t)
{
  if (!narrow_forced && wide_lanes_supported())
    fill_triangle_in_wide_lanes(t);
  else
    fill_triangle_in_narrow_lanes(t);
}

}
