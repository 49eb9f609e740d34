/*
 * Checks two goals: one that flees to cover or cowers as fear and pain grow, and one that picks a
 * neutral victim to walk up to, threaten and punch. The tests set the state of the AI by hand, ask
 * the goal for its priority, put it in service and then look at the traces it leaves in
 * locomotion, animation, physics flags, voice and attack target. The threatener finds its victim
 * while its priority is calculated, so that call has to come before going_into_service. Taking a
 * goal out of service undoes what it switched on, which several tests check as well.
 */
#include "voice_groups.h"
#include "behaviour_level.h"

#include "ai/anim_ai_action.h"
#include "ai/coward_ai_goal.h"
#include "ai/threaten_ai_goal.h"
#include "entity/physical_interface.h"

#include <gtest/gtest.h>

namespace
{
// The coward is tested through its effects on other parts: whether locomotion is in service,
// whether the body is immovable, and which voice line is queued.
class ai_cowards : public behaviour_level
{
protected:
  // A coward beside a crate, with physics and a cower animation.
  coward_ai_goal* coward(bool with_cover)
  {
    entity* e = walker("COWARD", {3, 0, -3}, evil_1, 0);
    give_voice(disc, e);
    // immovable() reads the flag straight from the physics component, so the entity must have one.
    give_physics(e, false, false);
    give_animations(e, {{"cower", 1.0f}});
    // The crate stands 3 m from the coward along -x, with the same z, so the side it should hide
    // on is plain to work out.
    if (with_cover)
      cover_box("CRATE", {0, 0.5f, -3});
    return give<coward_ai_goal>(e);
  }
  // Cowering holds the body in place by this flag, and running needs it off.
  static bool immovable(const ai_goal* g)
  {
    return g->get_my_entity()->physical_ifc()->is_flagged(physical_interface::IMMOVABLE);
  }
  static std::vector<int> lines(ai_goal* g)
  {
    // The voice box is asked for one queued line. Silence becomes an empty list, so a test can
    // compare what was said in a single step.
    const eVoiceCommand said = queued_line(g->get_owner()->get_voice_box());
    return said == VOICE_SILENCE ? std::vector<int>{} : std::vector<int>{said};
  }
};
} // namespace

TEST_F(ai_cowards, fear_and_pain_together_reach_the_run_and_cower_thresholds)
{
  coward_ai_goal* g = coward(false);
  ai_interface* ai = g->get_owner();
  // 49.9 is just short of the run threshold, while 30 + 20 = 50 meets it, so the threshold itself
  // counts. The last row shows the bid going back to 0 once both are gone.
  const struct
  {
    float fear, pain, want;
  } cases[] = {{49.9f, 0.0f, 0.0f}, {30.0f, 20.0f, 1.1f}, {100.0f, 0.0f, 1.1f}, {0.0f, 0.0f, 0.0f}};
  for (const auto& c : cases)
  {
    ai->fear = c.fear;
    ai->pain = c.pain;
    EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), c.want) << c.fear << " + " << c.pain;
  }
}

TEST_F(ai_cowards, between_the_thresholds_it_runs_for_cover_and_keeps_its_bid_until_it_arrives)
{
  coward_ai_goal* g = coward(true);
  ai_interface* ai = g->get_owner();
  entity* e = g->get_my_entity();
  // Raised beforehand, so that the check below sees the goal clear it and not merely leave it
  // alone.
  e->physical_ifc()->set_flag(physical_interface::IMMOVABLE, true);
  // Exactly the run threshold and well below 100, where cowering begins.
  ai->fear = 50.0f;
  g->going_into_service();
  EXPECT_TRUE(g->has_found_cover());
  EXPECT_FALSE(g->is_cowering());
  EXPECT_FALSE(immovable(g)) << "free to run";
  EXPECT_EQ(lines(g), std::vector<int>{VOICE_RUN});
  ai_locomotion* l = ai->get_locomotion();
  EXPECT_TRUE(l->is_in_service());
  EXPECT_NEAR(l->get_dest_radius(), 1.5f, 1e-6f);
  // The crate is centred on x = 0 and the coward stands at x = 3, so the hidden side is 1.5 m
  // beyond the centre, at -1.5.
  EXPECT_NEAR(l->get_destination().x, -1.5f, 1e-3f) << "cover from where it stands: the crate's far side";
  // With fear gone the thresholds give no bid. What holds it at 1.1 is the cover found and not yet
  // reached, and reaching it lets the bid drop to 0.
  ai->fear = 0.0f;
  ai->set_reached_dest(false);
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 1.1f) << "on its way still";
  ai->set_reached_dest(true);
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.0f);
  g->going_out_of_service();
  EXPECT_FALSE(g->has_found_cover());
}

