/*
 * Checks how a brain gathers enemies, scores and orders them, takes one as its current threat, and
 * derives fear, pain and radio reports from the result. Some tests call a single stage, such as
 * calc_all_threats or calculate_fear, while others use think to run whole frames for the level's
 * brains together. The brains affect each other: a threat taken by one appears in the other's
 * attacker list and changes later scores. Tests set periods, countdowns and timers by hand to
 * decide which stage may act.
 */
#include "brain_level.h"

#include "ai/ai_locomotion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
constexpr float dt = 0.1f;

class ai_threats : public brain_level
{
protected:
  // The names of the candidates of the brain's last assessment, best first.
  static std::string candidates(const ai_interface* ai)
  {
    std::string out;
    for (const ai_interface::ai_threat& t : ai->get_threats())
      out += (out.empty() ? "" : " ") + std::string(t.get_entity()->get_name().c_str());
    return out;
  }
  // An empty string stands for no current threat, so tests can compare names without checking a
  // pointer first.
  static std::string threat_of(const ai_interface* ai)
  {
    const entity* t = ai->get_current_threat().get_entity();
    return t ? t->get_name().c_str() : "";
  }
  // Looks at the target's end of the link, which has to change whenever the attacker takes or
  // drops a threat.
  static bool attacks(const ai_interface* attacker, const entity* target)
  {
    const auto& list = target->ai_ifc()->get_attackers();
    return std::find(list.begin(), list.end(), attacker) != list.end();
  }
  // Advances the brains together, so a character other than the one under test may also take a
  // threat in the same frame.
  static void think() { ai_interface::frame_advance_ai_interfaces(dt); }
  // A threat without an entity is enough for compare_threats, which is tested here on score and
  // squared distance alone.
  static ai_interface::ai_threat scored(float score, float distance2)
  {
    ai_interface::ai_threat t;
    t.score = score;
    t.distance2 = distance2;
    return t;
  }
};
} // namespace

TEST_F(ai_threats, candidates_are_living_visible_enemies_in_sight_strongest_then_nearest_first)
{
  entity* a = character("A", {0, 0, -4}, good_1, all_evil);
  character("FAR_EVIL", {0, 0, 3}, evil_1, 0);
  character("NEAR_EVIL", {1, 0, 0}, evil_1, 0);
  character("STRONG", {-1, 0, 4}, evil_2, 0);
  // Moved to 2 units beside A and 0.9 behind it, so it is well within range and only the direction
  // of sight keeps it out.
  character("BEHIND", {0, 0, -4.8f}, evil_1, 0)->set_rel_po(po({0, 0, 1}, {0, 1, 0}, {2, 0, -4.9f}));
  character("NEUTRAL", {2, 0, 0}, neut_1, 0);
  give_damage(character("DEAD", {-2, 0, 0}, evil_1, 0), 0);
  character("HIDDEN", {-3, 0, 0}, evil_1, 0)->set_visible(false);
  ai_interface* ai = a->ai_ifc();
  // Takes the near range of the eyes out of play, so that BEHIND, about 2.2 units away, depends on
  // direction.
  ai->get_eyes().min_dist = 0.0f;

  // The null means no current threat; the third argument turns the weights on and the fourth the
  // eyes. The result is the number of candidates: of seven characters, BEHIND, NEUTRAL, DEAD and
  // HIDDEN drop out.
  EXPECT_EQ(ai->calc_all_threats(dt, nullptr, true, true), 3);
  EXPECT_EQ(candidates(ai), "STRONG NEAR_EVIL FAR_EVIL") << "the EVIL_2 side counts twice EVIL_1";
  EXPECT_EQ(ai->get_threats()[0].level, 2);
  // With equal scores the squared distances from A decide: 17 for NEAR_EVIL, 49 for FAR_EVIL and
  // 65 for STRONG.
  EXPECT_EQ(ai->calc_all_threats(dt, nullptr, false, true), 3);
  EXPECT_EQ(candidates(ai), "NEAR_EVIL FAR_EVIL STRONG") << "unweighted, all score 1: nearest first";
  EXPECT_EQ(ai->calc_all_threats(dt, nullptr, false, false), 4) << "without the eyes: everyone in their range";
  // NEAR_EVIL is about 4.1 units away and stays within 5; FAR_EVIL at 7 and STRONG at about 8.1 do
  // not.
  ai->get_eyes().max_dist = 5.0f;
  EXPECT_EQ(ai->calc_all_threats(dt, nullptr, true, true), 1);
  EXPECT_EQ(candidates(ai), "NEAR_EVIL");
}

