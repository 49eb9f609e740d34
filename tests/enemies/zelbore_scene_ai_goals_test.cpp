/*
 * Runs three scripted goals of the boss, an attack cycle, a destroyer and a rampage, and checks
 * when they attack and what they aim at. Time is counted in world frames: run_goal steps the world
 * and returns the hooks that started, and frames_until builds on it to wait for one of them, each
 * wait starting where the last ended. Hits by the gauntlets are judged by the shots both have
 * fired. The rampage tests that call the goal's steps by hand first disable it, so that the brain
 * does not run it as well in the frames between.
 */
#include "enemies/bosses/zelbore_scene_ai_goals.h"

#include "enemies/bosses/zelbore_ai_actions.h"
#include "entity/damage_interface.h"
#include "items/gun.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr float frame = 1.0f / 30.0f;

// Matches anywhere in the string, which run_goal depends on: its entries begin with a frame
// number, so the signature is never at the start.
bool mentions(const std::string& s, const char* prefix) { return s.find(prefix) != std::string::npos; }

// The boss with its attack animations and both gauntlets, the hero across the room.
class zelbore_scenes : public fight_fixture
{
protected:
  // The room the fight is in.
  virtual terrain_source room() const { return box_room_terrain(); }
  void SetUp() override
  {
    // room() is virtual and is called from SetUp, when the object is complete, so a derived
    // fixture can change the room by overriding it alone. From a constructor the override would
    // not be reached.
    load(room());
    boss = fighter("ZELBORE", {0.0f, 0.5f, 0.0f});
    // The two ring animations last 10 s, far longer than the attacks are expected to, so a ring
    // has to end by its own rule. Likewise the 1 s SPIN_BLAST does not set the length of the 5 s
    // spin.
    animate(disc, boss,
            {{"IDLE", 1.0f},
             {"BLAST_CHARGE", 0.2f},
             {"BLAST", 0.5f, {}, {}, {0.2f}},
             {"BLAST_RELEASE", 0.2f},
             {"BLAST_RING", 10.0f},
             {"WEAK_BLAST_RING", 10.0f},
             {"SPIN_BLAST_CHARGE", 0.2f},
             {"SPIN_BLAST", 1.0f},
             {"SPIN_BLAST_LAND", 0.2f},
             {"SPIN_BLAST_DIZZY", 1.0f}});
    for (const char* name : {"ZELBORE_GAUNTLETL", "ZELBORE_GAUNTLETR"})
    {
      auto* g = new gun(entity_id(name), ITEM, 0u);
      g->name = stringx(name);
      g->safety_on = false;
      g->ammo_per_clip = -1;
      boss->add_item(g);
      gauntlets.push_back(g);
    }
  }
  int shots() const { return gauntlets[0]->shots_fired + gauntlets[1]->shots_fired; }
  // Returns null when the goal is missing or of another type, so callers must assert on it. The
  // parse reports are dropped unless a string is passed for them.
  template <class G>
  G* read(const std::string& block, const char* name, std::string* reports = nullptr)
  {
    const std::string r = read_goals(boss, block);
    if (reports)
      *reports = r;
    return dynamic_cast<G*>(boss->ai_ifc()->get_goal(pstring(name)));
  }
  // World frames, in which the brain runs the goal that wins; the hooks started, in order.
  std::vector<std::string> run_goal(int n)
  {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
    {
      // The record keeps growing, so its size before the frame marks where the new hooks begin.
      // The frame number in each entry starts from 0 again with every call.
      const std::size_t before = recorded().size();
      frames(1);
      for (std::size_t k = before; k < recorded().size(); ++k)
        names.push_back(std::to_string(i) + " " + recorded()[k].signature);
    }
    return names;
  }

  // World frames until a hook of that signature starts; -1 when none does within 20 s.
  int frames_until(const char* signature)
  {
    // Steps one frame at a time and stops on the frame of the first match, so the next wait is
    // measured from there. The -1 for a timeout lies outside every range the tests accept.
    for (int i = 1; i <= 600; ++i)
      for (const std::string& h : run_goal(1))
        if (mentions(h, signature))
          return i;
    return -1;
  }

  entity* boss = nullptr;
  std::vector<gun*> gauntlets;
};

