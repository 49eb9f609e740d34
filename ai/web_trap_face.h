#pragma once

class ai_interface;
class entity;

// What the hero's web tie asks of a character's web-trap goal (the goal named "web_trap"),
// which the enemies' behaviours provide.
class web_trap_face
{
public:
  virtual ~web_trap_face() = default;

  // The entity the tie web fastens to: a named member, else the character.
  virtual entity* get_attach_node() = 0;
  // Takes amount seconds of webbing from the webber (may be null); true while it takes more.
  virtual bool add_webbing(float amount, entity* webber) = 0;
  // How far the character is trapped, 0 to 1.
  virtual float get_trap_percent() const = 0;
};

// The brain's web-trap goal, or null.
web_trap_face* find_web_trap(const ai_interface* brain);
