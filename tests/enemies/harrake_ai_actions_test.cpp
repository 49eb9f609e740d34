/*
 * Runs three boss actions by hand, a ramming dive, a feather volley and a shield, and measures
 * what they do to positions, hit points, armour, launches and recorded hooks. A case takes an
 * action for a host goal, fills in its settings, puts it into service, steps it until it finishes
 * or reaches a state, then takes it out of service and releases it. Each step moves the world one
 * frame before the action, and a shared clock counts the steps so that launches can be timed. Two
 * derived fixtures add the launcher and the armour set-up.
 */
#include "enemies/bosses/harrake_ai_actions.h"

#include "ai/ai_goal.h"
#include "entity/damage_interface.h"
#include "entity/physical_interface.h"
#include "items/thrown_item.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float frame = 1.0f / 30.0f;
constexpr unsigned boss_signal_1 = 20;

// A goal that only owns the actions a case runs.
class host_goal : public ai_goal
{
public:
  using ai_goal::ai_goal;
  ai_goal* make_copy(ai_interface*) const override { return nullptr; }
  // The host is not meant to win a vote: the cases step its actions themselves.
  float calculate_priority(float) override { return 0.0f; }
};

// A feather launcher that notes each launch: the hand it was drawn to, when, and the target
// handed over.
class noting_feathers : public thrown_item
{
public:
  struct launch
  {
    std::string limb;
    int frame;
    entity* target;
  };

  noting_feathers() : thrown_item(entity_id("FEATHERS"), 0u) { name = stringx("HARRAKE_FEATHER_MISSILE"); }
  // Records the launch in place of throwing anything. It ignores its arguments and reads the hand
  // and the target from the launcher's own fields, so these must be set before the call.
  void spawn_grenade(vector3d, float, bool, const vector3d&) override
  {
    launches.push_back({drawn_limb.c_str(), *clock, target_ent});
  }

  std::vector<launch> launches;
  // Borrowed from the fixture and read at each launch, so it must be set before the first one.
  const int* clock = nullptr;
};

// The boss hovering at one end of the room facing +z with its attack animations, the hero
// 8 m ahead at the other end as its threat.
class harrake_actions : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    boss = fighter("HARRAKE", {0.0f, 1.5f, -4.0f});
    animate(disc, boss,
            {{"IDLE", 1.0f},
             {"BEGIN_AIR_RAM", 0.2f},
             {"AIR_RAM", 1.0f},
             {"END_AIR_RAM", 0.2f},
             {"FEATHER_FIRE_F", 1.0f, {}, {}, {0.3f}},
             {"START_SHIELD", 0.2f},
             {"SHIELD_LOOP", 1.0f},
             {"END_SHIELD", 0.2f},
             {"PARTIAL_WOUNDED", 0.3f}});
    // Built on the boss's AI interface, so the boss must exist first.
    host = std::make_unique<host_goal>(boss->ai_ifc());
    the_hero = hero({0.0f, 1.5f, 4.0f});
    // Enough hit points to outlast the dives, which take 20 each.
    give_damage(the_hero, 1000);
    world->set_hero(0, the_hero);
    boss->ai_ifc()->set_current_threat(the_hero);
  }

  template <class A>
  A* take()
  {
    // The action stays in use until done() hands it back, so each take needs its done.
    return A::acquire(host.get());
  }
  bool step(ai_action& a)
  {
    // The world moves first, then the clock, then the action. A launch made in this step therefore
    // carries the new count. A case that steps two actions in turn moves the world once for each
    // of them.
    frames(1);
    ++clock;
    return a.frame_advance(frame);
  }
  // Frames until the action finishes; -1 when it has not within the limit.
  int finish(ai_action& a, int limit = 900)
  {
    // Counts from 1, so a result above 0 means the action finished. The default limit of 900
    // frames is 30 seconds.
    for (int i = 1; i <= limit; ++i)
      if (step(a))
        return i;
    return -1;
  }
  void done(ai_action& a)
  {
    // Leaving service comes before the release, because a released action may be handed out again.
    // Read its fields before calling this.
    a.going_out_of_service();
    a.release();
  }
  harrake_air_ram_ai_action* ram_at(entity* target, const vector3d& point, float speed = 25.0f)
  {
    auto* a = take<harrake_air_ram_ai_action>();
    // With an entity the dive homes on it; with null it heads for the fixed point. The settings go
    // in before the action enters service.
    a->target_entity = target;
    a->target_point = point;
    a->speed = speed;
    a->turn_rate = 0.7853982f;
    a->going_into_service();
    return a;
  }
  static int points(const entity* e) { return e->damage_ifc()->get_hit_points().current; }
  std::vector<std::string> hooks() const
  {
    std::vector<std::string> names;
    for (const hook_call& c : recorded())
      names.push_back(c.signature);
    return names;
  }

  entity* boss = nullptr;
  entity* the_hero = nullptr;
  std::unique_ptr<host_goal> host;
  int clock = 0;
};
} // namespace

