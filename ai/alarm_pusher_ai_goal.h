#pragma once

#include "ai/ai_goal.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class switch_obj;

// Runs to an alarm switch and flicks it when trouble starts: the switch the AI file names, or
// the alarm switch nearest along the character's path. At most two characters of the level
// go for an alarm at once: the one in the primary slot with a high priority, the one in the
// secondary slot with a low one. Switches are held by script handle, so a switch that leaves
// the world reads as none: a named one is then given up, a chosen one searched for again.
class alarm_pusher_ai_goal : public ai_goal
{
public:
  explicit alarm_pusher_ai_goal(ai_interface* owner);
  // Gives up its slot; the last pusher to go clears both slots and the alarm list.
  ~alarm_pusher_ai_goal() override;

  ai_goal* make_copy(ai_interface* owner) const override;
  // "switch" names the switch by entity name; "priority_mod".
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  // 1.7 in the primary slot, 0.16 in the secondary, while trouble calls for an alarm that
  // is off; 0 otherwise, and then a chosen switch is forgotten.
  float calculate_priority(float dt) override;
  void going_into_service() override;
  float frame_advance(float dt) override;
  void going_out_of_service() override;
  // With no switch, or choosing its own, the nearest alarm switch by path distance; whether
  // the goal has a switch.
  bool find_a_button();

  switch_obj* get_button() const;
  bool is_raising_alarm() const { return raising_alarm; }
  bool picks_own_switch() const { return auto_pick; }
  // The goal holding slot 0 (primary) or 1 (secondary), or null.
  static const alarm_pusher_ai_goal* get_pusher(int slot) { return pushers[static_cast<std::size_t>(slot & 1)]; }
  static int get_pusher_count() { return ref_count; }

private:
  // The first slot that is free or this goal's; -1 when both are others'.
  int open_slot() const;
  void take_slot();
  void release_slot();
  // Whether there is a switch to go for that is off: the held one, else one found now.
  bool off_switch_available();

  uint32_t button = 0;
  bool raising_alarm = false;
  bool auto_pick = true;

  static inline std::optional<std::vector<uint32_t>> all_alarms;
  static inline int ref_count = 0;
  static inline std::array<alarm_pusher_ai_goal*, 2> pushers{};
};