TEST_F(ai_threats, close_scores_are_ordered_by_distance_and_the_order_is_the_same_every_time)
{
  // A result of 1 puts the second argument first. Scores 0.0005 apart count as equal, so distance
  // decides; at 0.002 apart the score does, although that threat is farther away.
  EXPECT_EQ(ai_interface::compare_threats(scored(10.0f, 9.0f), scored(10.0005f, 4.0f)), 1) << "nearer first";
  EXPECT_EQ(ai_interface::compare_threats(scored(10.0f, 4.0f), scored(10.002f, 9.0f)), 1) << "higher score first";
  EXPECT_EQ(ai_interface::compare_threats(scored(10.0f, 4.0f), scored(10.0f, 4.0f)), 0);
  entity* a = character("A", {0, 0, -4}, good_1, all_evil);
  // Distances in front of A, out of order with the names: sorted they run 1, 2, 3, 5, which gives
  // E4 E2 E1 E3.
  const float ahead[] = {3.0f, 2.0f, 5.0f, 1.0f};
  const char* names[] = {"E1", "E2", "E3", "E4"};
  for (int i = 0; i < 4; ++i)
    character(names[i], {0, 0, -4 + ahead[i]}, evil_1, 0);
  std::string first;
  // Nothing in the scene changes between the runs, so a different order could only come from the
  // sorting or the scoring itself.
  for (int run = 0; run < 5; ++run)
  {
    a->ai_ifc()->calc_all_threats(dt, nullptr, true, true);
    const std::string order = candidates(a->ai_ifc());
    if (run == 0)
      first = order;
    EXPECT_EQ(order, first);
  }
  EXPECT_EQ(first, "E4 E2 E1 E3");
}

TEST_F(ai_threats, a_close_melee_attacker_is_a_candidate_unseen_unless_the_switch_timer_runs)
{
  entity* a = character("A", {0, 0, 0}, good_1, all_evil);
  // A needs hit points to survive the hit of 5 below, whose record is what makes B count as an
  // attacker.
  give_damage(a, 100);
  entity* b = character("B", {0, 0, -2.5f}, evil_1, 0);
  ai_interface* ai = a->ai_ifc();
  // Half the maximum range widens both ranges for the attacker: 1 here.
  ai->get_eyes().max_dist = 2.0f;
  EXPECT_EQ(ai->calc_all_threats(dt, nullptr, true, true), 0) << "behind it, unseen";
  hit(a, b, 5, DAMAGE_MELEE, {0, 0, 1});
  EXPECT_EQ(ai->calc_all_threats(dt, nullptr, true, true), 1);
  EXPECT_EQ(ai->get_threats()[0].score, 3.0f) << "the level trebled by retaliation without a weapon";
  // Only the timer differs from the check before, so it alone drops B. It is set back to 0 before
  // B moves, to keep the two causes apart.
  ai->threat_switch_timer = 2.0f;
  EXPECT_EQ(ai->calc_all_threats(dt, nullptr, true, true), 0);
  ai->threat_switch_timer = 0.0f;
  b->set_rel_po(po({0, 0, 1}, {0, 1, 0}, {0, 0, -3.5f}));
  EXPECT_EQ(ai->calc_all_threats(dt, nullptr, true, true), 0) << "beyond twice the eyes' minimum range, 3";
}

