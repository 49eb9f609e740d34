/*
 * Finds the named goal and casts it across to the interface; a null brain or a goal of another
 * kind gives null.
 */
#include "ai/web_trap_face.h"

#include "ai/ai_goal.h"
#include "ai/ai_interface.h"

web_trap_face* find_web_trap(const ai_interface* brain)
{
  static const pstring web_trap("web_trap");
  return brain ? dynamic_cast<web_trap_face*>(brain->get_goal(web_trap)) : nullptr;
}
