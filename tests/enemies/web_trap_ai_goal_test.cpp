/*
 * Takes an enemy through the life of its web trap: the goal is read from a text block, filled by
 * the hero's webbing, closed, drained and broken out of. The tests feed the meter through
 * add_webbing and step the world, so the goal has to win the AI's own vote. Its effects are then
 * read from the meter, animation slot 9, the hit points and the recorded script hooks. Many
 * expected numbers rest on the default tuning, a 2-second trap that drains at 0.25 per second.
 */
#include "enemies/reactions/web_trap_ai_goal.h"

#include "ai/ai_fixture.h"
#include "ai/web_trap_face.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
constexpr float frame = 1.0f / 30.0f;

// Stands in for the hero's goal: only its breakout tuning.
class hero_tuning_goal : public ai_goal
{
public:
  hero_tuning_goal(ai_interface* owner_in, float mod) : ai_goal(owner_in), breakout_mod(mod)
  {
    type_name = pstring("TARNOKX");
  }
  ai_goal* make_copy(ai_interface* to) const override { return new hero_tuning_goal(to, breakout_mod); }
  float calculate_priority(float) override { return priority = 0.0f; }
  // Answers one name only; for others it returns false and leaves value untouched.
  bool get_num(const pstring& name, float& value) const override
  {
    if (!(name == pstring("TIE_BREAKOUT_SPEED_MOD")))
      return false;
    value = breakout_mod;
    return true;
  }

  float breakout_mod;
};

// A thug with its web-trap goal read from the block and the trap animations; the hero webs
// it from in front.
class web_trap_goal : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    the_hero = hero({0.0f, 0.0f, 4.0f});
    world->set_hero(0, the_hero);
  }
  void TearDown() override { world->set_hero(0, nullptr); }

  // The goal is created by parsing the block, so an empty block gives the default tuning. The
  // reports are kept because unknown chunks show up there, and goal points at the object the AI
  // itself runs.
  void make_thug(const std::string& block)
  {
    thug = fighter("THUG", {0.0f, 0.0f, 0.0f});
    // The breakout animation lasts 0.5 s, or 15 frames, which is why tests that wait for the thug
    // to come free run 20 frames or more.
    animate(disc, thug,
            {{"IDLE", 1.0f}, {"WEB_TRAP", 1.0f}, {"WEB_TRAP_FULL", 1.0f}, {"WEB_TRAP_BREAK", 0.5f}, {"CROUCH_WEB_TRAP", 1.0f}});
    reports = read_goals(thug, "web_trap:\n" + block + "\nchunkend");
    goal = static_cast<web_trap_ai_goal*>(thug->ai_ifc()->get_goal(pstring("web_trap")));
    ASSERT_NE(goal, nullptr);
  }
  // One world frame in which the hero pours amount seconds of webbing first.
  bool web(float amount = frame)
  {
    // The answer is taken before the world moves on: false means the trap took its last webbing,
    // and the frame that follows may already drain it.
    const bool more = goal->add_webbing(amount, the_hero);
    frames(1, frame);
    return more;
  }
  bool trapped() const { return thug->ai_ifc()->get_current_goal() == goal; }
  std::string slot9() const { return playing(thug, 9); }
  int hooks_named(const std::string& signature) const
  {
    int n = 0;
    for (const hook_call& c : recorded())
      n += c.signature == signature;
    return n;
  }
  // Webs until the trap is full; the frames it took.
  int web_until_full()
  {
    // The call that fills the trap returns false and is not counted, although its world frame has
    // run. The cap ends the loop if the trap never fills.
    int n = 0;
    while (web() && n < 1000)
      ++n;
    return n;
  }

  entity* the_hero = nullptr;
  entity* thug = nullptr;
  web_trap_ai_goal* goal = nullptr;
  std::string reports;
};
} // namespace

