#pragma once

#include "ai/ai_action.h"
#include "core/held_handle.h"
#include "core/vector.h"

#include <vector>

class ai_interface;
class entity;

// Harrake's pooled attacks. A goal acquires one, sets every public field, adds it and ticks
// it until it reports finished.

// A wind-up and a homing dive at an entity or a fixed point. The dive damages each entity it
// meets once, and ends at its target, at a wall (which costs the boss, unless it is
// invulnerable and flies through), when the target falls behind, or when its time runs out.
class harrake_air_ram_ai_action : public pooled_ai_action<harrake_air_ram_ai_action>
{
public:
  explicit harrake_air_ram_ai_action(ai_goal* owner);

  bool frame_advance(float dt) override;
  void going_out_of_service() override;
  void going_into_service() override;

  // Aims at the target: the dive time (plus 1.5 s homing on an entity) and direction.
  // Always true.
  bool calculate_ram_target(float anim_time, float dt);

  int state = 0;
  float time_left = 0.0f;
  vector3d target_point{0.0f, 0.0f, 0.0f};
  vector3d dive_dir{0.0f, 0.0f, 1.0f};
  std::vector<entity*> hit_list;
  float speed = 25.0f;
  float turn_rate = 0.7853982f;
  script_handles::held<entity> target_entity;

private:
  void follow_target();
  void dive(float dt);
  // True when the step ran into the world (the boss stays where it is).
  bool hit_wall(const vector3d& from, const vector3d& to);
  void move_to(const vector3d& to, const vector3d& step, float dt);
  void strike_near(const vector3d& from, const vector3d& at);
  void stop_physics() const;
};

// Feather missiles thrown right hand then left, 0.15 s apart, from the firing animation's
// release moment until the animation ends.
class harrake_feather_ai_action : public pooled_ai_action<harrake_feather_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  bool frame_advance(float dt) override;
  void going_out_of_service() override;
  void going_into_service() override;

  int state = 0;
  bool front = true;
  int count = 0;
  float accuracy = 3.0f;
  float fire_timer = 0.0f;
  vector3d target_point{0.0f, 0.0f, 0.0f};
  script_handles::held<entity> target_entity;

private:
  void fire_volley_step();
  void throw_feather(const char* finger, const char* hand);
};

// The grounded shield: armour recharges over the duration while hit points are exposed; it
// ends early once the boss has lost a fifth of its hit points.
class harrake_shield_ai_action : public pooled_ai_action<harrake_shield_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  bool frame_advance(float dt) override;
  void going_out_of_service() override;
  void going_into_service() override;

  int state = 0;
  bool saved_collision_flag = false;
  float duration = 5.0f;
  float armor_accum = 0.0f;
  float start_hit_points = 0.0f;
  float regen_rate = 0.0f;

private:
  void recharge(float dt);
};

// The boss turns toward the point, or squarely away from it when it lies behind.
void face_for_volley(ai_interface& ai, const vector3d& point);
// A volley at the point, fired forward or backward by where the point lies; its id.
unsigned int add_feather_volley(ai_goal& goal, entity* target, const vector3d& point, float spread, int count);