TEST_F(ai_cowards, after_a_hit_cover_is_taken_from_the_attacker)
{
  coward_ai_goal* g = coward(true);
  ai_interface* ai = g->get_owner();
  entity* attacker = character("ATTACKER", {0, 0, 4}, good_1, 0);
  damage_info hit;
  // The cover search takes the attacker from this hit. Without one, as in the test before, cover
  // is reckoned from where the coward stands.
  hit.set_attacker(attacker);
  hit.point = {3, 1, 0};
  ai->receive_hit(hit);
  // Set after the hit, so that 60 stands whatever the hit did to fear.
  ai->fear = 60.0f;
  g->going_into_service();
  ASSERT_TRUE(g->has_found_cover());
  // The attacker is at z = 4 and the crate at z = -3, so the far side lies 1.5 m further on, at
  // -4.5.
  EXPECT_NEAR(ai->get_locomotion()->get_destination().z, -4.5f, 1e-3f) << "the crate's side away from the attacker";
}

TEST_F(ai_cowards, at_the_cower_threshold_or_without_cover_it_cowers_in_place_or_does_nothing)
{
  coward_ai_goal* g = coward(true);
  ai_interface* ai = g->get_owner();
  entity* e = g->get_my_entity();
  // The crate is there on purpose: at 100 the goal must cower even though cover could be had.
  ai->fear = 100.0f;
  g->going_into_service();
  EXPECT_FALSE(g->has_found_cover()) << "too afraid to look for cover";
  EXPECT_TRUE(g->is_cowering());
  EXPECT_NE(e->get_anim_tree(0), nullptr) << "the cower animation";
  EXPECT_TRUE(immovable(g));
  EXPECT_EQ(lines(g), std::vector<int>{VOICE_COWER});
  EXPECT_FALSE(ai->get_locomotion()->is_in_service());
  g->going_out_of_service();
  // The cower animation plays in slot 0, and the goal has to stop it itself when it leaves.
  EXPECT_EQ(e->get_anim_tree(0), nullptr) << "slot 0 stopped";
  EXPECT_FALSE(immovable(g));
  EXPECT_FALSE(g->is_cowering());

  // Now 50 meets both thresholds, 40 for cowering and 50 for running. Cowering wins, so it is
  // decided first. The same goal is used again, which also shows that leaving service reset it.
  g->min_fear_cower = 40.0f;
  ai->fear = 50.0f;
  g->going_into_service();
  EXPECT_FALSE(g->has_found_cover()) << "with the cower threshold below the run threshold it never runs";
  EXPECT_TRUE(g->is_cowering());
  g->going_out_of_service();
}

TEST_F(ai_cowards, between_the_thresholds_without_cover_it_does_nothing)
{
  coward_ai_goal* g = coward(false);
  // Between 50 and 100, the range for running, but with no crate in the level.
  g->get_owner()->fear = 75.0f;
  g->going_into_service();
  EXPECT_FALSE(g->has_found_cover());
  EXPECT_FALSE(g->is_cowering());
  EXPECT_TRUE(lines(g).empty());
  EXPECT_FALSE(g->get_owner()->get_locomotion()->is_in_service());
}

TEST_F(ai_cowards, tuning_by_block_and_by_name_and_copies_keep_only_the_thresholds)
{
  coward_ai_goal* g = coward(false);
  // An empty result means that reading the block gave no report.
  EXPECT_EQ(read_block(g, "min_fear_cower 80 min_fear_run 20 priority_mod 3 chunkend"), "");
  EXPECT_FLOAT_EQ(g->min_fear_cower, 80.0f);
  EXPECT_FLOAT_EQ(g->min_fear_run, 20.0f);
  float v = 0.0f;
  EXPECT_TRUE(g->set_num(pstring("MIN_FEAR_RUN"), 25.0f));
  EXPECT_TRUE(g->get_num(pstring("MIN_FEAR_RUN"), v));
  EXPECT_FLOAT_EQ(v, 25.0f);
  // A name has to match in full: MIN_FEAR is only the beginning of two known ones and is refused.
  EXPECT_FALSE(g->set_num(pstring("MIN_FEAR"), 1.0f));
  std::unique_ptr<ai_goal> copy(g->make_copy(g->get_owner()));
  const auto* c = static_cast<const coward_ai_goal*>(copy.get());
  // The copy has the 80 from the block and the 25 set by name afterwards, but a priority_mod of 1
  // and not the 3 that was read.
  EXPECT_FLOAT_EQ(c->min_fear_cower, 80.0f);
  EXPECT_FLOAT_EQ(c->min_fear_run, 25.0f);
  EXPECT_FLOAT_EQ(c->priority_mod, 1.0f);
}

