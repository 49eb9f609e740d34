#pragma once

class terrain;

// The running level; only what the entity code asks of it so far.
class world_dynamics_system
{
public:
  terrain* get_the_terrain() const { return the_terrain; }
  void set_the_terrain(terrain* t) { the_terrain = t; }

  float get_global_time_dilation() const { return global_time_dilation; }
  void set_global_time_dilation(float d) { global_time_dilation = d; }

private:
  float global_time_dilation = 1.0f;
  terrain* the_terrain = nullptr;
};

extern world_dynamics_system* g_world_ptr;
