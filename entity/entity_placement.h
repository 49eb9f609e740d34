#pragma once

#include "core/transform.h"
#include "core/vector.h"

class entity;

// World-space placement and measures of entities.
void entity_set_abs_position(entity* e, const vector3d& p);
void entity_set_abs_po(entity* e, const po& p);
// Re-parents e (null detaches it) keeping its world transform.
void entity_set_abs_parent(entity* e, entity* parent);
float entity_to_entity_distance_sq(entity* a, entity* b);
// World axes; members that stand for a skeleton bone have theirs corrected.
void get_corrected_axis_info(const entity* e, vector3d& x, vector3d& y, vector3d& z);
