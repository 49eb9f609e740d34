#pragma once

#include "ai/ai_action.h"
#include "core/vector.h"

#include <cstdint>

class ai_interface;
class entity;
struct grapple_offset_info;
class stringx;

// The carrier's grapple entry for the slave's grapple name; the defaults without one.
grapple_offset_info grapple_offset_of(const ai_interface& carrier, const ai_interface& slave);
// The named animation, or a stopped slot when the table has none; with settle the first pose
// is taken at once.
void play_grapple_anim(entity& e, const stringx& name, int slot, unsigned flags, bool settle);
// Places the carried character at the entry's offset, measured along the carrier's axes from
// its named member (or itself), and parents it there.
void grapple_fix_to_carrier(entity& carrier, entity& slave, const grapple_offset_info& info, bool scaled);

// A carrier grabs a character: both play their pick-up animations (slot 11) and, when the
// carrier's has ended, the carried character is fixed to the carrier's node at the offset of
// its grapple entry and both go on to their carry loops. Stopped early, it lets go.
class grapple_pickup_ai_action : public pooled_ai_action<grapple_pickup_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  // The brain to pick up; held by its entity's script handle, so one gone reads as none.
  void set_slave(ai_interface* brain);
  ai_interface* get_slave() const;
  void going_into_service() override;
  // True once fixed, or when the slave is no longer the carrier's.
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  bool attached = false;

private:
  uint32_t slave = 0;
};

// Both play their put-down animations; the carried character is set down in front of the
// carrier, facing it, and let go when the carrier's animation ends. Stopped early, the carry
// goes on.
class grapple_putdown_ai_action : public pooled_ai_action<grapple_putdown_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  bool released = false;
};

// Both play their throw animations (slot 12); at the carrier's action mark, or at its end,
// the carried character is let go and hit by the throw. Stopped early, it is let go unhurt.
class grapple_throw_ai_action : public pooled_ai_action<grapple_throw_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  vector3d throw_direction{0.0f, 0.0f, 1.0f};
  float throw_speed = 0.0f;
  int throw_damage = 0;
};
