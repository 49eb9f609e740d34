#pragma once

#include "ai/placeholder_ai_goal.h"
#include "ai/web_trap_face.h"

// The reaction of a character the hero ties up with webbing. So far only its trap meter: it
// fills with the webbing taken in until the trap time, and a full trap takes no more. It
// votes 0 until its behaviour comes with the enemies'.
class web_trap_ai_goal : public placeholder_ai_goal, public web_trap_face
{
public:
  explicit web_trap_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  entity* get_attach_node() const override { return nullptr; }
  bool add_webbing(float amount, entity* webber) override;
  float get_trap_percent() const override;

  float trap_meter = 0.0f;
  float trap_time = 2.0f;
};
