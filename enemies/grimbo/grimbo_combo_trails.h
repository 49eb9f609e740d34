#pragma once

#include "core/vector.h"

#include <cstdint>

class combo_move_ai_action;
class entity;

// The motion trails on grimbo's four limbs that his goals light while a combo move strikes
// with that limb: a start and an end marker on each limb's bones, held by script handle.
class grimbo_combo_trails
{
public:
  // Right hand, left hand, right foot, left foot: a start and an end marker each.
  static constexpr int limb_count = 4;
  static constexpr int marker_count = 2 * limb_count;

  grimbo_combo_trails();

  // Hangs the markers on the body's limb bones; missing bones and a marker file that makes
  // nothing are reported once, under the goal's label, and those limbs light no trail.
  void make(entity* me, const char* goal_label);
  // The marker of that index (start markers even), null when gone or never made.
  entity* marker(int index) const;
  // Lights the limbs the combo's current move strikes with and puts out the others; all
  // out without a combo.
  void update(const combo_move_ai_action* combo);
  void disable();

  bool flag = false;
  color32 colours[marker_count];
  float alpha = 255.0f;

private:
  uint32_t markers[marker_count] = {};
};