TEST_F(harrake_actions, the_dive_time_counts_the_distance_and_homing)
{
  place(boss, {0.0f, 1.5f, 0.0f});
  place(the_hero, {0.0f, 1.5f, 50.0f});
  auto* homing = ram_at(the_hero, {0.0f, 0.0f, 0.0f});
  homing->calculate_ram_target(0.0f, frame);
  // 50 units at 25 a second take 2 s, and homing adds 1.5 s, so 3.5 s. The point passed in lies
  // close to the boss, which shows that the time is taken from the entity.
  EXPECT_NEAR(homing->time_left, 50.0f / 25.0f + 1.5f, 1e-4f);
  EXPECT_NEAR(homing->dive_dir.z, 1.0f, 1e-5f);
  done(*homing);

  auto* fixed = ram_at(nullptr, {0.0f, 1.5f, 20.0f});
  fixed->calculate_ram_target(0.0f, frame);
  // No allowance for a fixed point: 20 / 25 = 0.8 s.
  EXPECT_NEAR(fixed->time_left, 20.0f / 25.0f, 1e-4f);
  done(*fixed);
}

TEST_F(harrake_actions, the_dive_is_aimed_only_when_the_wind_up_animation_plays)
{
  entity* bare = fighter("BARE", {2.0f, 1.5f, -4.0f});
  animate(disc, bare, {{"IDLE", 1.0f}});
  host_goal bare_host(bare->ai_ifc());
  const struct
  {
    entity* diver;
    ai_goal* owner;
    bool aimed;
  } rows[] = {{boss, host.get(), true}, {bare, &bare_host, false}};
  for (const auto& r : rows)
  {
    auto* a = harrake_air_ram_ai_action::acquire(r.owner);
    a->target_entity = the_hero;
    a->speed = 25.0f;
    // This time and the sideways direction below are markers. The boss replaces them once its
    // wind-up plays: 8 units at 25 a second plus 1.5 make 1.82 s. The fighter without the
    // animation still has 7 and the old direction after two steps.
    a->time_left = 7.0f;
    a->dive_dir = {1.0f, 0.0f, 0.0f};
    a->going_into_service();
    step(*a);
    step(*a);
    const vector3d to = the_hero->get_abs_position() - r.diver->get_abs_position();
    EXPECT_NEAR(a->time_left, r.aimed ? to.length() / 25.0f + 1.5f : 7.0f, 1e-4f) << r.diver->get_name().c_str();
    EXPECT_NEAR(a->dive_dir.x, r.aimed ? normalized(to).x : 1.0f, 1e-4f) << r.diver->get_name().c_str();
    done(*a);
  }
}