TEST_F(web_trap_goal, the_block_tunes_the_goal_and_scripts_read_and_set_it_by_name)
{
  make_thug("trap_time 3\ndecay_factor 0.5\nfatal\nnon_hp_based\nmin_hp_percent 0.4\nattach_node BIP01_HEAD\n"
            "web_script trap_begins\nbreakout_script trap_ends\ndoes_damage\npriority_mod 2\nbogus 1");
  EXPECT_NE(reports.find("Unknown chunk 'bogus' in goal 'web_trap' for entity THUG"), std::string::npos) << reports;
  EXPECT_FLOAT_EQ(goal->trap_time, 3.0f);
  EXPECT_FLOAT_EQ(goal->decay_factor, 0.5f);
  EXPECT_TRUE(goal->fatal);
  EXPECT_FALSE(goal->hp_based);
  EXPECT_FLOAT_EQ(goal->min_hp_percent, 0.4f);
  EXPECT_EQ(goal->attach_node, stringx("BIP01_HEAD"));
  EXPECT_EQ(goal->web_script, stringx("trap_begins"));
  EXPECT_EQ(goal->breakout_script, stringx("trap_ends"));
  EXPECT_TRUE(goal->does_damage);
  EXPECT_FLOAT_EQ(goal->priority_mod, 2.0f);

  // The copy is never added to the AI, so the unique_ptr owns it. Settings from the block carry
  // over, but priority_mod is back at 1 while the source holds 2.
  std::unique_ptr<ai_goal> copy(goal->make_copy(thug->ai_ifc()));
  auto* c = static_cast<web_trap_ai_goal*>(copy.get());
  EXPECT_EQ(c->get_type(), pstring("web_trap"));
  EXPECT_FLOAT_EQ(c->trap_time, 3.0f);
  EXPECT_EQ(c->breakout_script, stringx("trap_ends"));
  EXPECT_TRUE(c->does_damage);
  EXPECT_FLOAT_EQ(c->priority_mod, 1.0f) << "never copied";

  struct named
  {
    const char* name;
    float set;
    float read;
  };
  // Numbers read back as set, but flags lose their fraction: 0.7 comes back as 0 and -2.5 as 1.
  // The block left fatal and does_damage on and hp_based off, so these three rows also prove that
  // the write changed something.
  const named values[] = {{"TRAP_TIME", 4.0f, 4.0f},   {"DECAY_FACTOR", 0.1f, 0.1f},   {"FATAL", 0.7f, 0.0f},
                          {"HP_BASED", -2.5f, 1.0f},   {"MIN_HP_PERCENT", 0.3f, 0.3f}, {"DOES_DAMAGE", 0.0f, 0.0f},
                          {"PRIORITY_MOD", 1.5f, 1.5f}};
  for (const named& v : values)
  {
    EXPECT_TRUE(goal->set_num(pstring(v.name), v.set)) << v.name;
    float out = -1.0f;
    EXPECT_TRUE(goal->get_num(pstring(v.name), out)) << v.name;
    EXPECT_FLOAT_EQ(out, v.read) << v.name;
  }
  for (const char* read_only : {"TRAP_PERCENT", "BEING_WEBBED", "ATTACH_NODE"})
    EXPECT_FALSE(goal->set_num(pstring(read_only), 1.0f)) << read_only;
  float out = -1.0f;
  goal->trap_time = 0.0f;
  goal->trap_meter = 1.0f;
  EXPECT_TRUE(goal->get_num(pstring("TRAP_PERCENT"), out));
  EXPECT_EQ(out, 0.0f) << "no trap time, no division";
}

