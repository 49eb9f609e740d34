#pragma once

#include "ai/ai_goal.h"
#include "core/stringx.h"
#include "core/vector.h"

#include <cstdint>

class ai_auto_aim;
class item;

// Zelbore's goals for scripted scenes and for watching its attacks: it wrecks what the level
// script names or the objects of a region, or runs its attacks one after another.

// Stands with both arms raised and fires the gauntlets at the level script's desired threat
// every reload time while gun effects are on.
class zelbore_destroyer_ai_goal : public idle_ai_goal
{
public:
  explicit zelbore_destroyer_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  // Both gauntlets at the target while it lives.
  void take_a_potshot();

  // The object shot at, by script handle; 0 for none.
  uint32_t target = 0;
  float reload_time = 1.0f;
  float reload_time_var = 0.5f;
  float reload_timer = 1.0f;
  ai_auto_aim* left_arm_aimer = nullptr;
  ai_auto_aim* right_arm_aimer = nullptr;
  bool gun_effects_enabled = true;
  item* left_gauntlet = nullptr;
  item* right_gauntlet = nullptr;
};

// Roams a region for destructible objects, goes to each (by blast jump when it is far),
// shoots it with the gauntlets and picks the next, knocking back enemies that come within
// 3 m with a weak shock ring. It stops voting when no object is left until a region is given.
class zelbore_rampage_ai_goal : public idle_ai_goal
{
public:
  explicit zelbore_rampage_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  bool set_str(const pstring& name, const stringx& value) override;
  bool get_str(const pstring& name, stringx& value) const override;

  // Chooses one of the four sturdiest objects of the region; false, switching the goal off,
  // when there is none.
  bool find_target();

  // The object attacked, by script handle; 0 for none.
  uint32_t target = 0;
  float retarget_timer = 0.0f;
  float retarget_time = 1.0f;
  float retarget_time_var = 0.5f;
  stringx region_name;
  bool enabled = true;
  bool jumping = false;
  vector3d stand_point{0.0f, 0.0f, 0.0f};

private:
  entity* live_target() const;
  void knock_back_enemies();
  void choose_next_object();
  void head_for_stand_point();
  void aim_head(entity& at);
  void release_head();
  void close_in(entity& t);
  void shoot(entity& t);
};

// Runs zelbore's attacks in a fixed cycle on a test character: strong ring, weak ring,
// spinner, two-shot volley and two pauses, each 2 s after the last ended, the first after 5 s.
class zelbore_test_ai_goal : public idle_ai_goal
{
public:
  explicit zelbore_test_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;

  int step = 0;
  float timer = 5.0f;

private:
  void start_step();
};