TEST_F(ai_threats, a_locked_threat_stays_a_candidate_unseen)
{
  entity* a = character("A", {0, 0, 0}, good_1, all_evil);
  entity* b = character("B", {0, 0, 3}, evil_1, 0);
  ai_interface* ai = a->ai_ifc();
  // Runs a frame for this brain alone, so B becomes the threat in the ordinary way before it is
  // locked.
  ai->frame_advance(dt);
  ASSERT_EQ(threat_of(ai), "B");
  ai->set_flag(ai_interface::flag_threat_locked, true);
  b->set_rel_po(po({0, 0, 1}, {0, 1, 0}, {0, 0, -4.5f}));
  ai->get_eyes().max_dist = 2.0f;
  // A copy, so both assessments get the same current threat whatever the first does to the brain.
  const ai_interface::ai_threat current = ai->get_current_threat();
  EXPECT_EQ(ai->calc_all_threats(dt, &current, true, true), 1) << "behind it and out of range, but locked";
  ai->set_flag(ai_interface::flag_threat_locked, false);
  EXPECT_EQ(ai->calc_all_threats(dt, &current, true, true), 0);
}

TEST_F(ai_threats, weights_double_the_current_halve_per_attacker_and_multiply_a_hit)
{
  entity* a = character("A", {0, 0, -3}, good_1, all_evil);
  give_damage(a, 100);
  entity* b = character("B", {0, 0, 0}, evil_2, 0);
  entity* c = character("C", {1, 0, 0}, evil_2, 0);
  ai_interface* ai = a->ai_ifc();
  ai->set_current_threat(b);
  ai_interface::ai_threat current = ai->get_current_threat();
  ai->calc_all_threats(dt, &current, true, true);
  // Both score 2, B as 2 x 2 / 2 and C as its bare level, so the squared distance decides: 9 for
  // B, 10 for C.
  ASSERT_EQ(candidates(ai), "B C");
  EXPECT_EQ(ai->get_threats()[0].score, 2.0f) << "2 x 2, halved for its one attacker (A)";
  EXPECT_EQ(ai->get_threats()[1].score, 2.0f);
  c->ai_ifc()->add_attacker(b->ai_ifc());
  // C is entered as its own attacker just to bring the count to two. Each attacker halves the
  // score: 2 / 2 / 2 = 0.5.
  c->ai_ifc()->add_attacker(c->ai_ifc());
  ai->calc_all_threats(dt, &current, true, true);
  EXPECT_EQ(ai->get_threats()[1].score, 0.5f) << "a quarter of its level with two attackers";

  // A character of no team serves as the weapon, so it is not an enemy and adds no candidate.
  entity* gun = character("GUN", {3, 0, 3}, 0, 0);
  hit(a, gun, 5, DAMAGE_GUN, {0, 0, 1});
  // The record is rewritten after the hit so that C is the attacker and GUN the weapon, the
  // combination that earns the larger factor.
  a->ai_ifc()->get_last_damage().set_attacker(c);
  a->ai_ifc()->get_last_damage().set_weapon(gun);
  ai->calc_all_threats(dt, &current, true, true);
  EXPECT_EQ(candidates(ai), "C B");
  // C still has its two attackers, so this is 0.5 x 6 = 3, which puts it ahead of B's 2.
  EXPECT_EQ(ai->get_threats()[0].score, 3.0f) << "x6 for a hit with a weapon";
}

