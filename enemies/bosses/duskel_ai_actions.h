#pragma once

#include "ai/ai_action.h"
#include "ai/anim_ai_action.h"
#include "ai/grapple_ai_actions.h"
#include "core/vector.h"

#include <cstdint>

class ai_goal;
class ai_interface;
class entity;
class gun;
class handheld_item;
struct damage_info;

// Duskel's pooled attacks and special moments: a goal acquires one, sets it up, adds it and
// ticks it until it reports finished. The animations raise the character's ATTACK signal at
// their hit frames and ANIM_ACTION at their take-off and action frames.

// The brain's berserk bit in its second flag word, set by the potion. A bit of its own: the
// brain clears its damage-investigation bit by itself.
constexpr uint32_t duskel_berserk_flag = 0x10000;

// The character's machete: its carried hand-held item of item id "r_machette" (items are
// named after their files, so never by name); null when it carries none.
handheld_item* duskel_machete(const entity* me);

// A machete spin that hits every damageable entity within 2 m once, on the first frame that
// finds any, and ends with its animation.
class duskel_360machette_ai_action : public pooled_ai_action<duskel_360machette_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  int damage = 0;
  float spare_timer = 0.0f;
  bool hit_done = false;
};

// Three blows, one per ATTACK event of its animation, at the brain's attack target when it is
// close and in front: 15 melee, 15 melee, then 30 blast.
class duskel_attack_combo_ai_action : public pooled_ai_action<duskel_attack_combo_ai_action, anim_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  int hit_count = 0;
};

// A leap under raised gravity: take-off at the launch animation's ANIM_ACTION (or its end),
// flight until ground is found below, landing. Cut off, it still restores gravity, flinching
// and head looking.
class duskel_leap_ai_action : public ai_action
{
public:
  using ai_action::ai_action;

  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  int state = 0;
  float launch_speed = 0.0f;
  // The destination until the leap starts, then the unit launch direction.
  vector3d destination{0.0f, 0.0f, 0.0f};
  float saved_gravity_factor = 1.0f;
  bool saved_flinch_allowed = false;

protected:
  struct leap_anims
  {
    const char* launch;
    const char* fly;
    const char* land;
  };
  // Saves and raises gravity, plays the launch and holds flinching; the launch itself is
  // worked out in between by the caller.
  void begin(const leap_anims& anims);
  // Speed and direction of the ballistic launch to the destination at 15 m/s across.
  void aim_at_destination();
  virtual void take_off(entity& me);
  virtual bool has_landed(entity& me) const = 0;
  virtual void land(entity& me) = 0;
  leap_anims anims{};
};

// The leap to its destination that ends in a heavy blow (50 blast) at the attack target.
class duskel_lunging_machette_ai_action
    : public pooled_ai_action<duskel_lunging_machette_ai_action, duskel_leap_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;

protected:
  bool has_landed(entity& me) const override;
  void land(entity& me) override;
};

// The leap without the blow. Jump kinds: 0 forward and up at 45 degrees with the stored
// speed, 2 ballistic onto the destination, any other the stored direction and speed.
class duskel_long_jump_ai_action : public pooled_ai_action<duskel_long_jump_ai_action, duskel_leap_ai_action>
{
public:
  explicit duskel_long_jump_ai_action(ai_goal* owner) : pooled_ai_action(owner) { launch_speed = 10.0f; }

  void going_into_service() override;

  int jump_kind = 0;

protected:
  void take_off(entity& me) override;
  bool has_landed(entity& me) const override;
  void land(entity& me) override;
};

// Drinks the rage potion ("DRINK_POTION" in slot 9, set up as it starts): the animation's
// second ANIM_ACTION event makes the character berserk and starts its hook.
class duskel_potion_ai_action : public pooled_ai_action<duskel_potion_ai_action, anim_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  int event_count = 0;
};

// Breaks the rifle over the knee: at each ANIM_ACTION event the hook runs and the rifle is
// holstered and hidden.
class duskel_break_rifle_ai_action : public pooled_ai_action<duskel_break_rifle_ai_action, anim_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  // Held by script handle, so a rifle gone reads as none.
  void set_rifle(gun* g);
  gun* get_rifle() const;

private:
  uint32_t rifle = 0;
};

// Grabs the victim and throws it toward a target point, turning toward the throw as it goes.
class duskel_throw_ai_action : public pooled_ai_action<duskel_throw_ai_action, grapple_throw_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  // The victim and the throw that carries the hero to the target at 10 m/s across (forward
  // and up at 5 m/s when none can be worked out). Before the action is added.
  void setup(entity* victim, const vector3d& target);
  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  // Held by script handle, so a victim gone reads as none.
  entity* get_victim() const;

private:
  void grab(entity& me, entity& victim);
  uint32_t victim = 0;
};

duskel_lunging_machette_ai_action* acquire_lunging_machette(ai_goal* owner, const vector3d& destination);
duskel_long_jump_ai_action* acquire_long_jump(ai_goal* owner, const vector3d& destination, int jump_kind);
// Set up as "BREAK_RIFLE" in slot 9 for the rifle.
duskel_break_rifle_ai_action* acquire_break_rifle(ai_goal* owner, gun* rifle);

// What duskel's goals share.

// The world's "THROW_PIT_TARGET"; null without one.
entity* find_pit_target();
// The share of its full hit points the character has lost, in percent; 0 without hit points
// to lose.
float damage_taken_percent(const entity* e);
// A hit duskel may cancel: blast damage, damage flags 0x2001, or any hit while prone.
bool may_dodge(const damage_info& hit, const ai_interface& ai);
