#pragma once
// The lane code of gx_lanes.cpp in its two builds: for the baseline x86-64 target, and
// again with AVX2's wider vectors, which fill_triangle_in_lanes takes where the host has them.
#include "console/gx_pixel.h"

namespace console::gx::detail {

void fill_triangle_in_narrow_lanes(const triangle_job& t);
// Runs only on a host with AVX2.
void fill_triangle_in_wide_lanes(const triangle_job& t);

// Whether the host runs the wide build.
bool wide_lanes_supported();
// On, the narrow build draws even where the wide one could (so that tests reach both).
void force_narrow_lanes(bool on);

// The triangles either build has shaded through a fused chain.
extern std::uint64_t fused_triangles;

}
