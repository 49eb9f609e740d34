#pragma once

// Puts the world's answers behind entity/running_world.h; every world made calls it.
void install_running_world_face();
