#include "world/world_dynamics_system.h"

world_dynamics_system* g_world_ptr = nullptr;