TEST_F(ai_threats, a_brain_picks_keeps_and_loses_its_threat_with_flags_signals_and_attackers)
{
  entity* a = character("A", {0, 0, -4}, good_1, all_evil);
  entity* b = character("B", {0, 0, 0}, evil_1, 0);
  entity* c = character("C", {1, 0, 0}, evil_2, 0);
  // C is the stronger enemy, so it stays hidden until B has been taken.
  c->set_visible(false);
  ai_interface* ai = a->ai_ifc();
  // The counters must exist before the first frame, or the signal for the first threat would go
  // uncounted.
  signal_count found(a, entity::AI_NEW_THREAT);
  signal_count lost(a, entity::AI_LOST_THREAT);
  think();
  EXPECT_EQ(threat_of(ai), "B");
  EXPECT_TRUE(ai->get_flag(ai_interface::flag_new_threat));
  EXPECT_TRUE(ai->get_flag(ai_interface::flag_threat_in_sight));
  EXPECT_TRUE(attacks(ai, b));
  EXPECT_EQ(found.count, 1);
  EXPECT_GE(ai->threat_switch_timer, 2.9f);
  EXPECT_LE(ai->threat_switch_timer, 5.0f);
  think();
  EXPECT_FALSE(ai->get_flag(ai_interface::flag_new_threat)) << "the flags tell of this frame only";
  EXPECT_EQ(found.count, 1);

  c->set_visible(true);
  think();
  // By the weights tested above, B has 1 x 2 as the current threat, halved for its attacker A,
  // which makes 1. C has level 2 and no attacker yet, so it wins.
  EXPECT_EQ(threat_of(ai), "C");
  EXPECT_TRUE(ai->get_flag(ai_interface::flag_threat_changed));
  EXPECT_FALSE(attacks(ai, b)) << "attackers are kept pairwise";
  EXPECT_TRUE(attacks(ai, c));
  EXPECT_EQ(found.count, 1) << "a change is no new threat";

  c->set_visible(false);
  // B is hidden in the same step, since otherwise it would be taken in C's place and no threat
  // would be lost.
  b->set_visible(false);
  think();
  EXPECT_EQ(threat_of(ai), "");
  EXPECT_TRUE(ai->get_flag(ai_interface::flag_lost_threat));
  EXPECT_EQ(lost.count, 1);
  EXPECT_FALSE(attacks(ai, c));
}

TEST_F(ai_threats, a_threat_that_dies_is_dropped_without_the_lost_signal)
{
  entity* a = character("A", {0, 0, -4}, good_1, all_evil);
  entity* b = character("B", {0, 0, 0}, evil_1, 0);
  give_damage(b, 10);
  ai_interface* ai = a->ai_ifc();
  signal_count found(a, entity::AI_NEW_THREAT);
  signal_count lost(a, entity::AI_LOST_THREAT);
  think();
  ASSERT_EQ(threat_of(ai), "B");
  // Losing 20 for the dead threat leaves about 10, while the decay of one frame alone would leave
  // 29.5. The bound of 11 tells the two apart.
  ai->pain = 30.0f;
  b->damage_ifc()->set_hit_points(0);
  // Gives A another enemy in the frame in which it drops B, so a new threat is signalled while the
  // loss is not.
  entity* c = character("C", {1, 0, 0}, evil_1, 0);
  c->ai_ifc()->threat_countdown = 0.0f;
  think();
  EXPECT_EQ(threat_of(ai), "C");
  EXPECT_EQ(lost.count, 0) << "the lost threat must still be alive";
  EXPECT_EQ(found.count, 2) << "a dead threat counts as none";
  EXPECT_LT(ai->pain, 11.0f) << "20 less pain for a threat that died";
}

TEST_F(ai_threats, a_desired_threat_takes_effect_at_once_with_the_full_score)
{
  entity* a = character("A", {0, 0, -4}, good_1, all_evil);
  character("B", {0, 0, 0}, evil_1, 0);
  entity* friend_e = character("FRIEND", {0, 0, -4.5f}, good_1, 0);
  ai_interface* ai = a->ai_ifc();
  // With period and countdown at 10 seconds, no ordinary reassessment can fall within the single
  // frame of 0.1 below.
  ai->threat_period = 10.0f;
  ai->threat_countdown = 10.0f;
  ai->set_desired_threat(friend_e);
  think();
  EXPECT_EQ(threat_of(ai), "FRIEND") << "not after the countdown: at once, even a friend behind it";
  EXPECT_EQ(ai->get_current_threat().score, 255.0f);
  EXPECT_EQ(ai->get_current_threat().level, 255);
  EXPECT_TRUE(attacks(ai, friend_e));
}

