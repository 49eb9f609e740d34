#pragma once

#include "ai/ai_action.h"
#include "ai/ai_hooks.h"

// Launches a character along a web line and carries it to the line's end (its hit point, or
// its end when it hit nothing) at the zip speed; there it stands on the surface it hit. So far
// the line is not drawn.
class zip_line_ai_action : public pooled_ai_action<zip_line_ai_action>
{
public:
  explicit zip_line_ai_action(ai_goal* owner) : pooled_ai_action(owner) {}

  // The zipper defaults to the goal's character.
  void setup(const line_info& line, entity* zipper, mat_fac* material, entity* target, float zip_speed,
             float line_speed, bool show_line);
  // The zipper flies free: its physics stops standing it on surfaces and the terrain stops
  // holding it until it lands (or the zip is cut short).
  void going_into_service() override;
  void going_out_of_service() override;
  // True once the zipper has reached the landing.
  bool frame_advance(float dt) override;

  const vector3d& get_landing() const { return landing; }

private:
  zip_line_setup zip;
  vector3d landing{0.0f, 0.0f, 0.0f};
  // Puts back what the flight switched off.
  void land(entity* e);

  uint32_t zipper = 0;
  bool flying = false;
  bool managed_standing = false;
  bool terrain_collisions = false;
};

// The zip-line actions the crawl's zip commands take, through the brains' service hooks.
void install_zip_line_hook();
