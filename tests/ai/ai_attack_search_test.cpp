/*
 * Runs a punch and a search as actions of an ordinary goal, advanced by the goal's own frames. The
 * goal sits on a character whose brain is inactive, so the test decides when it advances. A punch
 * takes its victim from the brain's attack target, which is set before the action is added and
 * cleared when the run ends.
 */
#include "ai_fixture.h"
#include "behaviour_level.h"

#include "ai/anim_ai_action.h"
#include "core/random.h"
#include "entity/damage_interface.h"

#include <gtest/gtest.h>

namespace
{
class ai_blows : public behaviour_level
{
protected:
  // A puncher whose punch animation is worth the variant's 1 point; its brain is left to the test.
  ai_goal* puncher(const char* name, const vector3d& at)
  {
    entity* e = walker(name, at, evil_1, 0);
    e->ai_ifc()->set_flag(ai_interface::flag_active, false);
    give_animations(e, {{"punch", 0.1f}}, {{"punch", {"damage 1"}}});
    return add_goal(e);
  }
  static ai_goal* add_goal(entity* e)
  {
    // The brain owns the goal; the returned pointer is only borrowed.
    return e->ai_ifc()->add_goal(std::make_unique<scored_goal>(e->ai_ifc(), "FIGHT", 1.0f));
  }
  attack_ai_action* punch(ai_goal* g, entity* target)
  {
    g->get_owner()->set_attack_target(target);
    attack_ai_action* a = attack_ai_action::acquire(g);
    a->setup(stringx("PUNCH"), 7, stringx(""), false, false, true, true, false, 1.0f);
    g->add_action(a);
    return a;
  }
};
} // namespace

TEST_F(ai_blows, a_blow_lands_once_on_a_target_in_reach_and_in_front_and_its_end_lets_the_target_go)
{
  // With both radii at 1 a blow carries 2 plus the extra reach, so 2.1 ahead is hit only with the
  // extra 0.5. The target behind is near enough and is spared for its direction alone. A hit costs
  // 1 of 10 points.
  const struct
  {
    const char* puncher;
    const char* target;
    float x;
    float ahead;
    float reach;
    int want_points;
    const char* what;
  } cases[] = {
      {"P1", "T1", -4.0f, 1.9f, 0.0f, 9, "in front, within both radii"},
      {"P2", "T2", -1.5f, -1.9f, 0.0f, 10, "behind"},
      {"P3", "T3", 1.5f, 2.1f, 0.0f, 10, "beyond the radii"},
      {"P4", "T4", 4.0f, 2.1f, 0.5f, 9, "within the extra reach"},
  };
  for (const auto& c : cases)
  {
    ai_goal* g = puncher(c.puncher, {c.x, 0, 0});
    g->get_my_entity()->set_radius(1.0f);
    entity* target = character(c.target, {c.x, 0, c.ahead}, good_1, 0);
    target->set_radius(1.0f);
    give_damage(target, 10);
    attack_ai_action* a = punch(g, target);
    a->reach = c.reach;
    // The cap of 30 keeps a punch that never ends from hanging the test. The level's frame comes
    // first, then the goal's.
    for (int i = 0; i < 30 && g->has_actions(); ++i)
    {
      frames(1);
      g->frame_advance(1.0f / 30.0f);
    }
    EXPECT_FALSE(g->has_actions()) << "over with its animation";
    EXPECT_EQ(static_cast<int>(target->get_hit_points()), c.want_points) << c.what;
    EXPECT_EQ(g->get_owner()->get_attack_target(), nullptr) << c.what;
  }
}

TEST_F(ai_blows, a_search_walks_to_nearby_points_until_its_time_is_up)
{
  ai_goal* g = puncher("P", {0, 0, 0});
  ai_interface* ai = g->get_owner();
  // A draw that sends it farther than its arrival radius (a nearer one counts as arrived).
  tarnok::srand(3);
  search_ai_action* s = search_ai_action::acquire(g);
  // Four steps of 0.1 stay below 0.45 and the fifth passes it.
  s->search_time = 0.45f;
  g->add_action(s);
  ai->set_reached_dest(true);
  g->frame_advance(0.1f);
  ai_locomotion* l = ai->get_locomotion();
  EXPECT_TRUE(l->is_in_service()) << "off to a point near by";
  // The bound is slightly more than the diagonal of a square with sides of 4, about 5.66.
  EXPECT_LE(xz_distance(g->get_my_entity(), l->get_destination()), 4.0f * 1.415f);
  EXPECT_NEAR(l->get_dest_radius(), 1.5f, 1e-6f);
  for (int i = 0; i < 3; ++i)
    g->frame_advance(0.1f);
  EXPECT_TRUE(g->has_actions());
  g->frame_advance(0.1f);
  EXPECT_FALSE(g->has_actions()) << "its time is up";
}
