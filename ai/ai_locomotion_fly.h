#pragma once

#include "ai/ai_locomotion.h"
#include "core/chunk_file.h"
#include "core/error.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The common base of the airborne modes. Every frame it rebuilds the flyer's orientation from
// its horizontal facing and a smoothed pitch and bank; it keeps a Newtonian velocity driven by
// timed thrusters and pushes, slowed by brakes and capped; it finds the point to head for round
// or over what lies ahead, applies a frame's movement with a speed ramp, wall probes and
// sliding collisions, and routes over the level's flying path graph.
class ai_locomotion_fly : public ai_locomotion
{
public:
  // One timed push: unit direction, speed gained per second, seconds of thrust left.
  struct thruster
  {
    uint32_t id = 0;
    vector3d dir{0.0f, 0.0f, 0.0f};
    float force = 0.0f;
    float time = 0.0f;
    // Shared by every flyer; 0 is never an id.
    static unsigned int id_counter;
    static unsigned int next_id();
  };

  explicit ai_locomotion_fly(ai_interface* owner, int kind = BASE);

  ai_locomotion* make_copy(ai_interface* to) const override;
  // The base's tuning and every flying tuning value; no run-time state, not bank_mod.
  void copy(const ai_locomotion_fly& from);
  // The base's rule, then the aim at the destination, with a route over the flying path
  // graph when the straight line to it is blocked.
  bool set_destination(const vector3d& point, float radius, bool run, bool use_path, bool force) override;
  bool find_aux_path(const vector3d& point) override;
  // Also levels the bank and pitch targets.
  void going_out_of_service() override;
  void handle_chunk(chunk_file& f, const stringx& keyword) override;
  // The orientation step; true once the flyer has been stuck for 0.75 s.
  bool process_movement(float dt) override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  // The point to head for this frame: the target when the way is clear, else a detour along
  // or over the wall ahead, kept clear of floor, ceiling and side walls. Kept as avoid_point.
  vector3d calculate_flying_path_point(const vector3d& target);
  // Applies one frame's movement: speed ramp, wall probes, sliding, the move itself.
  virtual void adjust_movement(const vector3d& move, float dt);
  // Shortens or bends the movement against walls; dropped when it still hits after 5 slides.
  virtual void handle_collisions(vector3d* move, float radius);

  // Newtonian flight. Off, these do nothing and the thruster calls answer 0.
  void engage_newtonian_physics(bool on) override;
  bool newtonian_physics_engaged() const override { return newtonian; }
  // A thruster whose direction is within a dot of 0.999 of the new one is reused under a new id.
  unsigned int add_thruster(const vector3d& dir, float force, float time);
  // The thruster of that id is retuned; without one, a new thruster under a new id.
  unsigned int set_thruster(unsigned int id, const vector3d& dir, float force, float time) override;
  bool thruster_exists(unsigned int id) const;
  void kill_thruster(unsigned int id);
  void kill_thrusters() { thrusters.clear(); }
  // An instant push along dir (not normalised) by amount.
  void thrust(const vector3d& dir, float amount);
  // One frame of the thrusters, then of the brakes, then the cap.
  void process_thrusters(float dt);
  // Stops the flyer in that time; at 0 or less at once.
  void engage_brakes(float time) override;
  void disengage_brakes() override { brake_rate = -1.0f; }
  bool brakes_engaged() const { return brake_rate > 0.0f; }
  // Also stills the physics component's motion.
  void kill_velocity() override;
  // The cap is the value's size; the velocity is capped at once.
  void set_max_velocity(float v) override;
  float get_max_velocity() const { return max_velocity; }
  float get_velocity() const override { return speed; }
  const vector3d& get_velocity_vec() const { return velocity; }
  void cap_velocity();
  void set_bank_mod(float value) { bank_mod = value; }

  float get_bank() const { return cur_bank; }
  float get_pitch() const { return cur_pitch; }
  float get_target_bank() const { return target_bank; }
  float get_target_pitch() const { return target_pitch; }
  float get_brake_rate() const { return brake_rate; }
  const vector3d& get_move_velocity() const { return move_velocity; }
  const std::vector<thruster>& get_thrusters() const { return thrusters; }
  bool is_avoiding() const { return avoiding; }
  bool is_avoiding_sideways() const { return avoid_sideways; }
  bool is_avoiding_vertically() const { return avoid_vertical; }
  const vector3d& get_avoid_point() const { return avoid_point; }
  float get_fly_stuck_time() const { return fly_stuck_time; }

