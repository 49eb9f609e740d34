/*
 * Plays the spike-growing animation through the base action and, as it starts, hands the spike
 * entities to the level script, takes hold of the controls and pays the fluid. setup() must run
 * first, since it chooses the animation and stores the spikes as handles that are looked up again
 * on going into service. The hold on the controls lasts until the action goes out of service.
 */
#include "hero/tarnok_webspikes_ai_action.h"

#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_actions.h"
#include "hero/tarnokx_ai_goal.h"
#include "world/world_dynamics_system.h"

#include <vector>

namespace
{
constexpr int spikes_slot = 9;
} // namespace

void tarnok_webspikes_ai_action::setup(const std::array<entity*, spike_count>& spikes_in, bool advanced_in, bool nuke_in)
{
  for (int i = 0; i < spike_count; ++i)
    spikes[i] = script_handles::of(spikes_in[i]);
  advanced = advanced_in;
  nuke = nuke_in;
  const stringx name(advanced ? "ADV_WEB_SPIKES_CREATE" : "WEB_SPIKES_CREATE");
  // The animation's name also names the sound group that plays as the spikes grow.
  anim_ai_action::setup(name, spikes_slot, name, false, false, true, true, false, 1.0f);
}

bool tarnok_webspikes_ai_action::all_spikes(std::array<entity*, spike_count>& out) const
{
  // Stops at the first spike that is gone, leaving out only partly filled, so its contents count
  // only when true is returned. Plain spikes need all eight present too.
  for (int i = 0; i < spike_count; ++i)
    if (!(out[i] = script_handles::find_as<entity>(spikes[i])))
      return false;
  return true;
}

void tarnok_webspikes_ai_action::going_into_service()
{
  anim_ai_action::going_into_service();
  std::array<entity*, spike_count> s{};
  if (all_spikes(s))
  {
    terrain* t = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
    std::vector<script_call_arg> args{entity_arg(get_my_entity())};
    for (int i = 0; i < spike_count; ++i)
    {
      if (t)
        s[i]->compute_sector(*t, false);
      // Every spike is given its sector, but the plain script takes only the first four. The
      // arguments must match the signature chosen below: hero, four spikes and a number make 6, or
      // with eight spikes 10.
      if (advanced || i < spike_count / 2)
        args.push_back(entity_arg(s[i]));
    }
    args.push_back(num_arg(nuke ? 1.0f : 0.0f));
    start_hero_script(advanced ? "tarnok_web_spike_adv_init(entity,entity,entity,entity,entity,entity,entity,entity,"
                                 "entity,num)"
                               : "tarnok_web_spike_init(entity,entity,entity,entity,entity,num)",
                      args);
  }
  hero_goal = hero_goal_of(*this);
  if (ai_locomotion_tarnok* loco = hero_locomotion_of(*this))
    loco->set_action_holds_controls(true);
  // Outside the spike check, so the fluid is paid even when no script was started.
  if (hero_goal)
    hero_goal->dec_webbing((advanced ? hero_goal->adv_web_spikes_cost : hero_goal->web_spikes_cost) *
                           hero_goal->web_cost_mod);
}

void tarnok_webspikes_ai_action::going_out_of_service()
{
  if (ai_locomotion_tarnok* loco = hero_locomotion_of(*this))
    loco->set_action_holds_controls(false);
  // The animation in slot 0 is set back to its start as the spikes' own one ends.
  if (entity* hero = get_my_entity())
    if (entity_anim_tree* t = hero->get_anim_tree(0))
      t->set_time(0.0f);
  hero_goal = nullptr;
  anim_ai_action::going_out_of_service();
}