TEST_F(harrake_actions, a_dive_strikes_each_entity_once_and_ends_at_its_target)
{
  // Stands 0.3 to the side of the line from the boss to the hero, halfway along it, so the dive
  // meets it before its target.
  entity* bystander = fighter("BYSTANDER", {0.3f, 1.5f, 0.0f}, 10, hero_team);
  auto* a = ram_at(the_hero, {0.0f, 0.0f, 0.0f});
  const int hero_before = points(the_hero);
  const int bystander_before = points(bystander);
  EXPECT_GT(finish(*a), 0);
  EXPECT_EQ(points(bystander), bystander_before - 20) << "met on the way, struck once";
  EXPECT_EQ(points(the_hero), hero_before - 20) << "the target ends the dive when struck";
  // The list of those struck holds the bystander and the hero once each, which is what keeps a
  // passing dive from hitting the same entity in every frame.
  EXPECT_EQ(a->hit_list.size(), 2u);
  EXPECT_LT(boss->get_abs_position().z, 4.0f) << "no flying on past the target";
  EXPECT_GT(boss->get_abs_position().z, 0.0f);
  done(*a);
  EXPECT_EQ(hooks(), (std::vector<std::string>{"harrake_begin_dive_bomb(entity)", "harrake_end_dive_bomb(entity)"}));
  EXPECT_TRUE(boss->anim_finished(3));
}

TEST_F(harrake_actions, a_wall_ends_the_dive_at_the_boss_cost_unless_it_is_invulnerable)
{
  struct wall_case
  {
    bool invulnerable;
    int cost;
    // Each row has its own lane, 5 units apart, so the wall of the first row cannot stand in the
    // way of the second dive.
    float x;
  } cases[] = {{false, 20, -2.5f}, {true, 0, 2.5f}};
  for (const wall_case& c : cases)
  {
    place(boss, {c.x, 1.5f, -4.0f});
    add_prop(c.invulnerable ? "WALL_B" : "WALL_A", {c.x, 1.5f, 0.0f}, {1.0f, 1.0f, 0.1f});
    boss->set_ext_flag(EXFLAG_INVULNERABLE, c.invulnerable);
    // Refilled for each row, so the cost is counted from 100.
    boss->damage_ifc()->set_hit_points(100);
    auto* a = ram_at(nullptr, {c.x, 1.5f, 3.0f});
    EXPECT_GT(finish(*a), 0);
    EXPECT_EQ(points(boss), 100 - c.cost) << c.invulnerable;
    if (c.invulnerable)
      EXPECT_GT(boss->get_abs_position().z, 0.0f) << "flew through";
    else
      EXPECT_LT(boss->get_abs_position().z, 0.0f) << "stopped short of the wall";
    done(*a);
  }
}

TEST_F(harrake_actions, a_dive_to_a_fixed_point_ends_on_time_without_overshooting)
{
  // Moved well off the line of flight, so the dive meets nobody and the list of those struck stays
  // empty.
  place(the_hero, {4.0f, 0.0f, 4.0f});
  auto* a = ram_at(nullptr, {0.0f, 1.5f, 3.0f}, 10.0f);
  EXPECT_GT(finish(*a), 0);
  // The 7 units from -4 to 3 take 0.7 s at 10 a second. One frame covers a third of a unit, so the
  // tolerance of 0.4 allows little more than one frame's travel.
  EXPECT_NEAR(boss->get_abs_position().z, 3.0f, 0.4f);
  EXPECT_TRUE(a->hit_list.empty());
  done(*a);
}

namespace
{
class harrake_feathers : public harrake_actions
{
protected:
  void SetUp() override
  {
    harrake_actions::SetUp();
    launcher = new noting_feathers();
    // The clock is connected before the boss gets the launcher, as a launch reads through this
    // pointer without a check.
    launcher->clock = &clock;
    boss->add_item(launcher);
  }
  harrake_feather_ai_action* volley(int count, bool front = true)
  {
    auto* a = take<harrake_feather_ai_action>();
    a->target_entity = the_hero;
    a->target_point = the_hero->get_abs_position();
    a->accuracy = 3.0f;
    a->count = count;
    a->front = front;
    // A leftover state, as a recycled action may carry one. Entry must reset it to 0, which the
    // volley case checks.
    a->state = 5;
    a->going_into_service();
    return a;
  }
  void run_to_release(ai_action& a)
  {
    // The animation's release moment comes 0.3 s in.
    for (int i = 0; i < 9; ++i)
      step(a);
    // Raised by hand after nine steps, which are 0.3 s. The cases look for launches right after
    // this, so raising the signal must not throw by itself; the throwing belongs to the next
    // steps.
    boss->raise_signal(5);
  }