TEST_F(web_trap_goal, webbing_fills_the_meter_plays_the_full_animation_once_and_drains_to_a_breakout)
{
  make_thug("web_script trap_begins\nbreakout_script trap_ends");
  // Half a trap's worth of webbing arrives before the goal is running. It marks the hero's
  // position and wins the next vote, but entry starts the meter at 1 % of 2 s, which is 0.02.
  EXPECT_TRUE(goal->add_webbing(1.0f, the_hero));
  EXPECT_TRUE(thug->ai_ifc()->flags2 & ai_interface::flags2_investigate_pos) << "the web source";
  EXPECT_EQ(thug->ai_ifc()->investigate_pos.z, 4.0f);
  frames(1, frame);
  ASSERT_TRUE(trapped()) << "the webbing outvotes the idle";
  EXPECT_NEAR(goal->trap_meter, 0.02f, 1e-6f) << "webbing before the trap is discarded: it starts 1 % full";
  EXPECT_EQ(slot9(), "WEB_TRAP");
  EXPECT_EQ(goal->get_state(), web_trap_ai_goal::filling);
  EXPECT_TRUE(thug->ai_ifc()->flags2 & ai_interface::flags2_report_requested) << "the webbed mark";

  // From 0.02 the meter gains 1/30 a frame: after 59 calls it holds about 1.987, and the 60th
  // passes 2 and returns false, so 59 are counted.
  const int taken = web_until_full();
  EXPECT_NEAR(taken, 59, 1) << "two seconds of webbing fill the trap";
  EXPECT_NEAR(goal->get_trap_percent(), 1.0f, 0.01f) << "full, and draining from the frame the webbing stopped";
  EXPECT_EQ(slot9(), "WEB_TRAP_FULL");
  EXPECT_TRUE(goal->full_anim_played);
  EXPECT_FALSE(goal->being_webbed);
  // With the slot emptied by hand, a second start of the full animation would show as a name in
  // it.
  thug->kill_anim(9);
  EXPECT_FALSE(goal->add_webbing(frame, the_hero)) << "a full trap takes no more";
  EXPECT_EQ(slot9(), "") << "and does not replay the full animation";

  // Without hits and with the hero's plain tuning, the full trap lasts trap time / decay.
  int drained = 0;
  while (!goal->breaking_out && drained < 1000)
  {
    frames(1, frame);
    ++drained;
  }
  EXPECT_NEAR(drained * frame, 8.0f, 2.0f * frame);
  EXPECT_EQ(slot9(), "WEB_TRAP_BREAK");
  EXPECT_EQ(goal->get_state(), web_trap_ai_goal::breaking);
  EXPECT_FALSE(goal->add_webbing(frame, the_hero)) << "no webbing during the breakout";
  EXPECT_TRUE(trapped()) << "held until the breakout animation ends";
  frames(20, frame);
  EXPECT_FALSE(trapped()) << "the goal yields after the breakout animation";
  EXPECT_EQ(hooks_named("trap_begins(entity)"), 1);
  EXPECT_EQ(hooks_named("trap_ends(entity)"), 1) << "once per service period";
}

TEST_F(web_trap_goal, hits_and_the_heros_breakout_tuning_drain_the_meter_faster)
{
  // One plain frame drains 0.25 / 30 and leaves about 1.9917; the hero's factor of 3 leaves 1.975.
  // The hit leaves 1.8, and the tolerance of 1e-4 shows that the ordinary drain of 0.0083 does not
  // come on top of it.
  struct drain_case
  {
    const char* what;
    float hero_mod;
    int hit;
    float after_one_frame;
  };
  // A full 2-second trap; one frame later.
  const drain_case cases[] = {
      {"plain", 1.0f, 0, 2.0f - 0.25f * frame},
      {"hero tuning", 3.0f, 0, 2.0f - 3.0f * 0.25f * frame},
      {"a 10-point hit takes 10 % of the trap time", 1.0f, 10, 2.0f - 0.2f},
  };
  make_thug("");
  auto* tuning = static_cast<hero_tuning_goal*>(
      the_hero->ai_ifc()->add_goal(std::make_unique<hero_tuning_goal>(the_hero->ai_ifc(), 1.0f)));
  for (const drain_case& c : cases)
  {
    tuning->breakout_mod = c.hero_mod;
    // One world frame puts the goal in charge. The loop then fills the meter with no frame in
    // between, so nothing drains and each case starts at exactly 2.
    web();
    while (goal->add_webbing(frame, the_hero))
    {
    }
    ASSERT_FLOAT_EQ(goal->trap_meter, 2.0f) << c.what;
    if (c.hit > 0)
      hit(thug, the_hero, c.hit, DAMAGE_MELEE, {0.0f, 0.0f, -1.0f});
    frames(1, frame);
    EXPECT_NEAR(goal->trap_meter, c.after_one_frame, 1e-4f) << c.what;
    EXPECT_TRUE(trapped()) << c.what << ": the wounded goal is held off";
    // This is less than one frame's drain, so the breakout starts at once and its 15 frames fit
    // into the 25. The next case needs the thug free again.
    goal->trap_meter = 1e-3f;
    frames(25, frame);
    ASSERT_FALSE(trapped()) << c.what;
  }
}

