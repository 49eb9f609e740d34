/*
 * Finds the named goal and casts it across to the interface; a null brain or a goal of another
 * kind gives null.
 */
#include "ai/web_yank_face.h"

#include "ai/ai_goal.h"
#include "ai/ai_interface.h"

web_yank_face* find_web_yank(const ai_interface* brain)
{
  static const pstring web_yank("WEB_YANK");
  return brain ? dynamic_cast<web_yank_face*>(brain->get_goal(web_yank)) : nullptr;
}