  noting_feathers* launcher = nullptr;
};
} // namespace

TEST_F(harrake_feathers, feathers_leave_right_then_left_hand_at_intervals)
{
  struct count_case
  {
    int count;
    std::vector<std::string> limbs;
  } cases[] = {
      {6, {"BIP01 R FINGER21", "BIP01 L FINGER21", "BIP01 R FINGER21", "BIP01 L FINGER21", "BIP01 R FINGER21",
           "BIP01 L FINGER21"}},
      {5, {"BIP01 R FINGER21", "BIP01 L FINGER21", "BIP01 R FINGER21", "BIP01 L FINGER21", "BIP01 R FINGER21"}},
  };
  for (const count_case& c : cases)
  {
    // The launcher is shared by both rows, so the first volley's launches must go before the
    // second is counted.
    launcher->launches.clear();
    auto* a = volley(c.count);
    EXPECT_EQ(a->state, 0) << "entry starts a recycled volley over";
    run_to_release(*a);
    EXPECT_TRUE(launcher->launches.empty()) << "nothing before the release moment";
    EXPECT_GT(finish(*a), 0);
    std::vector<std::string> limbs;
    for (const auto& l : launcher->launches)
      limbs.push_back(l.limb);
    EXPECT_EQ(limbs, c.limbs) << c.count;
    // Fatal, because the lines below index the first three launches.
    ASSERT_EQ(launcher->launches.size(), static_cast<size_t>(c.count));
    EXPECT_EQ(launcher->launches[0].frame, launcher->launches[1].frame) << "both hands in one step";
    const int gap = launcher->launches[2].frame - launcher->launches[0].frame;
    // Launches 0 and 1 are the first pair, so 2 opens the next one. 0.15 s at 30 frames a second
    // is 4.5 frames, which falls on 4 or 5. With an odd count the last pair has a right hand
    // alone.
    EXPECT_TRUE(gap == 4 || gap == 5) << "0.15 s apart, got " << gap;
    EXPECT_EQ(launcher->launches[0].target, the_hero);
    done(*a);
  }
}

TEST_F(harrake_feathers, a_volley_without_its_animation_throws_nothing)
{
  // The boss has no backward firing animation.
  auto* missing = volley(6, false);
  // The action must still come to an end, or the boss would wait for a release moment that cannot
  // come.
  EXPECT_GT(finish(*missing), 0);
  EXPECT_TRUE(launcher->launches.empty());
  done(*missing);
}

namespace
{
class harrake_shield : public harrake_actions
{
protected:
  void SetUp() override
  {
    harrake_actions::SetUp();
    // The shield's case reads the immovable flag from this physical interface.
    give_physics(boss, true, false);
    damage_interface* d = boss->damage_ifc();
    d->set_max_armor_points(100);
    // Starts well below the floor of 55, so the jump on entry can be seen.
    d->set_armor_points(10);
  }
  harrake_shield_ai_action* shield(float duration)
  {
    auto* a = take<harrake_shield_ai_action>();
    a->duration = duration;
    a->going_into_service();
    return a;
  }
  int armour() const { return boss->damage_ifc()->get_armor_points().current; }
  // Frames until the action reaches the state.
  int run_to_state(harrake_shield_ai_action& a, int state)
  {
    for (int i = 1; i <= 900; ++i)
    {
      step(a);
      // At or past the state, so one that is passed over within a single step still ends the wait.
      if (a.state >= state)
        return i;
    }
    return -1;
  }
};
} // namespace

