#pragma once

#include "enemies/enemy_goal.h"

#include <span>

class item;

// The sentry: with a threat it crouches into its firing stance (deploys), fires bursts from
// both arm cannons while turning toward the threat, and stands up again (undeploys) once it
// has stayed deployed without a threat for its wait-to-close time. The stance is the brain's
// crouched flag.
class sentry_combat_ai_goal : public ai_goal
{
public:
  // What the sentry is doing, as headless lines and the world hash show it.
  enum sentry_state
  {
    standing = 1,
    deploying = 2,
    deployed = 3,
    closing = 4,
  };

  explicit sentry_combat_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  // Counts the deployed time while out of service.
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;
  int get_state() const override;

  void copy_data(const sentry_combat_ai_goal& from);
  static std::span<const tuning_key<sentry_combat_ai_goal>> tuning();

  bool is_deployed() const;

  float close_timer = 0.0f;
  float burst_timer = 0.0f;
  float threat_distance2 = 0.0f;
  item* left_cannon = nullptr;
  item* right_cannon = nullptr;
  float comfort_threshhold = 10.0f;
  float wait_to_close_timer = 15.0f;
  float distance_to_threat = 0.5f;
  float firing_time = 2.0f;
  float firing_delay = 3.0f;
  float deploy_speed = 1.0f;
  float undeploy_speed = 1.0f;
  float rotation_speed = 0.2f;

private:
  // Crouch steps up to the crouch-down animation; the idle is the caller's.
  void deploy_to_crouch();
  void deploy();
  void undeploy();
  void aimers_off_and_stop_aiming();
  void fire_deployed(float dt, entity& threat);
  // Plays the stance change in slot 9 at the speed while it runs.
  void play_stance_change(const char* name, float speed);
  void set_immovable(bool on) const;
  // The cannon's model becomes the aimer's aim node, where both exist.
  void aim_with(const pstring& aimer, item* cannon) const;
};
