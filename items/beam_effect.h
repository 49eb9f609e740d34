#pragma once

#include "core/vector.h"
#include "items/gun_beam.h"

#include <cstdint>
#include <memory>

class beam;
class beam_effect;
class chunk_file;

// What one kind of effect changes and the values it moves between. The base changes nothing.
class beam_effect_type
{
public:
  virtual ~beam_effect_type() = default;
  virtual void apply_start_vals(beam_effect*, beam*) {}
  virtual void apply_target_vals(beam_effect*, beam*) {}
  virtual void apply_delta_vals(beam_effect*, beam*, float) {}
  // Start and target change places, the rate its sign.
  virtual void reverse() {}
  virtual std::unique_ptr<beam_effect_type> make_instance() const { return nullptr; }
};

// Thickness.
class beam_effect_width : public beam_effect_type
{
public:
  beam_effect_width(float s, float t) : start(s), target(t) {}
  void apply_start_vals(beam_effect*, beam* b) override;
  void apply_target_vals(beam_effect*, beam* b) override;
  void apply_delta_vals(beam_effect*, beam* b, float dt) override;
  void reverse() override;
  std::unique_ptr<beam_effect_type> make_instance() const override;

  float start, target;
  float rate = 0.0f;
};

// Max length; the flags take the start or the target from the beam's length when it begins.
class beam_effect_length : public beam_effect_type
{
public:
  beam_effect_length(float s, float t, bool from_length, bool to_length)
      : start(s), target(t), start_from_length(from_length), target_from_length(to_length)
  {
  }
  void apply_start_vals(beam_effect* e, beam* b) override;
  void apply_target_vals(beam_effect*, beam* b) override;
  void apply_delta_vals(beam_effect*, beam* b, float dt) override;
  void reverse() override;
  std::unique_ptr<beam_effect_type> make_instance() const override;

  float start, target;
  float rate = 0.0f;
  bool start_from_length, target_from_length;

protected:
  // The start or target from the max length, the rate again from the effect's duration.
  void take_from_length(const beam_effect* e, const beam* b);
};

// Start distance, with the max length as the reference of its flags.
class beam_effect_start : public beam_effect_length
{
public:
  using beam_effect_length::beam_effect_length;
  void apply_start_vals(beam_effect* e, beam* b) override;
  void apply_target_vals(beam_effect*, beam* b) override;
  void apply_delta_vals(beam_effect*, beam* b, float dt) override;
  std::unique_ptr<beam_effect_type> make_instance() const override;
};

// The colour's alpha; red, green and blue are left alone.
class beam_effect_alpha : public beam_effect_type
{
public:
  beam_effect_alpha(std::uint8_t s, std::uint8_t t) : start(s), target(t) {}
  void apply_start_vals(beam_effect*, beam* b) override;
  void apply_target_vals(beam_effect*, beam* b) override;
  void apply_delta_vals(beam_effect*, beam* b, float dt) override;
  void reverse() override;
  std::unique_ptr<beam_effect_type> make_instance() const override;

  std::uint8_t start, target;
  float rate = 0.0f;
  float current = 0.0f;

private:
  void write(beam* b) const;
};

// Red, green and blue; alpha is left alone.
class beam_effect_color : public beam_effect_type
{
public:
  beam_effect_color(const color32& s, const color32& t);
  void apply_start_vals(beam_effect*, beam* b) override;
  void apply_target_vals(beam_effect*, beam* b) override;
  void apply_delta_vals(beam_effect*, beam* b, float dt) override;
  void reverse() override;
  std::unique_ptr<beam_effect_type> make_instance() const override;

  std::uint8_t start[3], target[3];
  float rate[3] = {0.0f, 0.0f, 0.0f};
  float current[3] = {0.0f, 0.0f, 0.0f};

private:
  void write(beam* b) const;
};

// One timed change of a beam: waits its delay, moves from start to target over its
// duration, then ends or, looping, waits the loop delay and runs again (start and target
// swapped each cycle when inverted). Unbound (no beam), it does nothing; an unbound one is
// also the template a gun's beams take their copies of.
class beam_effect : public gun_beam_effect
{
public:
  enum state_t : std::int8_t
  {
    DEAD = 0,
    DELAYING = 1,
    ACTIVE = 2,
    DELAYING_INVERTED = -1,
    ACTIVE_INVERTED = -2
  };

  explicit beam_effect(beam* owner) : target_beam(owner) {}
  ~beam_effect() override = default;
  beam_effect(const beam_effect&) = delete;
  beam_effect& operator=(const beam_effect&) = delete;

  // Drops the kind.
  void dump() { type.reset(); }
  void set_active();
  void set_delaying();

  // Each replaces the kind and starts the effect delaying.
  void set_width_delta(float start, float target, float duration, float delay, float loop_delay, bool inverted);
  void set_length_delta(float start, float target, float duration, float delay, float loop_delay, bool inverted,
                        bool start_from_length, bool target_from_length);
  void set_start_delta(float start, float target, float duration, float delay, float loop_delay, bool inverted,
                       bool start_from_length, bool target_from_length);
  void set_alpha_delta(unsigned char start, unsigned char target, float duration, float delay, float loop_delay,
                       bool inverted);
  // Red, green and blue of each colour are used.
  void set_color_delta(const color32& start, const color32& target, float duration, float delay, float loop_delay,
                       bool inverted);

  void frame_advance(float dt);
  // Dead at once, with the target values applied first when asked; its beam drops it next frame.
  void kill(bool apply_target);

  bool is_dead() const { return state == DEAD; }
  bool is_alive() const { return state != DEAD; }
  bool is_delaying() const { return state == DELAYING || state == DELAYING_INVERTED; }
  bool is_active() const { return state == ACTIVE || state == ACTIVE_INVERTED; }
  bool is_looping() const { return loop_delay >= 0.0f; }
  bool is_inverted() const { return state == DELAYING_INVERTED || state == ACTIVE_INVERTED; }
  unsigned short get_id() const { return id; }
  void set_id(unsigned short i) { id = i; }
  float get_timer() const { return timer; }
  float get_duration() const { return duration; }
  float get_loop_delay() const { return loop_delay; }
  const beam_effect_type* get_type() const { return type.get(); }
  beam* get_beam() const { return target_beam; }

  // A copy bound to that beam, with the same id, phase and kind.
  beam_effect* make_instance(beam* owner) const;
  // An unbound copy.
  std::unique_ptr<gun_beam_effect> clone() const override;

  // One section of a beam's "effects:", named by its word ("width:", "length:", "start:",
  // "alpha:", "color:"); false, reported, for any other.
  bool handle_enx_chunk(chunk_file& f, stringx& keyword);
  void read_width_chunk(chunk_file& f);
  void read_length_chunk(chunk_file& f);
  void read_start_chunk(chunk_file& f);
  void read_alpha_chunk(chunk_file& f);
  void read_color_chunk(chunk_file& f);

private:
  void start_timing(float duration, float delay, float loop_delay, bool inverted);

  beam* target_beam;
  std::unique_ptr<beam_effect_type> type;
  unsigned short id = 0xFFFF;
  std::int8_t state = DEAD;
  float timer = 0.0f;
  float loop_delay = -1.0f;
  float duration = 0.0f;
};
