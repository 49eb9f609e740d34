// The hero's goal, and the makers of the goal and the locomotion for the AI readers.

#include "ai/ai_interface.h"
#include "ai/combo_move_ai_action.h"
#include "ai/ai_makers.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_ai_makers.h"
#include "hero/tarnokx_ai_goal.h"
#include "hero/zip_line_ai_action.h"

#include <algorithm>

tarnokX_ai_goal::tarnokX_ai_goal(ai_interface* owner_in, bool dome, bool gloves, bool impact_web)
    : ai_goal(owner_in), create_dome(dome), create_gloves(gloves), create_impact_web(impact_web)
{
  type_name = pstring("TARNOKX");
}

ai_goal* tarnokX_ai_goal::make_copy(ai_interface* to) const
{
  return new tarnokX_ai_goal(to, create_dome, create_gloves, create_impact_web);
}

ai_locomotion_tarnok* tarnokX_ai_goal::get_hero_locomotion() const
{
  ai_locomotion* l = owner ? owner->get_locomotion() : nullptr;
  return l && l->get_type() == ai_locomotion::HERO ? static_cast<ai_locomotion_tarnok*>(l) : nullptr;
}

float tarnokX_ai_goal::calculate_priority(float dt)
{
  critical_processing(dt);
  priority = 1.0f;
  return priority;
}

void tarnokX_ai_goal::critical_processing(float)
{
  ai_locomotion_tarnok* l = get_hero_locomotion();
  if (l && l->mode == ai_locomotion_tarnok::LOCO_MODE_DISABLED)
    l->set_desired_mode(ai_locomotion_tarnok::LOCO_MODE_STANDING_AND_RUNNING, false);
}

void tarnokX_ai_goal::going_into_service()
{
  ai_goal::going_into_service();
  if (ai_locomotion_tarnok* l = get_hero_locomotion())
    l->enable();
}

void tarnokX_ai_goal::going_out_of_service()
{
  ai_goal::going_out_of_service();
  if (ai_locomotion_tarnok* l = get_hero_locomotion())
    l->disable();
}

void tarnokX_ai_goal::dec_webbing(float amount)
{
  webbing = std::max(min_webbing, std::min(max_webbing, webbing - amount));
}

ai_action* tarnokX_ai_goal::get_air_action() const { return running_action(air_action) ? air_action : nullptr; }

void tarnokX_ai_goal::start_launcher(bool punch)
{
  combo_move_ai_action* a = combo_move_ai_action::acquire(this);
  a->setup(punch ? COMBO_DRAGON_PUNCH : COMBO_DRAGON_KICK, nullptr, false, true);
  air_action = a;
  add_action(a);
}

float tarnokX_ai_goal::frame_advance(float dt)
{
  web_button.update(dt);
  punch_button.update(dt);
  kick_button.update(dt);
  return ai_goal::frame_advance(dt);
}


void install_hero_ai_makers()
{
  install_goal_maker("tarnokx:",
                     [](ai_interface* owner) { return std::make_unique<tarnokX_ai_goal>(owner, true, true, true); });
  install_locomotion_maker("tarnok", [](ai_interface* owner) { return std::make_unique<ai_locomotion_tarnok>(owner); });
  install_zip_line_hook();
}
