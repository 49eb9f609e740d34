#pragma once

// The running level; only what the entity code asks of it so far.
class world_dynamics_system
{
public:
  float get_global_time_dilation() const { return global_time_dilation; }
  void set_global_time_dilation(float d) { global_time_dilation = d; }

private:
  float global_time_dilation = 1.0f;
};

extern world_dynamics_system* g_world_ptr;