TEST_F(ai_threats, a_negative_period_freezes_the_flags_and_signals_but_not_the_sight)
{
  entity* a = character("A", {0, 0, -4}, good_1, all_evil);
  entity* b = character("B", {0, 0, 0}, evil_1, 0);
  ai_interface* ai = a->ai_ifc();
  signal_count found(a, entity::AI_NEW_THREAT);
  think();
  ASSERT_EQ(threat_of(ai), "B");
  ai->threat_period = -1.0f;
  think();
  EXPECT_TRUE(ai->get_flag(ai_interface::flag_new_threat)) << "the flags keep their last values";
  b->set_visible(false);
  think();
  EXPECT_EQ(threat_of(ai), "B") << "no reassessment";
  EXPECT_FALSE(ai->get_flag(ai_interface::flag_threat_in_sight)) << "sight still updates";
  EXPECT_EQ(found.count, 1);
  entity* c = character("C", {1, 0, 0}, evil_1, 0);
  EXPECT_TRUE(a->set_ifc_num(pstring("AI_TEAM_ID"), 3.0f));
  // No think follows, so C can only be taken up by the call that adds the enemy team. The wish has
  // to be set before that call.
  ai->set_desired_threat(c);
  EXPECT_TRUE(a->set_ifc_str(pstring("AI_ADD_ENEMY_TEAM"), stringx("NEUT")));
  EXPECT_EQ(threat_of(ai), "C") << "the named values' direct assessment takes up the desired threat";
}

TEST_F(ai_threats, fear_grows_with_attackers_and_stronger_threats_and_is_divided_when_confident)
{
  entity* a = character("A", {0, 0, -4}, good_1, all_evil);
  entity* b = character("B", {0, 0, 0}, boss, all_good);
  // Turned towards A, so that each sees the other and becomes its threat.
  b->set_rel_po(po({0, 0, -1}, {0, 1, 0}, {0, 0, 0}));
  ai_interface* ai = a->ai_ifc();
  ai->fear_factor = 2.0f;
  think();
  ASSERT_EQ(threat_of(ai), "B");
  ASSERT_EQ(threat_of(b->ai_ifc()), "A");
  // One attacker, a threat with one attacker, a side 127 stronger.
  const float s = 127.0f / 765.0f;
  // A countdown of 0 makes the fear due for calculation, and a time step of 0 keeps the passing of
  // time out of the numbers.
  ai->fear_countdown = 0.0f;
  ai->calculate_fear(0.0f);
  // With s about 0.166 this is 20 + 3.32 = 23.32. For B the strength term is negative and divided
  // by the factor, giving 20 - 0.83 = 19.17.
  EXPECT_NEAR(ai->fear, 2.0f * 10.0f + 10.0f * s * 2.0f, 1e-4f);
  b->ai_ifc()->fear_countdown = 0.0f;
  b->ai_ifc()->fear_factor = 2.0f;
  b->ai_ifc()->calculate_fear(0.0f);
  EXPECT_NEAR(b->ai_ifc()->fear, 20.0f - 10.0f * s / 2.0f, 1e-4f) << "confident: divided, not multiplied";
  b->ai_ifc()->fear_factor = 0.0f;
  b->ai_ifc()->fear_countdown = 0.0f;
  b->ai_ifc()->calculate_fear(0.0f);
  EXPECT_EQ(b->ai_ifc()->fear, 0.0f) << "a fear factor of 0 leaves no fear";
}

