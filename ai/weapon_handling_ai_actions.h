#pragma once

#include "ai/ai_action.h"
#include "core/stringx.h"

class gun;
class handheld_item;

// Reload, cock, draw or holster: plays the item's hand-matched animation in slot 7 and applies
// its one effect at each action mark and once more as the animation ends (once, at the end,
// without a mark; on the first frame without an animation).
class weapon_handling_ai_action : public ai_action
{
public:
  using ai_action::ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

protected:
  virtual handheld_item* held() const = 0;
  virtual stringx first_prefix() const = 0;
  virtual stringx fallback_name() const = 0;
  virtual void apply_effect() = 0;
};

// Refills the gun's clip after saying "RELOAD"; a pump-action gun comes out of it ready to
// fire, any other with its safety on.
class reload_gun_ai_action : public pooled_ai_action<reload_gun_ai_action, weapon_handling_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;
  void going_into_service() override;

  gun* weapon = nullptr;

protected:
  handheld_item* held() const override;
  stringx first_prefix() const override { return stringx("RELOAD_"); }
  stringx fallback_name() const override { return stringx("RELOAD_GUN"); }
  void apply_effect() override;
};

// Takes the gun's safety off, if it is on.
class cock_gun_ai_action : public pooled_ai_action<cock_gun_ai_action, weapon_handling_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  gun* weapon = nullptr;

protected:
  handheld_item* held() const override;
  stringx first_prefix() const override { return stringx("COCK_"); }
  stringx fallback_name() const override { return stringx("COCK_GUN"); }
  void apply_effect() override;
};

// Puts the item in the hand.
class draw_item_ai_action : public pooled_ai_action<draw_item_ai_action, weapon_handling_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  handheld_item* weapon = nullptr;

protected:
  handheld_item* held() const override { return weapon; }
  stringx first_prefix() const override { return stringx("DRAW_"); }
  stringx fallback_name() const override { return stringx("DRAW"); }
  void apply_effect() override;
};

// Puts the item back on its holster.
class holster_item_ai_action : public pooled_ai_action<holster_item_ai_action, weapon_handling_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  handheld_item* weapon = nullptr;

protected:
  handheld_item* held() const override { return weapon; }
  stringx first_prefix() const override { return stringx("HOLSTER_"); }
  stringx fallback_name() const override { return stringx("HOLSTER"); }
  void apply_effect() override;
};
