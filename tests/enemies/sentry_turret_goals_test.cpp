/*
 * Runs the sentry's and the generic turret's goals on machines at the origin with a very tough
 * hero 4 units away, and checks how they open, fire, pause and close. The shared fixture builds
 * the machines and switches the threat on and off; tests then advance whole frames and look at
 * goal state, the crouched flag and the recorded script hooks. Both goals follow the same course:
 * a threat opens the machine, it fires at its own pace, and losing the threat starts a wait that
 * ends in closing. Enemy masks stay zero until threat_on, so a machine does not open before its
 * test wants it to.
 */
#include "enemies/machines/generic_turret_ai_goal.h"
#include "enemies/machines/sentry_combat_ai_goal.h"

#include "ai/ai_auto_aim.h"
#include "ai/anim_ai_action.h"
#include "ai/gun_ai_actions.h"
#include "items/gun.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float frame = 1.0f / 30.0f;

template <class G>
class open_goal : public G
{
public:
  using G::G;
  // The guns of the running fire-gun actions, in list order.
  std::vector<const gun*> firing_guns() const
  {
    std::vector<const gun*> out;
    // The list belongs to a base class that depends on G, so it has to be named through this-> to
    // be found when the template is compiled. The cast skips running actions of other kinds.
    for (ai_action* a : this->actions)
      if (auto* f = dynamic_cast<fire_gun_ai_action*>(a))
        out.push_back(f->weapon);
    return out;
  }
};

// The hero (whom no burst kills) as threat of a machine with a brain; losing it clears the
// machine's enemies so that its eyes do not find it again.
class machine_fight : public fight_fixture
{
protected:
  // The clip lengths are in seconds and the tests count on them: half a second of crouching or
  // standing is 15 frames.
  entity* machine(const char* name)
  {
    entity* e = fighter(name, {0.0f, 0.0f, 0.0f});
    animate(disc, e,
            {{"IDLE", 1.0f},
             {"CROUCH_IDLE", 1.0f},
             {"TO_CROUCH", 0.5f},
             {"TO_STAND", 0.5f},
             {"RIGHT_AC_AIM", 1.0f},
             {"LEFT_AC_AIM", 1.0f},
             {"TURRET_AIM", 1.0f}});
    return e;
  }
  // The id serves as entity name and as item id. The item id is what makes a gun one of the
  // cannons: a test that changes it makes the sentry do without that gun.
  gun* carry_gun(entity* e, const char* id)
  {
    auto* g = new gun(entity_id(id), ITEM, 0u);
    g->set_item_id(stringx(id));
    g->safety_on = false;
    e->add_item(g);
    return g;
  }
  void threat_on(entity* e)
  {
    e->ai_ifc()->enemy_mask = hero_team;
    e->ai_ifc()->set_current_threat(the_hero);
  }
  void threat_off(entity* e)
  {
    e->ai_ifc()->enemy_mask = 0;
    e->ai_ifc()->set_current_threat(nullptr);
  }
  // The distance of 4 matters to the turret's range cases, which put the limit at 3 and at 5.
  entity* tough_hero()
  {
    entity* h = hero({0.0f, 0.0f, 4.0f});
    give_damage(h, 1000000);
    return h;
  }
  // The signature must match in full, with its argument types. The count runs from the last time
  // the record was cleared, so a test that never clears it counts from its start.
  int hooks_named(const std::string& signature) const
  {
    int n = 0;
    for (const hook_call& c : recorded())
      n += c.signature == signature;
    return n;
  }

  entity* the_hero = nullptr;
};

using sentry_goal = open_goal<sentry_combat_ai_goal>;

