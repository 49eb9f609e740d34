#pragma once

#include "ai/anim_ai_action.h"

#include <array>
#include <cstdint>

class entity;
class tarnokX_ai_goal;

// The hero grows web spikes on his fists: one animation, the spike entities brought into the
// world's sectors and handed to the level script that shows them, and the fluid paid. The
// spiked punches themselves are counted by the hero goal. The spikes are held by script
// handle; with any of them gone the animation plays and the fluid is paid, but no script starts.
class tarnok_webspikes_ai_action : public pooled_ai_action<tarnok_webspikes_ai_action, anim_ai_action>
{
public:
  static constexpr int spike_count = 8;

  using pooled_ai_action::pooled_ai_action;

  // The four gloves, then the four advanced ones; the advanced spikes show all eight.
  void setup(const std::array<entity*, spike_count>& spikes, bool advanced, bool nuke);
  void going_into_service() override;
  void going_out_of_service() override;

  bool is_advanced() const { return advanced; }

private:
  // All eight, or false.
  bool all_spikes(std::array<entity*, spike_count>& out) const;

  tarnokX_ai_goal* hero_goal = nullptr;
  std::array<uint32_t, spike_count> spikes{};
  bool advanced = false;
  bool nuke = false;
};
