#pragma once

class script_library_class;

// The entity library's first registration comes in parts, each registering its rows in order.
// Rows 1 to 19: placement and facing.
void register_entity_placement_functions(script_library_class* type);
// Rows 20 to 30: timed rotation and translation.
void register_entity_motion_functions(script_library_class* type);
// Rows 31 to 53: regions, comparisons, flags, signals and damage.
void register_entity_state_functions(script_library_class* type);
