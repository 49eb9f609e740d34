#include "hero/hero_actions.h"

#include "ai/ai_action.h"
#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/tarnokx_ai_goal.h"

ai_locomotion_tarnok* hero_locomotion_of(const ai_action& action)
{
  const ai_interface* brain = action.get_ai_interface();
  ai_locomotion* l = brain ? brain->get_locomotion() : nullptr;
  return l && l->get_type() == ai_locomotion::HERO ? static_cast<ai_locomotion_tarnok*>(l) : nullptr;
}

// The villains' goals carry the hero goal's type name while some are still stand-ins, so the
// name alone does not make a hero goal.
tarnokX_ai_goal* hero_goal_of(const ai_action& action)
{
  static const pstring hero_type("TARNOKX");
  ai_goal* g = action.get_owner();
  return g && g->get_type() == hero_type ? dynamic_cast<tarnokX_ai_goal*>(g) : nullptr;
}

stringx hero_anim_form(const char* name, const ai_locomotion_tarnok* loco, const ai_interface* brain)
{
  if (loco && loco->mode == ai_locomotion_tarnok::LOCO_MODE_HANGING)
    return stringx("HANG_") + stringx(name);
  if (brain && brain->get_flag(ai_interface::flag_crouched))
    return stringx("CROUCH_") + stringx(name);
  return stringx(name);
}

void end_action_animation(entity& hero, int slot)
{
  hero.kill_anim(slot);
  if (entity_anim_tree* t = hero.get_anim_tree(0))
    t->set_time(0.0f);
}