class sentry_fight : public machine_fight
{
protected:
  void SetUp() override
  {
    machine_fight::SetUp();
    me = machine("SENTRY");
    left = carry_gun(me, "l_ac");
    right = carry_gun(me, "r_ac");
    // The mask is cleared before the hero is made, so the sentry cannot pick him as a threat by
    // itself.
    me->ai_ifc()->enemy_mask = 0;
    // The goal is created as the opened-up type, which makes this downcast valid. Goals made from
    // a text block are of the plain type, so the tests that read one cast to that instead.
    goal = static_cast<sentry_goal*>(me->ai_ifc()->add_goal(std::make_unique<sentry_goal>(me->ai_ifc())));
    the_hero = tough_hero();
  }
  bool deployed() const { return me->ai_ifc()->get_flag(ai_interface::flag_crouched); }
  // Frames until the goal's first burst; -1 when none starts within the limit.
  int frames_to_burst(int limit)
  {
    for (int i = 0; i < limit; ++i)
    {
      frames(1);
      if (!goal->firing_guns().empty())
        return i + 1;
    }
    return -1;
  }

  entity* me = nullptr;
  gun* left = nullptr;
  gun* right = nullptr;
  sentry_goal* goal = nullptr;
};
} // namespace

// Covers the block reader, the numeric keys and the copy. The unknown key is reported by name
// while the keys before it still take effect.
TEST_F(sentry_fight, reads_its_block_and_round_trips_every_key)
{
  entity* other = machine("OTHER");
  EXPECT_EQ(read_goals(other, "sentry_combat:\nfiring_time 4\nrotation_speed 0.5\nbogus\nchunkend"),
            "Unknown chunk 'bogus' in goal 'sentry_combat' for entity OTHER\n");
  auto* read = dynamic_cast<sentry_combat_ai_goal*>(other->ai_ifc()->get_goal(pstring("SENTRY_COMBAT")));
  ASSERT_NE(read, nullptr);
  EXPECT_FLOAT_EQ(read->firing_time, 4.0f);
  EXPECT_FLOAT_EQ(read->rotation_speed, 0.5f);
  // The value grows by one from key to key, so a stale value from the key before would not match.
  // ROTATION_SPEED ends at 7.5, which the copy shares, and PRIORITY_MOD at 8.5, where the copy has
  // 1.
  float v = 0.5f;
  for (const char* name : {"COMFORT_THRESHHOLD", "WAIT_TO_CLOSE_TIMER", "DISTANCE_TO_THREAT", "FIRING_TIME",
                           "FIRING_DELAY", "DEPLOY_SPEED", "UNDEPLOY_SPEED", "ROTATION_SPEED", "PRIORITY_MOD"})
  {
    float out = -1.0f;
    EXPECT_TRUE(read->set_num(pstring(name), v)) << name;
    EXPECT_TRUE(read->get_num(pstring(name), out)) << name;
    EXPECT_FLOAT_EQ(out, v) << name;
    v += 1.0f;
  }
  float deployed_value = -1.0f;
  // The deployed state can be read as a number but not set from outside, and it reads 0 because
  // this goal never had a threat.
  EXPECT_FALSE(read->set_num(pstring("IS_DEPLOYED"), 1.0f));
  EXPECT_TRUE(read->get_num(pstring("IS_DEPLOYED"), deployed_value));
  EXPECT_FLOAT_EQ(deployed_value, 0.0f);
  std::unique_ptr<ai_goal> copy(read->make_copy(other->ai_ifc()));
  auto* c = static_cast<sentry_combat_ai_goal*>(copy.get());
  EXPECT_FLOAT_EQ(c->rotation_speed, read->rotation_speed);
  EXPECT_FLOAT_EQ(c->priority_mod, 1.0f) << "the priority modifier is not copied";
}

// The stance flag and the deploy hook come with the first frame, but the guns wait for the 0.5 s
// crouch clip. That is 15 frames, hence the window of 12 to 18.
TEST_F(sentry_fight, deploys_once_and_fires_both_cannons_after_the_crouch)
{
  threat_on(me);
  frames(1);
  EXPECT_TRUE(deployed());
  EXPECT_EQ(hooks_named("sentry_deploy(entity)"), 1);
  float is_deployed = 0.0f;
  ASSERT_TRUE(goal->get_num(pstring("IS_DEPLOYED"), is_deployed));
  EXPECT_FLOAT_EQ(is_deployed, 1.0f);
  EXPECT_EQ(goal->get_state(), sentry_combat_ai_goal::deploying);
  const int to_burst = frames_to_burst(40);
  EXPECT_GE(to_burst, 12) << "no burst while the crouch-down plays";
  EXPECT_LE(to_burst, 18);
  EXPECT_EQ(goal->firing_guns(), (std::vector<const gun*>{left, right}));
  EXPECT_EQ(goal->get_state(), sentry_combat_ai_goal::deployed);
  EXPECT_EQ(hooks_named("sentry_deploy(entity)"), 1);
}

