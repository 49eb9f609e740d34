#pragma once

#include "ai/ai_action.h"
#include "ai/ai_hooks.h"
#include "core/spline.h"
#include "core/transform.h"
#include "world/intersection_queries.h"

#include <cstdint>

class entity;
class mat_fac;
class polytube;

// Carries a character along a shot web line to a point on a surface: it turns to face the
// point, plays the launch, shoots a coiling web line out to the point, flies along it while
// turning from its launch orientation to the landing surface's, and lands there. Without a
// visible line it flies an arched jump spline instead. The zipper, the marker carried at the
// web tip and the web line itself are held by script handle, so a level that ends under a
// pooled action leaves it nothing dangling.
class zip_line_ai_action : public pooled_ai_action<zip_line_ai_action>
{
public:
  enum zip_state : int32_t
  {
    ZIP_ENDED = 0,
    ZIP_TURNING = 1,
    ZIP_LAUNCHING = 2,
    ZIP_FLYING = 3,
    ZIP_LANDING = 4
  };

  explicit zip_line_ai_action(ai_goal* owner) : pooled_ai_action(owner) {}
  ~zip_line_ai_action() override;

  // A null zipper is the goal's character; top_speed is set back to 25 at every start.
  void setup(const line_info& line, entity* zipper, mat_fac* web_material, entity* marker, float top_speed,
             float tip_acceleration, bool show_line);
  void going_into_service() override;
  // True once the zip has ended, or has landed and the landing animation is done.
  bool frame_advance(float dt) override;
  // Stands an interrupted zipper upright and gives back its collisions and standing.
  void going_out_of_service() override;

  // The web tip travelling out to the hit point, coiling the inner points round the line.
  void update_launch_line(float dt);
  // The line laid straight from the zipper to the hit point.
  void update_fly_line(float dt);

  zip_state get_state() const { return state; }
  float get_launch_progress() const { return launch_progress; }
  float get_flight_time() const { return flight_time; }
  const quaternion& get_start_orientation() const { return start_orientation; }
  const quaternion& get_launch_orientation() const { return launch_orientation; }
  const quaternion& get_end_orientation() const { return end_orientation; }
  const spline& get_jump_spline() const { return jump_spline; }
  // The web line while it is in the world, else null.
  polytube* get_web_line() const;
  entity* get_zipper() const;

  static constexpr int zip_slot = 9;
  static constexpr int default_line_points = 10;

private:
  entity* get_marker() const;
  void play_launch(ai_interface* brain, entity& zipper);
  void prepare_web_line();
  void fire(entity& zipper);
  void start_flight(entity& zipper);
  void step_turning(ai_interface* brain, float dt);
  void step_launching(ai_interface* brain, entity& zipper, float dt);
  void step_flying(ai_interface* brain, entity& zipper, float dt);
  // The point the zipper is carried to this frame; false when an obstacle ends the zip.
  bool carried_point(entity& zipper, float left_before, bool arriving, vector3d& p);
  void blend_orientation(entity& zipper, float dt);
  void land(ai_interface* brain, entity& zipper);
  void hide_line_and_marker();
  void place_marker(const vector3d& at, const vector3d& facing);
  void reshape_line();

  float launch_progress = 0.0f;
  float tip_distance = 0.0f;
  quaternion start_orientation{1.0f, 0.0f, 0.0f, 0.0f};
  quaternion launch_orientation{1.0f, 0.0f, 0.0f, 0.0f};
  quaternion end_orientation{1.0f, 0.0f, 0.0f, 0.0f};
  float turn_in_time = 0.0f;
  float turn_in_length = 0.0f;
  float turn_out_time = 0.0f;
  float turn_out_length = 0.0f;
  float top_speed = 25.0f;
  float speed = 0.0f;
  float tip_acceleration = 15.0f;
  float tip_speed = 20.0f;
  uint32_t web_line = 0;
  uint32_t marker = 0;
  mat_fac* web_material = nullptr;
  line_info line;
  zip_state state = ZIP_ENDED;
  bool line_fired = false;
  bool show_line = true;
  int32_t line_points = default_line_points;
  vector3d travel_point{0.0f, 0.0f, 0.0f};
  vector3d flight_start{0.0f, 0.0f, 0.0f};
  spline jump_spline;
  uint32_t zipper = 0;
  float flight_time = 0.0f;
};

// The arched path from start to end: three lifted points at a quarter, half and three
// quarters of the way (lifts of half, all and half of height times the distance), each kept
// a unit below anything above it, between the two ends. Nothing when out is null.
void reticulate_jump_spline(const vector3d& start, const vector3d& end, const po& frame, spline* out, float height);

// The zip-line actions the crawl's zip commands take, through the brains' service hooks.
void install_zip_line_hook();
