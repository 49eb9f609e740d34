#pragma once

#include "ai/ai_action.h"
#include "core/stringx.h"
#include "core/vector.h"

#include <cstdint>

class entity;

// Play flags as an animation entry's variant bits adjust them: "reverse" adds 0x2,
// "force_tween" adds 0x800, "force_no_tween" takes it away (the last wins).
unsigned int variant_play_flags(unsigned int flags, uint32_t variant_bits);

// Plays one animation of the character's table in one slot and finishes when it has ended:
// a random variant of the name (its values and flag word kept), or with play_direct the
// file of that name as it is. With stay_in_world the character is put back where it last
// stood inside the world whenever the animation carries it out.
class anim_ai_action : public pooled_ai_action<anim_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  // Options: loop, reverse, then three play-flag switches (0x200, 0x800, 0x20); the sound
  // group plays on the character as the animation starts (none when empty). Clears
  // play_direct, stay_in_world and the variant's values.
  void setup(const stringx& name, int slot, const stringx& sound, bool loop, bool reverse, bool option3,
             bool option4, bool option5, float scale);
  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  // The play flags the options give, before the variant's bits adjust them.
  unsigned int play_flags() const;

  stringx anim_name;
  stringx sound_name;
  int anim_slot = 0;
  bool option1 = false;
  bool option2 = false;
  bool option3 = false;
  bool option4 = false;
  bool play_direct = false;
  bool option5 = false;
  // The chosen variant's integer (an attack's damage), floats and flag word.
  int variant_value = 0;
  float variant_a = 0.0f;
  float variant_b = 0.0f;
  uint32_t variant_bits = 0;
  float time_scale = 1.0f;
  vector3d last_in_world_position{0.0f, 0.0f, 0.0f};
  bool stay_in_world = false;

protected:
  // The stay-in-world step: records the position while inside, else puts the entity back.
  void keep_in_world(entity& e);
  bool anim_done() const;
};

// A melee blow on the brain's melee target: its animation plays as an animation action's,
// and each raise of the character's ATTACK signal during the run strikes a target within
// reach and in front. Its run tells the target's brain when the attack begins and ends.
class attack_ai_action : public pooled_ai_action<attack_ai_action, anim_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  int damage_type = 3;
  // How far beyond the two characters' radii the blow reaches.
  float reach = 0.0f;
  // Multiplies the variant's damage (a melee weapon's or a goal's modifier); back to 1 when
  // the run ends.
  float damage_mod = 1.0f;
  // When 0 or more, what the blow deals in place of the variant's damage; back to -1 when
  // the run ends.
  int fixed_damage = -1;

private:
  void strike(entity& me, entity& target);
};

// Starts a function of the level's global script object in a new thread with the arguments
// its kind names, first run at the next script pass, and finishes when that thread has ended
// (at once when none could be started). Entities are held and pushed as script handles.
class script_ai_action : public pooled_ai_action<script_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;

  void set_entity_arg(int index, entity* e);
  entity* get_entity_arg(int index) const;

  // 0 none, 1 e1, 2 f, 3 v1, 4 e1 e2, 5 e1 e2 e3, 6 e1 f, 7 e1 e2 f, 8 e1 v1, 9 e1 v1 v2,
  // 10 e1 e2 v1 v2, 11 e1 v1 f; any other kind pushes nothing.
  int arg_kind = 0;
  // The full signature, such as "name(entity,num)".
  stringx function_name;
  float float_arg = 0.0f;
  vector3d vector_args[3] = {};
  // The started thread's id; 0 when none could be started.
  uint32_t thread_id = 0;

private:
  uint32_t entity_args[3] = {0, 0, 0};
};

// Walks the character to random points clear of walls around it, a new one at each arrival,
// until its search time (set by the goal after taking it) has run out.
class search_ai_action : public pooled_ai_action<search_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  bool frame_advance(float dt) override;

  float search_time = 0.0f;

private:
  void go_to_next_point(ai_interface& ai, entity& e) const;
};