TEST_F(sentry_fight, bursts_last_the_firing_time_and_pause_the_firing_delay)
{
  goal->firing_time = 0.5f;
  goal->firing_delay = 1.0f;
  threat_on(me);
  ASSERT_GT(frames_to_burst(40), 0);
  int busy = 0;
  // Counts the frames for which the burst lasts, about 15 for 0.5 s; 100 bounds the loop. The
  // pause is counted from the frame in which the guns fell silent and comes to about 30 frames for
  // 1 s.
  while (!goal->firing_guns().empty() && busy < 100)
  {
    frames(1);
    ++busy;
  }
  EXPECT_NEAR(busy * frame, 0.5f, 3 * frame);
  const int pause = frames_to_burst(100);
  EXPECT_NEAR(pause * frame, 1.0f, 3 * frame) << "the burst timer runs only between bursts";
}

TEST_F(sentry_fight, a_missing_cannon_is_skipped)
{
  right->set_item_id(stringx("spare"));
  threat_on(me);
  ASSERT_GT(frames_to_burst(40), 0);
  EXPECT_EQ(goal->firing_guns(), (std::vector<const gun*>{left}));
}

// The wait runs while the goal is out of service and the sentry still crouches. A returning threat
// sets it back to zero, so the second loss must wait the full 2 s again.
TEST_F(sentry_fight, stays_crouched_through_a_short_loss_and_stands_after_the_wait)
{
  goal->wait_to_close_timer = 2.0f;
  threat_on(me);
  frames(30);
  threat_off(me);
  frames(30);
  EXPECT_TRUE(deployed()) << "1 s without a threat keeps the stance";
  EXPECT_FALSE(goal->is_in_service());
  threat_on(me);
  frames(5);
  EXPECT_TRUE(goal->is_in_service());
  EXPECT_EQ(hooks_named("sentry_deploy(entity)"), 1) << "a returning threat finds the sentry deployed";
  EXPECT_FLOAT_EQ(goal->close_timer, 0.0f);

  threat_off(me);
  // 62 frames are about 2.07 s, just past the wait, so the stand-up has only begun. Had the
  // earlier second still counted, the sentry would have finished standing by now.
  frames(62);
  EXPECT_EQ(hooks_named("sentry_undeploy(entity)"), 1);
  EXPECT_FALSE(deployed());
  EXPECT_TRUE(goal->is_in_service()) << "the stand-up plays in service";
  EXPECT_EQ(goal->get_state(), sentry_combat_ai_goal::closing);
  // Twenty frames outlast the 15 of the stand-up clip, after which the goal leaves service.
  frames(20);
  EXPECT_FALSE(goal->is_in_service());
  EXPECT_FLOAT_EQ(goal->close_timer, 0.0f);
  EXPECT_EQ(hooks_named("sentry_undeploy(entity)"), 1);
}

namespace
{
using turret_goal = open_goal<generic_turret_ai_goal>;

class turret_fight : public machine_fight
{
protected:
  void SetUp() override
  {
    machine_fight::SetUp();
    me = machine("TURRET");
    me->ai_ifc()->enemy_mask = 0;
    aimer = me->ai_ifc()->add_aimer(std::make_unique<ai_auto_aim>(me->ai_ifc(), pstring("TURRET")));
    goal = static_cast<turret_goal*>(me->ai_ifc()->add_goal(std::make_unique<turret_goal>(me->ai_ifc())));
    goal->activate_script = stringx("turret_open");
    goal->deactivate_script = stringx("turret_close");
    goal->fire_script = stringx("turret_fire");
    // With no variation the time between shots stays even, so tests can predict the number of
    // shots.
    goal->reload_var = 0.0f;
    the_hero = tough_hero();
  }
  // The turret has no stance of its own here; being open is read from the same crouched flag as
  // the sentry's.
  bool activated() const { return me->ai_ifc()->get_flag(ai_interface::flag_crouched); }

