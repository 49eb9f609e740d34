#pragma once

#include "entity/generic_interface.h"

#include <cstdint>

// An entity's own time factor and how it combines with the world's.
class time_interface : public entity_interface
{
public:
  enum time_mode_t : int32_t
  {
    GLOBAL_ONLY = 0,
    OWN_ONLY = 1,
    OWN_TIMES_GLOBAL = 2
  };

  explicit time_interface(entity* owner) : entity_interface(owner) {}

  bool get_ifc_num(const pstring& name, float& out) override;
  bool set_ifc_num(const pstring& name, float value) override;

  float calc_time_dilation() const;

  float get_time_dilation() const { return time_dilation; }
  void set_time_dilation(float d) { time_dilation = d; }
  int32_t get_time_mode() const { return time_mode; }
  void set_time_mode(int32_t m) { time_mode = m; }

private:
  float time_dilation = 1.0f;
  int32_t time_mode = OWN_TIMES_GLOBAL;
};

// The global slow-motion effect: for a while the world's time runs at another factor.
class matrix_emulator
{
public:
  void enter_the_matrix(float duration, float dilation);
  void exit_the_matrix();
  void frame_advance(float dt);

  bool is_running() const { return remaining_time >= 0.0f; }
  // The game's slow-motion cheat; without it the effect neither starts nor runs.
  void set_cheat_enabled(bool on) { cheat_on = on; }
  bool cheat_enabled() const { return cheat_on; }
  float get_remaining_time() const { return remaining_time; }

private:
  void restore_time();

  float remaining_time = -1.0f;
  bool cheat_on = false;
};

extern matrix_emulator g_matrix_emulator;
