#pragma once

#include "ai/web_trap_face.h"
#include "enemies/enemy_goal.h"

#include <span>

// The reaction of a character the hero ties up with webbing: while the webbing pours on, the
// character stands in its trapped animation and a trap meter fills; a full trap holds it (or
// kills it, tuned so). Once the webbing stops the meter drains, faster under hits, and when it
// runs out the character breaks out and returns to its other goals. In damage mode the
// webbing hurts instead of trapping. Level scripts may start as the trap begins and at the
// breakout.
class web_trap_ai_goal : public ai_goal, public web_trap_face
{
public:
  // What the trap is doing, as headless lines and the world hash show it.
  enum trap_state
  {
    filling = 1,
    full = 2,
    draining = 3,
    breaking = 4,
  };

  explicit web_trap_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  int get_state() const override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  // The named member of the character, else the character; a missing member's name is
  // dropped so later calls skip the search.
  entity* get_attach_node() override;
  bool add_webbing(float amount, entity* webber) override;
  float get_trap_percent() const override;

  void copy_data(const web_trap_ai_goal& from);
  static std::span<const tuning_key<web_trap_ai_goal>> tuning();

  // Seconds of webbing taken in; full at the trap time.
  float trap_meter = 0.0f;
  float trap_time = 2.0f;
  // Drain per second once the webbing stops.
  float decay_factor = 0.25f;
  bool webbed_this_frame = false;
  bool being_webbed = false;
  bool fatal = false;
  // Kept, copied and reported for the scripts; nothing here reads them.
  bool hp_based = true;
  float min_hp_percent = 0.25f;
  stringx attach_node;
  stringx web_script;
  stringx breakout_script;
  // Holds the vote from service entry until the breakout animation has finished.
  bool trap_active = false;
  bool full_anim_played = false;
  bool breaking_out = false;
  bool does_damage = false;
  // The fraction of a hit point of webbing damage not yet dealt.
  float damage_carry = 0.0f;

private:
  void add_damage(float amount, entity* webber);
  void fill(float amount);
  void drain(float dt);
  void break_out();
  // Deals the whole hit points of the carry, keeping the fraction.
  void deal_carry(entity* source);
  void play(const char* name, unsigned int flags);
  void start_script(const stringx& name) const;
};