TEST_F(ai_threats, pain_follows_the_damage_type_and_the_hit_direction_decays_and_floors_fear)
{
  // The expected pain is 5 times a factor for the type (directed 1, gun 1.5, melee 0.75, blast 2),
  // one for the direction (+z 1, sideways 1.5, -z 3) and the fear factor. The gun hit along -z
  // with fear factor 2 gives 5 x 1.5 x 3 x 2 = 45. The length of the direction does not count: -4
  // gives the same 3 as -1.
  struct pain_case
  {
    eDamageType type;
    vector3d direction;
    float fear_factor;
    float pain;
  } cases[] = {
      {DAMAGE_DIRECTED, {0, 0, 1}, 1.0f, 5.0f},
      {DAMAGE_GUN, {0, 0, 1}, 1.0f, 7.5f},
      {DAMAGE_MELEE, {0, 0, 1}, 1.0f, 3.75f},
      {DAMAGE_BLAST, {0, 0, 1}, 1.0f, 10.0f},
      {DAMAGE_DIRECTED, {0, 0, -4}, 1.0f, 15.0f},
      {DAMAGE_GUN, {0, 0, -1}, 2.0f, 45.0f},
      {DAMAGE_DIRECTED, {1, 0, 0}, 1.0f, 7.5f},
      {DAMAGE_GUN, {0, 0, -1}, 0.0f, 0.0f},
  };
  for (const pain_case& c : cases)
  {
    entity* a = character("A", {0, 0, 0}, good_1, all_evil);
    give_damage(a, 1000);
    ai_interface* ai = a->ai_ifc();
    ai->fear_factor = c.fear_factor;
    // Keeps the fear from being recalculated in either call, so the floor is applied to the -100
    // set below.
    ai->fear_countdown = 10.0f;
    hit(a, nullptr, 1, c.type, c.direction);
    ai->calculate_fear(0.0f);
    EXPECT_NEAR(ai->pain, c.pain, 1e-4f) << c.type << " " << c.direction.z;
    ai->fear = -100.0f;
    ai->calculate_fear(0.5f);
    // Half a second takes off 2.5, but not below 0, before the recorded hit is added again: a pain
    // of 5 becomes 2.5 + 5 = 7.5.
    EXPECT_NEAR(ai->pain, std::max(0.0f, c.pain - 2.5f) + (c.fear_factor > 0 ? c.pain : 0.0f), 1e-4f)
        << "decays 5 a second (the hit is still recorded: it counts again)";
    EXPECT_EQ(ai->fear, -ai->pain) << "fear is never below minus pain";
    // The next pass makes a new A at the same place; without its brain this one takes no further
    // part.
    a->destroy_ai_ifc();
  }
}

TEST_F(ai_threats, new_and_periodic_reports_reach_allies_that_go_or_look)
{
  // The low bits hold the team id. SQUAD shares the 7 but not the side, while SIDE and OTHER share
  // only the side, so the two reasons to answer a report are tested apart.
  entity* a = character("A", {0, 0, -4}, good_1 | 7, all_evil);
  entity* squad = character("SQUAD", {-3, 0, -4}, evil_2 | 7, 0);
  entity* side = character("SIDE", {3, 0, -4}, good_2, 0);
  entity* other = character("OTHER", {4, 0, -4.5f}, good_2, 0);
  // OTHER is about 4 units from A, so hearing of 1 unit leaves it out of earshot.
  other->ai_ifc()->get_ears().max_dist = 1.0f;
  entity* b = character("B", {0, 0, 0}, evil_1, 0);
  for (entity* e : {squad, side, other})
  {
    e->ai_ifc()->set_locomotion(std::make_unique<ai_locomotion>(e->ai_ifc(), ai_locomotion::WALK));
    // Without enemies the allies take no threat of their own, so their movement must come from A's
    // report.
    e->ai_ifc()->enemy_mask = 0;
  }
  think();
  ASSERT_EQ(threat_of(a->ai_ifc()), "B");
  // The report goes out while the brains are being advanced, so a second frame gives each ally its
  // turn to act on it.
  think();
  const vector3d at = b->get_abs_position();
  EXPECT_EQ(squad->ai_ifc()->get_locomotion()->get_destination().z, at.z) << "the same team id goes";
  EXPECT_EQ(side->ai_ifc()->get_locomotion()->get_destination().z, at.z) << "a near ally of its side goes";
  EXPECT_NE(other->ai_ifc()->get_locomotion()->get_destination().z, at.z) << "an ally out of earshot stays";
  EXPECT_TRUE(other->ai_ifc()->get_locomotion()->is_facing()) << "and turns to look where its eyes reach";

  a->ai_ifc()->enemy_mask = 0;
  a->ai_ifc()->flags2 |= ai_interface::flags2_report_requested;
  // Six frames give the request 0.6 seconds to be dealt with and its bit cleared.
  for (int i = 0; i < 6; ++i)
    think();
  EXPECT_EQ(a->ai_ifc()->flags2 & ai_interface::flags2_report_requested, 0u) << "a requested report goes once";
}

