#pragma once

#include "ai/exploded_ai_goal.h"
#include "ai/web_yank_face.h"
#include "core/stringx.h"

// The reaction of a character the hero pulls with a web line: a pull outvotes every ordinary
// goal, holds the character still a moment and throws it along the pull with the exploded
// goal's flight, landing and get-up. The first impact of the flight deals the pull's damage.
// While the hero keeps it on the line the flight does not time out.
class web_yank_ai_goal : public exploded_ai_goal, public web_yank_face
{
public:
  explicit web_yank_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  float frame_advance(float dt) override;
  void going_out_of_service() override;

  void setup(const vector3d& direction, float speed, int damage, bool held, entity* puller) override;
  bool landed_or_bounced() const override { return landing || bounces > 0; }
  entity* get_attach_node() override;
  bool yank_in_service() const override { return is_in_service(); }
  float get_launch_delay() const override { return launch_delay; }

  int impact_damage = 0;
  // The goal ends once the character stands upright again.
  bool limit_to_walls = false;
  // A yank limited to walls whose flight struck a wall with the character tilted off upright:
  // it rests there, the flight no longer runs, and the vote stays 1 until it stands upright.
  bool wall_stop = false;
  // The member of the character the hero's line fastens to; empty for the character.
  stringx attach_node;

private:
  // The launch after the hold, at once for a pull during a flight.
  static constexpr float hold_time = 0.15f;
  // Without the hero holding on, a flight this long in the air ends the goal.
  static constexpr float free_flight_limit = 1.5f;

  void launch();
  void deal_impact();
  void style_the_launch() const;
  bool upright() const;
  void rest_on_wall();

  bool yank_pending = false;
  bool reyank = false;
  bool held = false;
  vector3d puller_position{0.0f, 0.0f, 0.0f};
  float launch_delay = 0.0f;
};