// The same on a field 80 m across, for the long ways the rampage jumps; its event lines kept.
class zelbore_field : public zelbore_scenes
{
protected:
  terrain_source room() const override { return hall_terrain({-40.0f, 0.0f, -40.0f}, {40.0f, 10.0f, 40.0f}, {}); }
  // A static function around a static local, so the hook's lambda can reach the lines without a
  // capture. They last for the whole run, which is why the newest line has to be searched for from
  // the back.
  static std::vector<std::string>& events()
  {
    static std::vector<std::string> lines;
    return lines;
  }
};
} // namespace

// Each expected count is a sum of times at 30 frames a second: 5 s is 150 frames, a 2 s pause 60
// and a 0.2 s animation 6. The spinner, for example, takes 6 to charge, 150 to spin and 6 to land,
// 162 in all, before the dizziness starts.
TEST_F(zelbore_scenes, the_test_goal_cycles_its_attacks_in_order_and_rhythm)
{
  auto* goal = read<zelbore_test_ai_goal>("zelbore_test:\nchunkend", "ZELBORE_TEST");
  ASSERT_NE(goal, nullptr);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1.0f);
  EXPECT_NEAR(frames_until("zelbore_ring_charge("), 150, 2) << "the first after 5 s";
  EXPECT_NEAR(frames_until("zelbore_weak_ring_charge("), 76 + 60, 3) << "the strong ring gives up, 2 s";
  EXPECT_NEAR(frames_until("zelbore_spinner_launch("), 76 + 60, 3);
  EXPECT_NEAR(frames_until("zelbore_dizzy_start("), 6 + 150 + 6, 3) << "exactly 5 s of spin";
  // The volley is timed by its first shot instead of a hook: 60 frames dizzy, 60 of pause, 6 of
  // charge and 6 until the blast's mark at 0.2 s, 132 together.
  int to_volley = 0;
  while (shots() == 0 && to_volley < 600)
  {
    run_goal(1);
    ++to_volley;
  }
  EXPECT_NEAR(to_volley, 60 + 60 + 6 + 6, 4) << "2 s dizzy, 2 s, the volley's first blast";
  EXPECT_EQ(goal->step, 4);
  const int to_ring = frames_until("zelbore_ring_charge(");
  EXPECT_GT(to_ring, 3 * 60) << "two pauses of 2 s";
  EXPECT_LT(to_ring, 3 * 60 + 60);
  // step read 4 after the volley's first shot and reads 1 once the strong ring has started again,
  // so the cycle has wrapped around.
  EXPECT_EQ(goal->step, 1);
}

TEST_F(zelbore_scenes, the_destroyer_fires_at_the_scripts_target_at_its_rate)
{
  // Without variation the reload is the same every time, which lets the shots be pinned to single
  // frames.
  auto* goal = read<zelbore_destroyer_ai_goal>("zelbore_destroyer:\nreload_time 0.5\nreload_time_var 0\nchunkend",
                                               "ZELBORE_DESTROYER");
  ASSERT_NE(goal, nullptr);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 0.0f);
  entity* crate = add_prop("CRATE", {3.0f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f});
  give_damage(crate, 50);
  boss->ai_ifc()->set_desired_threat(crate);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1000.0f);
  // 0.5 s is fifteen frames and a rounding step.
  run_goal(15);
  EXPECT_EQ(shots(), 0);
  run_goal(1);
  EXPECT_EQ(shots(), 2) << "both gauntlets after 0.5 s";
  run_goal(16);
  EXPECT_EQ(shots(), 4);

  ASSERT_TRUE(goal->set_num(pstring("GUN_EFFECTS_ENABLED"), 0.0f));
  // Nothing is fired for 5 s, but the reload runs out meanwhile, so the first frame after
  // switching on fires both gauntlets without a new wait.
  run_goal(150);
  EXPECT_EQ(shots(), 4);
  goal->set_num(pstring("GUN_EFFECTS_ENABLED"), 1.0f);
  run_goal(1);
  EXPECT_EQ(shots(), 6) << "at once after switching on";

  // The crate remains the desired threat; only its hit points are gone. The goal must check them
  // itself before each shot.
  crate->damage_ifc()->set_hit_points(0);
  run_goal(30);
  EXPECT_EQ(shots(), 6) << "a destroyed target is not shot at";
  boss->ai_ifc()->set_desired_threat(nullptr);
  run_goal(1);
  EXPECT_EQ(goal->target, 0u) << "out of service";
}