TEST_F(web_trap_goal, a_meter_that_drains_to_exactly_zero_breaks_out_and_none_drains_without_decay)
{
  make_thug("");
  web();
  ASSERT_TRUE(trapped());
  goal->trap_meter = 0.25f * frame * 0.5f;
  goal->decay_factor = 0.5f;
  frames(1, frame);
  EXPECT_EQ(goal->trap_meter, 0.0f);
  EXPECT_TRUE(goal->breaking_out) << "exactly 0 breaks out";
  frames(20, frame);
  EXPECT_FALSE(trapped());

  // Decay is switched off before the second trap fills. The 30-point hit would otherwise cost 0.6
  // s, and 300 frames are 10 s, longer than the 8 s a default trap lasts.
  goal->decay_factor = 0.0f;
  web();
  while (web())
  {
  }
  hit(thug, the_hero, 30, DAMAGE_MELEE, {0.0f, 0.0f, -1.0f});
  frames(300, frame);
  EXPECT_TRUE(trapped()) << "no decay: trapped until outvoted";
  EXPECT_FLOAT_EQ(goal->trap_meter, 2.0f) << "not even hits drain it";
}

TEST_F(web_trap_goal, a_fatal_trap_kills_and_a_crouched_character_plays_the_crouch_animation)
{
  make_thug("fatal");
  signal_count destroyed(thug, entity::DESTROYED);
  // Set ahead of the first webbing, because the animation is checked right after the frame in
  // which the trap takes hold.
  thug->ai_ifc()->set_flag(ai_interface::flag_crouched, true);
  web();
  EXPECT_EQ(slot9(), "CROUCH_WEB_TRAP");
  // The call that fills the trap also runs the first frame of draining, and by its end a fatal
  // trap has killed.
  while (web())
  {
  }
  EXPECT_FALSE(thug->is_alive());
  EXPECT_EQ(destroyed.count, 1);
  EXPECT_EQ(goal->trap_meter, 0.0f) << "a draining fatal trap is emptied";
  EXPECT_FALSE(goal->add_webbing(frame, the_hero)) << "the dead take no webbing";
}

TEST_F(web_trap_goal, damage_mode_deals_whole_hit_points_and_carries_the_rest)
{
  make_thug("does_damage");
  web();
  ASSERT_TRUE(trapped());
  const int start = static_cast<int>(thug->get_hit_points());
  // 0.3 / 2 of 100 points is 15. No world frame runs before the check, so the damage is dealt
  // inside add_webbing.
  EXPECT_TRUE(goal->add_webbing(0.3f, the_hero));
  EXPECT_EQ(start - static_cast<int>(thug->get_hit_points()), 15) << "0.3 s of a 2 s trap on 100 points";
  // A fraction too small for a whole point is planted by hand. At the exit it is rounded up to 1
  // point instead of being dropped, which brings the total to 16.
  goal->damage_carry = 0.2f;
  frames(2, frame);
  EXPECT_TRUE(goal->breaking_out) << "no webbing this frame: the character breaks out";
  frames(20, frame);
  ASSERT_FALSE(trapped());
  EXPECT_EQ(start - static_cast<int>(thug->get_hit_points()), 16) << "the carry left at the exit deals 1 point";
  EXPECT_EQ(goal->damage_carry, 0.0f);

  // No share can be worked out from a trap time of 0, so the first webbing inside the trap takes
  // all the points.
  goal->trap_time = 0.0f;
  web();
  ASSERT_TRUE(trapped());
  EXPECT_FALSE(goal->add_webbing(frame, the_hero)) << "no trap time: the whole hit points at once";
  EXPECT_FALSE(thug->is_alive());
}

TEST_F(web_trap_goal, the_lines_of_a_plain_character_fasten_to_it)
{
  make_thug("attach_node NO_SUCH_MEMBER");
  // The lookup goes through the AI and yields an interface pointer; comparing it with goal shows
  // that both are one object.
  web_trap_face* face = find_web_trap(thug->ai_ifc());
  ASSERT_EQ(face, goal);
  EXPECT_EQ(face->get_attach_node(), thug) << "a plain character has no members";
}