namespace
{
// The distances between threatener and victim decide what it does: up to 2 m it stands and may
// punch, beyond that it walks, and up to 3 m it may threaten.
class ai_threateners : public behaviour_level
{
protected:
  // The threatener's goal is run by the test, so the world's frames leave its brain out.
  threaten_ai_goal* threatener(const vector3d& at, const char* name = "BULLY")
  {
    entity* e = walker(name, at, evil_1, 0);
    // A least sight distance of 0 lets the goal pick victims that stand very close.
    e->ai_ifc()->get_eyes().min_dist = 0.0f;
    give_animations(e, {{"punch", 1.0f}, {"threaten", 1.0f}});
    e->ai_ifc()->set_flag(ai_interface::flag_active, false);
    return give<threaten_ai_goal>(e);
  }
  // A neutral character in front of the threatener at the distance along +z.
  entity* victim(const char* name, float z) { return character(name, {0, 0, z}, neut_1, 0); }
};
} // namespace

TEST_F(ai_threateners, the_nearest_seen_neutral_becomes_the_victim_and_a_disabled_brain_forgets_it)
{
  threaten_ai_goal* g = threatener({0, 0, -4});
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.0f) << "nobody to pick on";
  // FAR is made before NEAR, so the choice cannot come from the order in which they entered the
  // world.
  entity* far = victim("FAR", 3);
  entity* near = victim("NEAR", 0);
  // At 2 m it is closer than NEAR at 4 m and FAR at 7 m, but it is not neutral and so is passed
  // over.
  character("ENEMY", {0, 0, -2}, good_1, 0);
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.6f);
  EXPECT_EQ(g->get_victim(), near);
  give_damage(near, 0);
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.0f) << "the search asks nothing of life: the dead one again";
  // An invisible character drops out of the search, which then reaches FAR.
  near->set_visible(false);
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.6f);
  EXPECT_EQ(g->get_victim(), far) << "the next one";
  g->get_owner()->push_disable();
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.0f);
  EXPECT_EQ(g->get_victim(), nullptr);
}

TEST_F(ai_threateners, a_victim_removed_from_the_world_is_forgotten)
{
  threaten_ai_goal* g = threatener({0, 0, -4});
  entity* v = victim("V", -1);
  ASSERT_FLOAT_EQ(g->calculate_priority(0.1f), 0.6f);
  g->going_into_service();
  // The goal is in service and holds this victim. From here on v points to nothing and must not be
  // used.
  world->destroy_entity(v);
  EXPECT_EQ(g->get_victim(), nullptr);
  // A frame with the victim gone has to pass without touching it.
  g->frame_advance(0.1f);
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.0f);
}

TEST_F(ai_threateners, within_2_m_a_punch_due_with_a_threat_goes_first_and_the_threat_follows_by_radio)
{
  // Exactly 2 m from the victim at the origin, the limit that still counts as near.
  threaten_ai_goal* g = threatener({0, 0, -2});
  entity* v = victim("V", 0);
  ai_interface* ai = g->get_owner();
  ASSERT_FLOAT_EQ(g->calculate_priority(0.1f), 0.6f);
  g->going_into_service();
  // Both timers are drawn at random on entering service, the punch from 3 to 5 seconds and the
  // threat from 1.5 to 4.5. The small tolerance is for rounding.
  EXPECT_GE(g->get_attack_timer(), 3.0f - 1e-6f);
  EXPECT_LE(g->get_attack_timer(), 5.0f + 1e-6f);
  EXPECT_GE(g->get_threaten_timer(), 1.5f - 1e-6f);
  EXPECT_LE(g->get_threaten_timer(), 4.5f + 1e-6f);
  // 5 seconds cover the longest draw of either timer, so both are due whatever was drawn.
  g->frame_advance(5.0f);
  ASSERT_TRUE(g->has_actions()) << "both due: the punch starts";
  EXPECT_EQ(ai->get_attack_target(), v);
  EXPECT_EQ(g->get_threaten_timer(), 0.0f) << "the threat waits for the punch";
  EXPECT_FALSE(ai->get_locomotion()->is_in_service()) << "at exactly 2 m it does not move";
  EXPECT_TRUE(ai->get_flag(ai_interface::flag_head_forced_on)) << "it looks at the victim";
  // Ends the punch by hand. The goal starts no other action while one runs, so the waiting threat
  // needs this.
  g->dump_actions();
  EXPECT_EQ(ai->get_attack_target(), nullptr) << "the punch over, its target let go";
  frames(1);

  g->frame_advance(0.1f);
  ASSERT_TRUE(g->has_actions()) << "the threat now";
  EXPECT_EQ(ai->get_attack_target(), v);
  EXPECT_GE(g->get_threaten_timer(), 1.5f - 1e-6f) << "drawn again";
  // The message is delivered in the world's frame and not by the goal's own frame_advance.
  frames(1);
  EXPECT_NEAR(v->ai_ifc()->pain, 5.0f, 0.2f) << "the threat's radio message hurts";
  g->going_out_of_service();
  EXPECT_EQ(g->get_victim(), nullptr);
  EXPECT_FALSE(ai->get_flag(ai_interface::flag_head_forced_on));
  EXPECT_FALSE(g->has_actions());
}

