/*
 * Reports what the player's thug is doing, either as a one-line state or as lines for what changed
 * between polls. Both start from the first hero's goal and give an empty result when it is not the
 * thug's. The watch compares each poll with the values kept from the one before and then replaces
 * them, so each change is reported once and the reports are only as fine as the polling.
 */
#include "game/player_thug_watch.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_interface.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "hero/player_zelborethug_ai_goal.h"
#include "items/gun.h"
#include "world/world_dynamics_system.h"

#include <array>
#include <utility>

namespace
{
const char* const thug_arm_names[2] = {"L_ARM", "R_ARM"};
constexpr int thug_arm_slots[2] = {player_zelborethug_ai_goal::left_aim_slot,
                                   player_zelborethug_ai_goal::right_aim_slot};

// A non-null result also proves that the hero and his AI interface exist. thug_arm_aims and the
// callers dereference both without testing again.
const player_zelborethug_ai_goal* thug_goal_of_hero(const world_dynamics_system& world)
{
  const entity* hero = world.get_hero_ptr(0);
  return hero && hero->ai_ifc() ? first_goal_of<player_zelborethug_ai_goal>(*hero->ai_ifc()) : nullptr;
}

// In the order his controls use them.
std::array<const gun*, 4> thug_guns(const player_zelborethug_ai_goal& thug)
{
  // The position in this array is also the index into the watch's guns, so the order must stay
  // fixed between polls or one gun would be compared with another.
  return {thug.left_pistol, thug.right_pistol, thug.left_mp5, thug.right_mp5};
}

bool thug_arm_aims(const entity& hero, int arm)
{
  const ai_auto_aim* aimer = hero.ai_ifc()->get_aimer(pstring(thug_arm_names[arm]));
  return aimer && aimer->is_active();
}

// The animation in the arm's aim slot, without its extension; "nothing" for none.
std::string thug_aim_animation(const entity& hero, int arm)
{
  const entity_anim_tree* t = hero.get_anim_tree(thug_arm_slots[arm]);
  const std::string file = t ? t->get_name().c_str() : "";
  // Cuts at the first dot; a name without one is kept whole, since find then returns npos.
  return file.empty() ? "nothing" : file.substr(0, file.find('.'));
}

bool thug_gun_streams(const gun& g) { return g.is_continuous_fire() && g.is_activated(); }
} // namespace

std::string player_thug_state(const world_dynamics_system& world)
{
  const player_zelborethug_ai_goal* thug = thug_goal_of_hero(world);
  if (!thug)
    return std::string();
  const entity& hero = *world.get_hero_ptr(0);
  std::string drawn, clips;
  for (const gun* g : thug_guns(*thug))
  {
    if (!g)
      continue;
    const std::string id = g->get_item_id().c_str();
    if (g->is_drawn())
      drawn += " " + id;
    // Clips are listed for every gun he has, drawn or not.
    clips += " " + id + " " + std::to_string(g->ammo_in_clip);
  }
  std::string aiming;
  for (int arm = 0; arm < 2; ++arm)
    if (thug_arm_aims(hero, arm))
      aiming += std::string(" ") + thug_arm_names[arm];
  return "drawn" + (drawn.empty() ? std::string(" none") : drawn) + "  aiming" +
         (aiming.empty() ? std::string(" none") : aiming) + "  next pistol " +
         (thug->left_pistol_next ? "left" : "right") + "  clips" + (clips.empty() ? std::string(" none") : clips);
}

// Compares hit points with those of the last call and then replaces the whole map, so entities
// that are gone drop out. One seen for the first time has no earlier value and is not reported. A
// fall from 80 to 55 adds ", TARGET_A hit points 55"; a rise adds nothing.
std::string player_thug_watch::struck_since(const world_dynamics_system& world)
{
  std::string struck;
  std::map<std::uint32_t, int> now;
  for (entity* e : world.get_entities())
  {
    const damage_interface* d = e ? e->damage_ifc() : nullptr;
    if (!d)
      continue;
    const std::uint32_t handle = script_handles::of(e);
    const int points = d->get_hit_points().current;
    now[handle] = points;
    if (const auto was = hit_points.find(handle); was != hit_points.end() && points < was->second)
      struck += ", " + std::string(e->get_name().c_str()) + " hit points " + std::to_string(points);
  }
  hit_points = std::move(now);
  return struck;
}

std::vector<std::string> player_thug_watch::poll(const world_dynamics_system& world)
{
  const player_zelborethug_ai_goal* thug = thug_goal_of_hero(world);
  // Forgetting everything makes the next poll with a thug a silent first look, instead of
  // comparing with stale values.
  if (!thug)
  {
    *this = player_thug_watch();
    return {};
  }
  const entity& hero = *world.get_hero_ptr(0);
  const std::string who = std::string("thug ") + hero.get_name().c_str() + " ";
  // Runs on every poll, even without a shot, so the comparison base stays current. Damage seen in
  // a poll without a pistol shot therefore appears in no line.
  const std::string struck = struck_since(world);
  std::vector<std::string> lines;
  const auto guns_now = thug_guns(*thug);
  for (std::size_t i = 0; i < guns_now.size(); ++i)
  {
    const gun* g = guns_now[i];
    if (!g)
      continue;
    const gun_seen now{true, g->is_drawn(), thug_gun_streams(*g), g->shots_ever, g->ammo_in_clip};
    const gun_seen was = guns[i];
    // Stored before the tests below, so a gun found for the first time is remembered although it
    // produces no line yet.
    guns[i] = now;
    if (!looked || !was.known)
      continue;
    const std::string id = g->get_item_id().c_str();
    const std::string clip = ": clip " + std::to_string(now.clip);
    if (now.drawn != was.drawn)
      lines.push_back(who + (now.drawn ? "draws " : "puts away ") + id);
    if (now.streaming != was.streaming)
      lines.push_back(who + (now.streaming ? "streams " + id : "stops " + id + clip));
    // Guns with continuous fire are covered by the stream lines above. Several shots between two
    // polls give one line, and two pistols fired in the same poll both carry the same struck text.
    if (now.shots != was.shots && !g->is_continuous_fire())
      lines.push_back(who + "fires " + id + clip + struck);
    // Only a rise counts as a reload, such as 7 to 8.
    if (now.clip > was.clip)
      lines.push_back(who + "reloads " + id + clip);
  }
  for (int arm = 0; arm < 2; ++arm)
  {
    const bool now = thug_arm_aims(hero, arm);
    if (looked && now != aiming[arm])
      lines.push_back(who + (now ? "aims " : "lowers ") + thug_arm_names[arm] +
                      (now ? " playing " + thug_aim_animation(hero, arm) : std::string()));
    aiming[arm] = now;
  }
  // Set after both loops, so the whole first poll stays silent.
  looked = true;
  return lines;
}