TEST_F(zelbore_scenes, the_rampage_picks_sturdy_objects_knocks_back_enemies_and_stops_when_none_is_left)
{
  std::string reports;
  // The unknown key is reported but does not stop the reading: priority_mod comes after it and
  // still takes effect.
  auto* goal = read<zelbore_rampage_ai_goal>("zelbore_rampage:\nbogus_key\npriority_mod 0.5\nchunkend",
                                             "ZELBORE_RAMPAGE", &reports);
  ASSERT_NE(goal, nullptr);
  EXPECT_NE(reports.find("Unknown chunk 'bogus_key' in goal "), std::string::npos)
      << reports;
  EXPECT_FLOAT_EQ(goal->priority_mod, 0.5f);
  // The hand-run steps below are the goal's alone.
  goal->enabled = false;

  const int points[] = {50, 40, 40, 30, 20, 10};
  std::vector<entity*> props;
  for (int i = 0; i < 6; ++i)
  {
    entity* p = add_prop(("PROP" + std::to_string(i)).c_str(), {-4.0f + 1.5f * i, 0.5f, 4.0f}, {0.3f, 0.3f, 0.3f});
    give_damage(p, points[i]);
    props.push_back(p);
  }
  frames(1);
  // The four sturdiest props have 50, 40, 40 and 30 points, so a target with 20 or 10 would fail.
  // Draws 0 to 3 cover the four places, and 7 shows that a number beyond them still lands among
  // them.
  for (int draw : {0, 1, 2, 3, 7})
  {
    enemy_random::queue({draw});
    ASSERT_TRUE(goal->find_target());
    const entity* t = script_handles::find_as<entity>(goal->target);
    ASSERT_NE(t, nullptr);
    EXPECT_GE(t->damage_ifc()->get_hit_points().current, 30) << "one of the four sturdiest";
  }
  enemy_random::clear_queue();

  for (entity* p : props)
    p->damage_ifc()->set_hit_points(0);
  EXPECT_FALSE(goal->find_target());
  EXPECT_FALSE(goal->enabled);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 0.0f);
  // Any name is accepted and can be read back, even one that matches nothing in this room.
  EXPECT_TRUE(goal->set_str(pstring("REGION"), stringx("NOWHERE")));
  EXPECT_TRUE(goal->enabled) << "a region switches it on again";
  goal->enabled = false;
  stringx region;
  EXPECT_TRUE(goal->get_str(pstring("REGION"), region));
  EXPECT_EQ(region, stringx("NOWHERE"));

  entity* the_hero = hero({2.0f, 0.0f, 0.0f});
  // The hero stands off to the side, so the arc is opened to pi, and two world frames let the boss
  // notice him before the step is run by hand.
  boss->ai_ifc()->get_eyes().xz_arc = 3.1415927f;
  frames(2);
  goal->frame_advance(frame);
  EXPECT_TRUE(goal->has_actions()) << "an enemy within 3 m gets a weak ring";
  EXPECT_NE(the_hero, nullptr);
  goal->dump_actions();
}

