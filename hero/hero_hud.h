#pragma once

#include "core/vector.h"

#include <cstdint>

// What the hero script library reaches of the level's HUD: the interface fills it in and the
// game installs it. Every call answers as if there were no HUD while none is installed or
// no level is loaded.
class hero_hud
{
public:
  virtual ~hero_hud() = default;

  virtual void show_status(bool shown) = 0;
  // Script handles of the parts scripts may hold: the stealth head, the compass and the
  // altimeter; 0 without a HUD.
  virtual std::uint32_t stealth_head() = 0;
  virtual std::uint32_t compass() = 0;
  virtual std::uint32_t altimeter() = 0;
  virtual void set_compass_dest(const vector3d& where) = 0;
  // The distances within which the blue arrow may show and the destination's regions are
  // listed; false without a HUD.
  virtual bool get_compass_dists(float* min_dist, float* max_dist) = 0;
  virtual void set_compass_dists(float min_dist, float max_dist) = 0;
  // Also sets or clears the HUD's compass flag.
  virtual void show_compass(bool shown) = 0;
  virtual void set_altimeter_dest(const vector3d& where) = 0;
  // Showing places the destination pointers again first; also sets or clears the flag.
  virtual void show_altimeter(bool shown) = 0;
};

// The installed HUD, or null.
extern hero_hud* g_hero_hud;