TEST_F(ai_threats, come_here_attack_this_and_ally_hurt_are_acted_on)
{
  entity* a = character("A", {0, 0, -4}, good_1, all_evil);
  entity* b = character("B", {0, 0, 0}, evil_1, 0);
  ai_interface* ai = a->ai_ifc();
  ai->set_locomotion(std::make_unique<ai_locomotion>(ai, ai_locomotion::WALK));
  ai_interface* sender = b->ai_ifc();

  ai_radio_message come(sender, RADIO_COME_HERE, 1.0f);
  come.pos1 = {2, 0, 2};
  ASSERT_TRUE(sender->send_message(ai, come));
  ai->process_radio(0.0f);
  EXPECT_EQ(ai->get_locomotion()->get_destination().x, 2.0f);
  EXPECT_TRUE(ai->get_locomotion()->is_dest_forced());
  // Advancing the radio clears the handled message. Without it the next message, being of equal
  // weight, would be refused, as the end of this test shows.
  ai->get_radio().frame_advance(0.0f);

  ai_radio_message attack(sender, RADIO_ATTACK_THIS, 1.0f);
  attack.set_subject(b);
  sender->send_message(ai, attack);
  ai->process_radio(0.0f);
  EXPECT_EQ(ai->get_desired_threat(), b);
  ai->get_radio().frame_advance(0.0f);
  ai_radio_message none(sender, RADIO_ATTACK_THIS, 1.0f);
  sender->send_message(ai, none);
  ai->process_radio(0.0f);
  EXPECT_EQ(ai->get_desired_threat(), nullptr) << "no payload entity clears it";
  ai->get_radio().frame_advance(0.0f);

  // A factor of 0 takes away the pain of a hit altogether, but the pain from an ally's hurt
  // message is not scaled by it.
  ai->fear_factor = 0.0f;
  sender->send_message(ai, ai_radio_message(sender, RADIO_HURT, 1.0f));
  ai->process_radio(0.0f);
  EXPECT_EQ(ai->pain, 5.0f) << "even with a fear factor of 0";

  // The hurt message of weight 1 is still pending, as the radio has not been advanced since.
  // Another of weight 1 is refused, and one of weight 2 replaces it.
  ai_radio_message low(sender, RADIO_THREAT_REPORT, 1.0f);
  EXPECT_FALSE(sender->send_message(ai, low)) << "a pending message gives way only to one that matters more";
  EXPECT_TRUE(sender->send_message(ai, ai_radio_message(sender, RADIO_THREAT_REPORT, 2.0f)));
  ai->get_radio().on = false;
  // Advanced as after the earlier messages, so that the refusal rests on the switch and not on a
  // waiting message.
  ai->get_radio().frame_advance(0.0f);
  EXPECT_FALSE(sender->send_message(ai, come)) << "a radio that is off takes nothing";
}