// The cases close in on the 30 m limit from both sides, with 30.5 m jumping and 29 m running. The
// two heights show that the stand point is measured from the floor, since its y is 1 either way.
TEST_F(zelbore_field, the_rampage_jumps_toward_an_object_30_m_away_or_more_and_runs_to_a_nearer_one)
{
  auto* goal = read<zelbore_rampage_ai_goal>("zelbore_rampage:\nchunkend", "ZELBORE_RAMPAGE");
  ASSERT_NE(goal, nullptr);
  const auto saved_line = g_ai_service_hooks.event_line;
  g_ai_service_hooks.event_line = [](const char* text) { events().push_back(text); };
  // Each object in turn stands due north of the boss, raised or with its position on the floor.
  struct
  {
    float distance;
    bool jumps;
    float height;
  } cases[] = {{35.0f, true, 0.5f}, {30.5f, true, 0.5f}, {29.0f, false, 0.5f},
               {10.0f, false, 0.5f}, {32.0f, true, 0.0f},  {12.0f, false, 0.0f}};
  for (const auto& c : cases)
  {
    // Tenths are kept in the name, so 30.5 m becomes FAR_PROP305 and no two cases share a name.
    const std::string name = "FAR_PROP" + std::to_string(static_cast<int>(c.distance * 10.0f));
    entity* prop = add_prop(name.c_str(), {0.0f, c.height, c.distance}, {0.3f, 0.3f, 0.3f});
    give_damage(prop, 50);
    // The hand-run step is the goal's alone.
    goal->enabled = false;
    frames(1);
    // Clearing both the target and its timer makes this one step search afresh instead of holding
    // on to the previous prop.
    goal->target = 0;
    goal->retarget_timer = 0.0f;
    goal->frame_advance(frame);
    ASSERT_EQ(script_handles::find_as<entity>(goal->target), prop) << c.distance;
    EXPECT_EQ(goal->jumping, c.jumps) << c.distance;
    EXPECT_EQ(goal->has_actions(), c.jumps) << c.distance;
    if (!c.jumps)
      EXPECT_FALSE(goal->has_actions()) << "a nearer object is run to";
    EXPECT_NEAR(goal->stand_point.y, 1.0f, 1e-3f) << "1 m above the floor below the object, " << c.height;
    if (c.jumps)
    {
      const auto line = std::find_if(events().rbegin(), events().rend(), [](const std::string& e) {
        return mentions(e, "zelbore ZELBORE attack blast jump to");
      });
      ASSERT_NE(line, events().rend()) << c.distance;
      float x = -1.0f, y = -1.0f, z = -1.0f;
      const int read = std::sscanf(line->c_str(), "zelbore ZELBORE attack blast jump to <%f, %f, %f>", &x, &y, &z);
      ASSERT_EQ(read, 3) << *line;
      // At 35 m the jump aims for 15, at 30.5 m for 10.5 and at 32 m for 12, which leaves the last
      // 20 m uncovered.
      EXPECT_NEAR(z, c.distance - 20.0f, 0.05f) << "20 m short of the stand point, on the boss's side";
      EXPECT_NEAR(x, 0.0f, 1e-3f);
      EXPECT_NEAR(y, 1.0f, 1e-3f) << "the stand point is 1 m above the ground below the object";
    }
    goal->dump_actions();
    // Without hit points this prop can no longer be chosen, so the next case has only its own.
    prop->damage_ifc()->set_hit_points(0);
  }
  g_ai_service_hooks.event_line = saved_line;
}

TEST_F(zelbore_scenes, without_gauntlets_or_arm_aimers_the_scene_goals_run_their_round_and_harm_nothing)
{
  // The one object that can be shot at serves both goals: the destroyer is given it as its desired
  // threat, while the rampage has to find it.
  entity* crate = add_prop("CRATE", {0.0f, 0.5f, 3.0f}, {0.5f, 0.5f, 0.5f});
  give_damage(crate, 50);
  // Fighters carry neither gauntlets nor arm aimers.
  entity* destroyer = fighter("BARE_DESTROYER", {-2.0f, 0.5f, 0.0f});
  entity* rampage = fighter("BARE_RAMPAGE", {2.0f, 0.5f, 0.0f});
  EXPECT_EQ(read_goals(destroyer, "zelbore_destroyer:\nreload_time 0.5\nreload_time_var 0\nchunkend"), "");
  EXPECT_EQ(read_goals(rampage, "zelbore_rampage:\nchunkend"), "");
  destroyer->ai_ifc()->set_desired_threat(crate);
  std::vector<std::string> hooks;
  const std::string reports = reports_of([&] { hooks = run_goal(240); });
  EXPECT_EQ(reports, "");
  const auto is_gauntlet = [](const std::string& h) { return mentions(h, "zelbore_gauntlet(entity,num)"); };
  // The hooks show that the rampage went through its shooting rounds, so the unharmed crate below
  // is not simply the result of a goal that never ran.
  EXPECT_GE(std::count_if(hooks.begin(), hooks.end(), is_gauntlet), 2) << "the rampage shoots in turn, arms empty";
  EXPECT_EQ(crate->damage_ifc()->get_hit_points().current, 50);
  EXPECT_EQ(shots(), 0);
  const ai_goal* destroying = destroyer->ai_ifc()->get_goal(pstring("ZELBORE_DESTROYER"));
  ASSERT_NE(destroying, nullptr);
  EXPECT_TRUE(destroying->is_in_service());
  // Taking the threat away drops the destroyer out of service within two frames, and its clean-up
  // then has to cope with missing arms without a report.
  destroyer->ai_ifc()->set_desired_threat(nullptr);
  EXPECT_EQ(reports_of([&] { run_goal(2); }), "") << "the destroyer leaves service with no arm to lower";
  EXPECT_FALSE(destroying->is_in_service());
}
