#pragma once

#include "entity/entity.h"

#include <cstdint>

class chunk_file;

// A switch the hero flicks (a lever, a button, an alarm box): each flick toggles it,
// raises its signals and plays its on or off sound.
class switch_obj : public entity
{
public:
  enum switch_signal : unsigned short
  {
    SWITCH_TOGGLE = 38,
    SWITCH_ON = 39,
    SWITCH_OFF = 40
  };
  static constexpr unsigned num_switch_signals = 3;
  static const char* const switch_signal_names[num_switch_signals];

  switch_obj(const entity_id& id, unsigned int flags);
  // The entity body from the open file, with the flavor given.
  switch_obj(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  // Owns nothing of its own: the entity's teardown, its regions, its bone's link and the
  // signaller go, in that order.
  ~switch_obj() override;

  void frame_advance(float dt) override { entity::frame_advance(dt); }
  bool handle_enx_chunk(chunk_file& f, stringx& label) override;
  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  // The settings; state, flicked-by and never-flicked keep their initial values.
  void copy_instance_data(const switch_obj& from);
  const char* get_signal_name(unsigned short id) const override;
  void construct_signal_list() override;
  static void register_signals();
  bool is_a_switch() const override { return true; }

  // Toggles whatever can_be_flipped says: callers ask it first.
  virtual void flick(entity* by);

  int get_state() const { return state; }
  void set_state(int s) { state = s; }
  // Null until the first flick, and once that entity is gone.
  entity* get_flicked_by() const;
  bool is_alarm() const { return alarm; }
  float get_radius_mod() const { return radius_mod; }
  bool ignore_hero() const { return ignores_hero; }
  bool can_web_target() const { return !not_web_targetable; }
  bool can_be_flipped() const { return !single_flip || never_flicked; }
  void set_web_targetable(bool on) { not_web_targetable = !on; }
  void set_alarm(bool on) { alarm = on; }
  void set_single_flip(bool on) { single_flip = on; }

private:
  int32_t state = 0;
  // By script handle, which dies with the entity.
  uint32_t flicked_by = 0;
  bool alarm = false;
  bool not_web_targetable = false;
  float radius_mod = 1.0f;
  bool single_flip = false;
  bool never_flicked = true;
  bool ignores_hero = false;
};
