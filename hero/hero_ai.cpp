// The hero's goal and locomotion, and their makers for the AI readers.

#include "ai/ai_makers.h"
#include "core/chunk_file.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_ai_makers.h"
#include "hero/tarnokx_ai_goal.h"
#include "hero/zip_line_ai_action.h"

tarnokX_ai_goal::tarnokX_ai_goal(ai_interface* owner_in, bool dome, bool gloves, bool impact_web)
    : ai_goal(owner_in), create_dome(dome), create_gloves(gloves), create_impact_web(impact_web)
{
  type_name = pstring("TARNOKX");
}

ai_goal* tarnokX_ai_goal::make_copy(ai_interface* to) const
{
  return new tarnokX_ai_goal(to, create_dome, create_gloves, create_impact_web);
}

float tarnokX_ai_goal::calculate_priority(float)
{
  priority = 0.0f;
  return priority;
}

ai_locomotion_tarnok::ai_locomotion_tarnok(ai_interface* owner_in) : ai_locomotion(owner_in, HERO) {}

ai_locomotion* ai_locomotion_tarnok::make_copy(ai_interface* to) const
{
  auto* l = new ai_locomotion_tarnok(to);
  l->copy(*this);
  l->min_height = min_height;
  l->max_height = max_height;
  return l;
}

void ai_locomotion_tarnok::handle_chunk(chunk_file& f, const stringx& keyword)
{
  if (keyword == "min_height")
    serial_in(f, &min_height);
  else if (keyword == "max_height")
    serial_in(f, &max_height);
  else
    ai_locomotion::handle_chunk(f, keyword);
}

void install_hero_ai_makers()
{
  install_goal_maker("tarnokx:",
                     [](ai_interface* owner) { return std::make_unique<tarnokX_ai_goal>(owner, true, true, true); });
  install_locomotion_maker("tarnok", [](ai_interface* owner) { return std::make_unique<ai_locomotion_tarnok>(owner); });
  install_zip_line_hook();
}