  entity* me = nullptr;
  ai_auto_aim* aimer = nullptr;
  turret_goal* goal = nullptr;
};
} // namespace

// The span is given as an angle and stored as its cosine, about 0.878 for 0.5 radians, and get_num
// turns it back into the angle. The trip through the cosine costs some precision, so that check
// allows 1e-5.
TEST_F(turret_fight, reads_its_block_and_keeps_the_span_as_a_cosine)
{
  entity* other = machine("OTHER");
  EXPECT_EQ(read_goals(other, "generic_turret:\nattack_span 0.5\nfire_script shoot_it\nmax_dist 7\nchunkend"), "");
  auto* read = dynamic_cast<generic_turret_ai_goal*>(other->ai_ifc()->get_goal(pstring("GENERIC_TURRET")));
  ASSERT_NE(read, nullptr);
  EXPECT_NEAR(read->attack_span_cos, std::cos(0.5f), 1e-6f);
  float span = 0.0f;
  ASSERT_TRUE(read->get_num(pstring("ATTACK_SPAN"), span));
  EXPECT_NEAR(span, 0.5f, 1e-5f);
  stringx script;
  ASSERT_TRUE(read->get_ifc_str(pstring("FIRE_SCRIPT"), script));
  EXPECT_EQ(std::string(script.c_str()), "shoot_it");
  EXPECT_TRUE(read->set_ifc_str(pstring("ACTIVATE_SCRIPT"), stringx("open_it")));
  EXPECT_FALSE(read->set_ifc_str(pstring("BOGUS"), stringx("x")));
  std::unique_ptr<ai_goal> copy(read->make_copy(other->ai_ifc()));
  auto* c = static_cast<generic_turret_ai_goal*>(copy.get());
  EXPECT_EQ(std::string(c->fire_script.c_str()), "shoot_it");
  EXPECT_EQ(std::string(c->activate_script.c_str()), "open_it");
  EXPECT_FLOAT_EQ(c->attack_span_cos, read->attack_span_cos);
  EXPECT_FLOAT_EQ(c->max_dist, -1.0f) << "the maximum distance is not copied";
}

// A tuning number beyond any level's reach is damage: reported with the file, and the value read
// before it kept.
TEST_F(turret_fight, a_tuning_number_beyond_any_levels_reach_is_reported_with_the_file_and_not_taken)
{
  entity* other = machine("OTHER");
  // Both keys appear twice, first with a fair value and then with a huge one, so the first must
  // survive. The negative max_dist shows that the limit applies to the size of a number whatever
  // its sign.
  EXPECT_EQ(read_goals(other, "generic_turret:\nreload_var 0.25\nreload_var 9999999990.2\nmax_dist 30\n"
                              "max_dist -99999999\nchunkend"),
            "fighter.txt: the goal's reload_var 1e+10 is beyond any level's reach; it is not taken\n"
            "fighter.txt: the goal's max_dist -1e+08 is beyond any level's reach; it is not taken\n");
  auto* read = dynamic_cast<generic_turret_ai_goal*>(other->ai_ifc()->get_goal(pstring("GENERIC_TURRET")));
  ASSERT_NE(read, nullptr);
  EXPECT_FLOAT_EQ(read->reload_var, 0.25f);
  EXPECT_FLOAT_EQ(read->max_dist, 30.0f);
}

