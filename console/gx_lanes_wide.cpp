// The lane code built again for hosts with AVX2: the same source, its eight 32-bit lanes
// in one vector.
#define TARNOK_WIDE_LANES
#include "console/gx_lanes.cpp"
