#pragma once

#include "core/vector.h"

class chunk_file;

// Six planes (a, b, c, d): a point p relative to the box's origin is inside a plane's
// half-space when a*p.x + b*p.y + c*p.z - d <= 0. The origin is kept by the box's user.
struct convex_box
{
  vector4d planes[6]{};
  vector3d bbox_min{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
  vector3d bbox_max{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
};

// Reads "planes" and "bbox" chunks until "chunkend"; a chunk given twice overwrites the first.
void serial_in(chunk_file& file, convex_box* box);