TEST_F(turret_fight, opens_with_its_script_then_aims_and_fires_at_the_reload_pace)
{
  // A span of pi has a cosine of -1, which accepts a target in any direction, so alignment cannot
  // hold back a shot in this test.
  goal->set_attack_span(3.1415927f);
  threat_on(me);
  frames(1);
  EXPECT_TRUE(activated());
  ASSERT_EQ(hooks_named("turret_open(entity)"), 1);
  EXPECT_EQ(recorded()[0].args.size(), 1u);
  frames(2);
  EXPECT_FALSE(goal->aim_pending) << "a script without a running thread ends at once";
  EXPECT_TRUE(aimer->is_active());
  // Two seconds at one shot a second give two shots, or three when one falls at the start of the
  // stretch.
  frames(60);
  const int shots = hooks_named("turret_fire(entity,entity)");
  EXPECT_GE(shots, 2);
  EXPECT_LE(shots, 3) << "one shot a second";
  for (const hook_call& c : recorded())
    if (c.signature == "turret_fire(entity,entity)")
      EXPECT_EQ(c.args.size(), 2u);
}

// The turret opens in the first case and stays open for the others, since the threat is never
// taken away. Range is tested before the reload timer restarts and alignment after it, so an
// out-of-range turret keeps a zero timer while a misaligned one spends its reload without a shot.
TEST_F(turret_fight, range_and_alignment_gate_each_shot)
{
  struct gate_case
  {
    float max_dist;
    float span;
    bool fires;
    bool reloads;
  };
  const gate_case cases[] = {
      {-1.0f, 3.1415927f, true, true},  // no range limit
      {0.0f, 3.1415927f, false, false}, // never fires, the reload timer stays 0
      {3.0f, 3.1415927f, false, false}, // the hero stands 4 away
      {5.0f, 3.1415927f, true, true},
      {-1.0f, 0.0f, false, true}, // out of line: the reload timer still restarts
  };
  for (const gate_case& g : cases)
  {
    recorded().clear();
    // A zero timer makes a shot due at once. Ten frames are a third of a second, shorter than the
    // one-second reload, so a restarted timer is still above zero when it is checked.
    goal->reload_timer = 0.0f;
    goal->max_dist = g.max_dist;
    goal->set_attack_span(g.span);
    threat_on(me);
    frames(10);
    EXPECT_EQ(hooks_named("turret_fire(entity,entity)") > 0, g.fires) << g.max_dist << " " << g.span;
    EXPECT_EQ(goal->reload_timer > 0.0f, g.reloads) << g.max_dist << " " << g.span;
  }
}

// A second turret gets the goal but no aimer. It still opens on a threat, and the fixture's own
// turret, whose mask stays zero, adds no shots to the count.
TEST_F(turret_fight, without_its_aimer_it_never_fires)
{
  entity* bare_machine = machine("BARE");
  bare_machine->ai_ifc()->enemy_mask = 0;
  auto* bare = static_cast<turret_goal*>(
      bare_machine->ai_ifc()->add_goal(std::make_unique<turret_goal>(bare_machine->ai_ifc())));
  bare->fire_script = stringx("turret_fire");
  bare->set_attack_span(3.1415927f);
  threat_on(bare->get_my_entity());
  frames(40);
  EXPECT_EQ(hooks_named("turret_fire(entity,entity)"), 0);
  EXPECT_TRUE(bare->get_my_entity()->ai_ifc()->get_flag(ai_interface::flag_crouched));
}

// The wait is 30 frames: after 20 the turret is still open, and after 35 it has closed. Three more
// frames let the goal leave service with its timer back at zero, and the single opening hook shows
// that it did not open again.
TEST_F(turret_fight, closes_after_the_wait_with_the_closing_vote)
{
  goal->wait_to_close_time = 1.0f;
  threat_on(me);
  frames(10);
  threat_off(me);
  frames(20);
  EXPECT_TRUE(activated()) << "open while the wait runs";
  EXPECT_EQ(hooks_named("turret_close(entity)"), 0);
  frames(15);
  EXPECT_EQ(hooks_named("turret_close(entity)"), 1);
  EXPECT_FALSE(activated());
  frames(3);
  EXPECT_FALSE(goal->is_in_service());
  EXPECT_FLOAT_EQ(goal->close_timer, 0.0f);
  EXPECT_EQ(hooks_named("turret_open(entity)"), 1);
}