TEST_F(harrake_shield, armour_jumps_to_its_floor_then_recharges_over_the_duration)
{
  auto* a = shield(6.0f);
  // Checked before any step: the jump from 10 to 55 happens on entry.
  EXPECT_EQ(armour(), 55);
  EXPECT_TRUE(boss->physical_ifc()->get_flags() & physical_interface::IMMOVABLE);
  run_to_state(*a, 1);
  for (int i = 0; i < 30; ++i)
  {
    // Cleared before each step, so finding it raised afterwards proves that this very step raised
    // it.
    boss->clear_signal_raised(boss_signal_1);
    step(*a);
    EXPECT_TRUE(boss->signal_raised(boss_signal_1)) << "every shielding frame";
  }
  // One second takes 55 to 70. The rate of 15 matches the 90 points missing before the jump, 100 -
  // 10, spread over 6 s. Counted from 55, the armour is therefore full after 3 s and the shield
  // stays up for the rest.
  EXPECT_NEAR(armour(), 70, 1) << "15 a second";
  const int shielding = run_to_state(*a, 2);
  // 6 s are 180 frames, of which 30 have gone by.
  EXPECT_NEAR(shielding, 150, 2) << "the rest of the 6 s";
  EXPECT_EQ(armour(), 100);
  EXPECT_GT(finish(*a), 0);
  done(*a);
  EXPECT_FALSE(boss->physical_ifc()->get_flags() & physical_interface::IMMOVABLE) << "restored";
  EXPECT_EQ(hooks(), (std::vector<std::string>{"harrake_begin_shield(entity)", "harrake_end_shield(entity)"}));
}

TEST_F(harrake_shield, losing_a_fifth_of_the_hit_points_lowers_it_early)
{
  auto* a = shield(6.0f);
  // As the landed boss has it: every hit takes hit points.
  boss->damage_ifc()->set_ifc_num(pstring("ALLOW_ARMOR"), 0.0f);
  run_to_state(*a, 1);
  hit(boss, the_hero, 20, DAMAGE_PLAIN, {0.0f, 0.0f, 1.0f});
  step(*a);
  EXPECT_EQ(a->state, 1) << "a fifth exactly is not more";
  // The losses add up over the hits: 20 points keep the shield up, the 21st lowers it and sets the
  // remaining duration to zero.
  hit(boss, the_hero, 1, DAMAGE_PLAIN, {0.0f, 0.0f, 1.0f});
  step(*a);
  EXPECT_EQ(a->state, 2);
  EXPECT_EQ(a->duration, 0.0f);
  done(*a);
}

TEST_F(harrake_shield, a_shield_without_time_ends_at_once)
{
  for (float duration : {0.0f, -1.0f})
  {
    // The first row leaves the armour at the floor, so it is put back below it.
    boss->damage_ifc()->set_armor_points(10);
    auto* a = shield(duration);
    // A plain division of the missing armour by the duration would give an infinite rate for 0 and
    // a negative one for -1. The rate must be 0 in both rows, so the armour stays at 55.
    EXPECT_EQ(a->regen_rate, 0.0f);
    run_to_state(*a, 1);
    step(*a);
    EXPECT_EQ(a->state, 2) << duration;
    EXPECT_EQ(armour(), 55) << "the floor only";
    done(*a);
  }
}

TEST_F(harrake_feathers, a_target_that_leaves_the_world_mid_attack_is_let_go)
{
  auto* ram = ram_at(the_hero, the_hero->get_abs_position());
  auto* feathers = volley(6);
  step(*ram);
  step(*feathers);
  // Taken while the hero still exists, as the pointer must not be used once it is destroyed.
  const vector3d last_seen = the_hero->get_abs_position();
  // The threat and the world's hero slot are emptied before the hero is destroyed, so neither is
  // left pointing at it.
  boss->ai_ifc()->set_current_threat(nullptr);
  world->set_hero(0, nullptr);
  world->destroy_entity(the_hero);
  the_hero = nullptr;
  // The actions' target fields notice the destruction by themselves: nothing here resets them, yet
  // both now read as null.
  EXPECT_EQ(static_cast<entity*>(ram->target_entity), nullptr);
  EXPECT_EQ(static_cast<entity*>(feathers->target_entity), nullptr);
  EXPECT_GT(finish(*ram), 0) << "the dive goes on to the last point";
  EXPECT_NEAR(ram->target_point.z, last_seen.z, 1e-4f);
  EXPECT_GT(finish(*feathers), 0);
  EXPECT_FALSE(launcher->launches.empty()) << "thrown at the last point";
  // The volley goes on without an entity to follow, and the launcher is handed null in place of
  // the old target.
  EXPECT_EQ(launcher->launches.back().target, nullptr);
  done(*ram);
  done(*feathers);
}
