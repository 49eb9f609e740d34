#pragma once

#include "core/vector.h"

class ai_interface;
class entity;

// What the hero's web yank asks of a character's web-yank goal (the goal named "WEB_YANK"),
// which the enemies' behaviours provide.
class web_yank_face
{
public:
  virtual ~web_yank_face() = default;

  // A pull along the direction (normalised unless it is nearly zero) at the speed, the damage
  // dealt at the first impact, whether the puller keeps the character on the line, and the
  // puller (may be null). A pull during a flight relaunches at once.
  virtual void setup(const vector3d& direction, float speed, int damage, bool held, entity* puller) = 0;
  // The flight has landed or met a wall.
  virtual bool landed_or_bounced() const = 0;
  // The entity the yank line fastens to: a named member, else the character.
  virtual entity* get_attach_node() = 0;
  virtual bool yank_in_service() const = 0;
  // The hold before the launch that is still to run, in seconds.
  virtual float get_launch_delay() const = 0;
};

// The brain's web-yank goal, or null.
web_yank_face* find_web_yank(const ai_interface* brain);