  float max_bank;
  float bank_speed;
  float bank_mod = 1.0f;
  float max_pitch;
  float pitch_speed;
  float avoidance_radius = 5.0f;
  bool avoid_entities = false;
  bool code_banking = true;
  bool animation_banking = false;
  bool code_pitching = true;
  bool animation_pitching = false;
  bool pitch_base_forward = false;
  bool force_col_checks = false;
  float max_velocity;
  float accel = -1.0f;
  float decel = -1.0f;
  float flying_avoid_rad = -1.0f;

protected:
  // A segment cast from the entity's region: terrain, and entities too when asked.
  bool cast(const vector3d& from, const vector3d& to, bool entities, vector3d* hit, vector3d* normal) const;
  // The casts of the path point and the probes test entities only with avoid_entities.
  bool cast(const vector3d& from, const vector3d& to, vector3d* hit = nullptr, vector3d* normal = nullptr) const
  {
    return cast(from, to, avoid_entities, hit, normal);
  }
  // Whether the world's collision pass keeps this flyer out of walls, so that it skips its own.
  bool world_collides_it() const;
  // The next way point of the route, then the flying path point; true when the destination
  // is crossed. The helicopter's and the winged flyer's common aim.
  bool aim_and_arrive(const vector3d& p);
  // Beyond 2.5 degrees off the aim (cur_target, or the facing turn while driving): the turn,
  // limited to the turn rate times factor and boosted near the destination's arrival circle,
  // and a bank target while not yet facing the aim within 15 degrees. Not driving, the turn
  // is made unless hold_near_destination and the flyer is within 1 of it across.
  void turn_and_bank(const vector3d& p, float dt, float factor, bool hold_near_destination);
  // The horizontal part of the move turned onto the facing, the vertical part kept.
  vector3d onto_facing(const vector3d& move) const;
  // When the physics component has gravity on the flyer does nothing this frame; otherwise its
  // velocity is stilled. False for the first.
  bool physics_allows_flight() const;

  float cur_bank = 0.0f;
  float target_bank = 0.0f;
  float cur_pitch = 0.0f;
  float target_pitch = 0.0f;
  // The avoidance record starts set: an avoidance that turns vertical before any vertical
  // start, or a vertical start after no sideways one, reads these.
  vector3d avoid_point{0.0f, 0.0f, 0.0f};
  bool avoid_sideways = false;
  bool avoid_vertical = false;
  bool avoid_up = false;
  bool avoid_side_flip = false;
  vector3d slide_dir{0.0f, 0.0f, 0.0f};
  vector3d wall_normal{0.0f, 0.0f, 0.0f};
  bool avoiding = false;
  bool newtonian = false;
  float brake_rate = -1.0f;
  vector3d velocity{0.0f, 0.0f, 0.0f};
  float speed = 0.0f;
  float fly_stuck_time = 0.0f;
  vector3d move_velocity{0.0f, 0.0f, 0.0f};
  std::vector<thruster> thrusters;
};

// Whether the obstacle whose surface lies just beyond p (a hit point pulled 0.1 back into it)
// can be flown over on the way to a: a top is found within max above p, probed in steps, and
// from just over a tall top a lies in clear line. False at once for p in open space.
bool check_vertical(const vector3d& a, const vector3d& p, float step, float max);
// The value moved toward the goal by at most the step.
float approach(float from, float to, float step);

// A tuning keyword of the mode L that reads one float into a field, times a scale (degrees
// to radians, or 1).
template <class L>
struct scaled_float_keyword
{
  const char* word;
  float L::* field;
  float scale;
};

// Reads the keyword's float into the field of its row; false, reading nothing, for a word no
// row has.
template <class L, std::size_t N>
bool read_scaled_float(L& mode, chunk_file& f, const stringx& keyword, const scaled_float_keyword<L> (&rows)[N])
{
  for (const scaled_float_keyword<L>& row : rows)
    if (keyword == row.word)
    {
      float v = 0.0f;
      serial_in(f, &v);
      if (number_taken(f, "locomotion's", row.word, v))
        mode.*(row.field) = v * row.scale;
      return true;
    }
  return false;
}