TEST_F(ai_threateners, beyond_2_m_it_walks_up_and_threatens_within_3_m)
{
  struct reach_case
  {
    const char* bully;
    const char* victim;
    float x;
    float distance;
    // 2.01 m is just past punching reach, 3 m is the last distance at which it threatens, and 3.2
    // m is past that too.
    bool threatens;
  } cases[] = {{"B1", "V1", -3.0f, 2.01f, true}, {"B2", "V2", 0.0f, 3.0f, true}, {"B3", "V3", 3.0f, 3.2f, false}};
  for (const reach_case& c : cases)
  {
    // The pairs stay in the world together, so they stand 3 m apart in x. The third bully has its
    // own victim at 3.2 m and the second one's at about 4.4 m, and so picks the right one.
    threaten_ai_goal* g = threatener({c.x, 0, -c.distance}, c.bully);
    character(c.victim, {c.x, 0, 0}, neut_1, 0);
    ai_interface* ai = g->get_owner();
    ASSERT_FLOAT_EQ(g->calculate_priority(0.1f), 0.6f) << c.distance;
    EXPECT_EQ(g->get_victim()->get_name(), stringx(c.victim));
    g->going_into_service();
    // Both timers are due after 5 seconds, so the distance alone keeps the punch back.
    g->frame_advance(5.0f);
    ai_locomotion* l = ai->get_locomotion();
    EXPECT_TRUE(l->is_in_service()) << c.distance;
    EXPECT_NEAR(l->get_dest_radius(), 1.5f, 1e-6f);
    EXPECT_TRUE(l->is_running());
    EXPECT_EQ(g->has_actions(), c.threatens) << c.distance;
    EXPECT_EQ(ai->get_attack_target() != nullptr, c.threatens) << "no punch";
  }
}

TEST_F(ai_threateners, it_turns_toward_the_victim_at_pi_a_second_unless_within_15_degrees)
{
  threaten_ai_goal* g = threatener({0, 0, 0});
  // Off to the side, at 2.5 m: too far for a punch, close enough for a threat.
  entity* v = character("V", {2.5f, 0, 0}, neut_1, 0);
  ai_interface* ai = g->get_owner();
  // Sight all the way round, 2 pi, lets the goal find a victim it does not face yet.
  ai->get_eyes().xz_arc = 6.2831853f;
  ASSERT_FLOAT_EQ(g->calculate_priority(0.1f), 0.6f);
  ASSERT_EQ(g->get_victim(), v);
  g->going_into_service();
  const float before = ai->get_xz_rotation_to_point(v->get_abs_position());
  g->frame_advance(0.1f);
  const float after = ai->get_xz_rotation_to_point(v->get_abs_position());
  // The angle to the victim has a sign, so the sizes are compared. At pi a second, 0.1 seconds
  // take off about 0.314 radians.
  EXPECT_NEAR(std::fabs(before) - std::fabs(after), 3.14159265f * 0.1f, 0.01f);
  // Two more seconds are enough for a full turn at that speed, so wherever it began it has come to
  // rest by now.
  for (int i = 0; i < 20; ++i)
    g->frame_advance(0.1f);
  // 15 degrees are 0.2618 radians. Inside that it stops turning, so the angle need not reach 0.
  EXPECT_LE(std::fabs(ai->get_xz_rotation_to_point(v->get_abs_position())), 0.262f);
}

TEST_F(ai_threateners, tuning_by_block_and_by_name_and_copies_keep_the_times)
{
  threaten_ai_goal* g = threatener({0, 0, 0});
  EXPECT_EQ(read_block(g, "attack_time 2 attack_time_var 0.5 threaten_time 1 threaten_time_var 0.25 chunkend"), "");
  float v = 0.0f;
  EXPECT_TRUE(g->get_num(pstring("ATTACK_TIME_VAR"), v));
  EXPECT_FLOAT_EQ(v, 0.5f);
  EXPECT_TRUE(g->set_num(pstring("THREATEN_TIME"), 6.0f));
  // VICTIM_TEAMS cannot be read as a number, so the call refuses.
  EXPECT_FALSE(g->get_num(pstring("VICTIM_TEAMS"), v));
  std::unique_ptr<ai_goal> copy(g->make_copy(g->get_owner()));
  const auto* c = static_cast<const threaten_ai_goal*>(copy.get());
  EXPECT_FLOAT_EQ(c->attack_time, 2.0f);
  // The 6 set by name replaced the 1 from the block before the copy was made.
  EXPECT_FLOAT_EQ(c->threaten_time, 6.0f);
  EXPECT_FLOAT_EQ(c->threaten_time_var, 0.25f);
}
