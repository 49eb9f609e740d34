#pragma once

// The flags of the level's segment and sphere queries (world/intersection_queries.h), which
// entities ask through the running world too.

// Query flags: what a query tests.
enum query_flag : unsigned int
{
  QUERY_TERRAIN = 0x1,
  QUERY_ENTITY_COLLISION = 0x2,
  QUERY_BEAMABLE = 0x4,
  QUERY_SCANNABLE = 0x8,
  // Searches the camera-collision lists and accepts entities with camera collision.
  QUERY_CAMERA_COLLISION = 0x10,
  // Entities that block sight: a geometry, no AI, not seen through.
  QUERY_BLOCKS_SIGHT = 0x20,
  QUERY_CAPSULES = 0x40,
  // Segments start where each tested entity's frame delta carries the start.
  QUERY_FOLLOW_FRAME_DELTA = 0x80,
  // line_info only: keep the start region, classify the hit, find the hit's region.
  QUERY_KEEP_START_REGION = 0x100,
  QUERY_CLASSIFY = 0x200,
  QUERY_HIT_REGION = 0x400,
  // Only mesh faces turned toward the segment.
  QUERY_FAST = 0x1000,
  QUERY_SKIP_CAPSULES = 0x2000,
  QUERY_SKIP_INVISIBLE = 0x4000,
  QUERY_SKIP_UNTARGETABLE = 0x8000,
  QUERY_ANY_ENTITY = 0x7e
};
