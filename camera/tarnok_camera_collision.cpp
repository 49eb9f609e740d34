#include "camera/tarnok_camera.h"

bool tarnok_camera::collision_correct_position(vector3d&) { return false; }
