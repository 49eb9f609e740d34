/*
 * Runs the police vehicle's weapon actions and goals one frame at a time in a small hall and
 * checks what they fire, where they send the vehicle and how high they vote. Two recording weapons
 * sit on the vehicle, so a test reads shots and rockets from their lists instead of watching the
 * world. The weapon_actions cases tick single actions on a holder goal, while the police_fight
 * cases drive whole goals. Both share one vehicle, one hero and one threat setting. Positions,
 * arrival flags, hit points and random draws are set by hand before the frame that should react to
 * them.
 */
#include "enemies/machines/nypd_ai_goals.h"
#include "enemies/machines/nypd_weapon_ai_actions.h"

#include "ai/ai_locomotion.h"
#include "core/script_handle.h"
#include "entity/physical_interface.h"
#include "items/gun.h"
#include "items/guidance_system.h"
#include "items/thrown_item.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float frame = 1.0f / 30.0f;

// A machine gun that notes the barrel bone of each shot.
class noting_gun : public gun
{
public:
  // The actions look their weapon up by this name: renaming the gun makes the fire action report
  // it as not added.
  noting_gun() : gun(entity_id("NYPD_GUN"), ITEM, 0u) { name = stringx("NYPDCHOPPER_MACHINEGUN"); }
  // Replaces the base effect without calling it, so a shot leaves only a record. The limb is
  // copied into a string at once because the next shot draws from another barrel.
  void apply_effects(entity*) override { barrels.push_back(drawn_limb.c_str()); }
  std::vector<std::string> barrels;
};

// A rocket launcher that notes what each launch was handed and the rocket it made.
class noting_launcher : public thrown_item
{
public:
  struct shot
  {
    entity* target;
    vector3d point;
    // A handle, not a pointer, because world frames run between the launch and the check and the
    // rocket may be gone by then.
    uint32_t rocket;
  };
  noting_launcher() : thrown_item(entity_id("NYPD_LAUNCHER"), 0u)
  {
    name = stringx("NYPDCHOPPER_ROCKET");
    set_handheld_flag(thrown_item::ROCKET | thrown_item::GUIDED, true);
  }
  void apply_effects(entity* user) override
  {
    // Both aims are copied before the base launch runs, so the record holds what the action handed
    // over even if the launch changes them. The rocket can only be noted afterwards, once it
    // exists.
    entity* target = target_ent;
    const vector3d point = target_hit;
    thrown_item::apply_effects(user);
    shots.push_back({target, point, script_handles::of(last_grenade_spawned)});
  }
  // Gives null when the handle no longer finds a grenade, when it has no guidance, or when the
  // guidance is of another type. The type is checked before the static_cast, which checks nothing
  // itself.
  static rocket_guidance_sys* guidance(const shot& s)
  {
    auto* g = script_handles::find_as<grenade>(s.rocket);
    guidance_system* sys = g ? g->physical_ifc()->get_guidance_sys() : nullptr;
    return sys && sys->get_type() == guidance_system::GUIDANCE_ROCKET ? static_cast<rocket_guidance_sys*>(sys)
                                                                       : nullptr;
  }
  std::vector<shot> shots;
};

// A goal that shows how many actions of a class it runs.
template <class G>
class open_goal : public G
{
public:
  using G::G;
  // Counts by dynamic_cast, so an action of a class derived from A counts too. The list is reached
  // through this-> because G is a template parameter and its members are not looked up by plain
  // name.
  template <class A>
  int running() const
  {
    int n = 0;
    for (ai_action* a : this->actions)
      n += dynamic_cast<A*>(a) != nullptr;
    return n;
  }
};

// A police vehicle hovering in a wide hall (a wall stands across x = 40 to 42) with its two brain weapons, and the hero on the
// floor as its threat. The vehicle's brain is not run by the world: each case drives the
// goal it tests frame by frame.
class police_fight : public fight_fixture
{
protected:
  void SetUp() override
  {
    // The wall rises to 30, above both the vehicle at 10 and a threat at 1, so it blocks the line
    // between them. Cases that stay near x = 0 have a clear line.
    const solid_block wall{{40.0f, -1.0f, -10.0f}, {42.0f, 30.0f, 10.0f}};
    load(hall_terrain({-100.0f, 0.0f, -100.0f}, {100.0f, 60.0f, 100.0f}, {wall}));
    the_hero = hero({0.0f, 0.0f, 0.0f});
    give_damage(the_hero, 1000000);
    me = fighter("CHOPPER", {0.0f, 10.0f, -20.0f});
    // With the brain left active, the world frames inside drive() could run the goals a second
    // time and spoil the frame counts.
    me->ai_ifc()->set_flag(ai_interface::flag_active, false);
    the_hero->ai_ifc()->set_flag(ai_interface::flag_active, false);
    machine_gun = new noting_gun;
    me->add_item(machine_gun);
    launcher = new noting_launcher;
    me->add_item(launcher);
    // The threat is set directly rather than found by the vehicle. Cases that need none set it to
    // null themselves.
    me->ai_ifc()->set_current_threat(the_hero);
  }
  template <class G>
  open_goal<G>* add_goal()
  {
    // The downcast holds because the object was created as an open_goal<G> in the same statement.
    return static_cast<open_goal<G>*>(me->ai_ifc()->add_goal(std::make_unique<open_goal<G>>(me->ai_ifc())));
  }
  // The goal's frames; the world's frames move rockets on.
  void drive(ai_goal* g, int n, float dt = frame)
  {
    for (int i = 0; i < n; ++i)
    {
      g->frame_advance(dt);
      frames(1, dt);
    }
  }
  const ai_locomotion& loco() const { return *me->ai_ifc()->get_locomotion(); }
  // Changes the height only. A height of 1 counts as standing over ground for the strafe and hover
  // goals, 5 does not.
  void lift_hero(float y) { place(the_hero, {the_hero->get_abs_position().x, y, the_hero->get_abs_position().z}); }

  entity* the_hero = nullptr;
  entity* me = nullptr;
  noting_gun* machine_gun = nullptr;
  noting_launcher* launcher = nullptr;
};

// An action run on a test goal of the vehicle, frame by frame, until it finishes.
class weapon_actions : public police_fight
{
protected:
  // All actions of a case share one holder, made on first use. The action returned is not running
  // yet: the test sets its duration or rocket count first and then passes it to add_action.
  template <class A>
  A* take()
  {
    if (!holder)
      holder = add_goal<nypd_rocket_test_ai_goal>();
    return A::acquire(holder);
  }
  // Frames until the action list empties, at most limit; -1 when it does not.
  int run_out(float dt, int limit)
  {
    for (int i = 1; i <= limit; ++i)
    {
      // The qualified call skips the rocket test goal's own frame step, which would start gun and
      // rocket actions of its own whenever there is a threat. Only the actions under test tick.
      static_cast<ai_goal*>(holder)->ai_goal::frame_advance(dt);
      frames(1, dt);
      if (!holder->has_actions())
        return i;
    }
    return -1;
  }
  open_goal<nypd_rocket_test_ai_goal>* holder = nullptr;
};
} // namespace

TEST_F(weapon_actions, the_machine_gun_alternates_its_barrels_at_most_once_a_frame_and_stops_at_its_duration)
{
  auto* a = take<nypd_macgun_fire_ai_action>();
  a->duration = 3.0f;
  holder->add_action(a);
  std::vector<int> shot_frames;
  int frames_run = 0;
  while (frames_run < 200)
  {
    const std::size_t before = machine_gun->barrels.size();
    // With a limit of 1 the result is 1 if the list emptied in this frame and -1 if not, so each
    // frame's shots can be counted apart.
    const bool over = run_out(frame, 1) == 1;
    ++frames_run;
    ASSERT_LE(machine_gun->barrels.size(), before + 1) << "one shot a frame at most";
    if (machine_gun->barrels.size() > before)
      shot_frames.push_back(frames_run);
    if (over)
      break;
  }
  ASSERT_FALSE(shot_frames.empty());
  EXPECT_EQ(shot_frames[0], 1) << "the first shot leaves in the first frame";
  for (std::size_t i = 1; i < shot_frames.size(); ++i)
    EXPECT_GE(shot_frames[i] - shot_frames[i - 1], 3) << "never two shots within 0.1 s";
  // 3 s at 30 frames a second is 90 frames. One more is allowed because the summed frame times may
  // round to just under 3.
  EXPECT_GE(frames_run, 90) << "finished in the first frame with 3 s elapsed";
  EXPECT_LE(frames_run, 91);
  for (std::size_t i = 0; i < machine_gun->barrels.size(); ++i)
    EXPECT_EQ(machine_gun->barrels[i], i % 2 ? "BARRELBASEL" : "BARRELBASER") << i;

  // Long frames still fire one shot each.
  machine_gun->barrels.clear();
  auto* endless = take<nypd_macgun_fire_ai_action>();
  endless->duration = -1.0f;
  holder->add_action(endless);
  // Six frames of 0.5 s also make 3 s, but each spans five 0.1 s gaps. Six shots in all show that
  // missed shots are not made up for.
  EXPECT_EQ(run_out(0.5f, 6), -1) << "a negative duration fires until stopped";
  EXPECT_EQ(machine_gun->barrels.size(), 6u);
}

TEST_F(weapon_actions, a_missing_brain_weapon_is_reported_with_the_vehicle_and_nothing_fires)
{
  // Renaming hides both weapons from the lookup by name while they stay on the vehicle, so their
  // lists can still prove that nothing fired.
  machine_gun->name = stringx("SPARE_GUN");
  launcher->name = stringx("SPARE_LAUNCHER");
  auto* gun_action = take<nypd_macgun_fire_ai_action>();
  gun_action->duration = 0.5f;
  auto* pg = take<nypd_pg_rocket_salvo_ai_action>();
  auto* df = take<nypd_df_rocket_salvo_ai_action>();
  df->targeted = false;
  // The reports come while the actions are being added, in that order, before any frame has run.
  const std::string said = reports_of([&] {
    holder->add_action(gun_action);
    holder->add_action(pg);
    holder->add_action(df);
  });
  EXPECT_EQ(said, "NYPDCHOPPER_MACHINEGUN item was not added as a brain weapon to CHOPPER\n"
                  "NYPDCHOPPER_ROCKET item was not added as a brain weapon to CHOPPER\n"
                  "NYPDCHOPPER_ROCKET item was not added as a brain weapon to CHOPPER\n");
  // The first frame separates the two behaviours: the salvos are gone after it, while the gun
  // action stays for its 0.5 s, about 15 frames, and then ends within the 30 allowed.
  EXPECT_EQ(run_out(frame, 1), -1) << "the gun still runs its time";
  EXPECT_EQ(holder->running<nypd_pg_rocket_salvo_ai_action>() + holder->running<nypd_df_rocket_salvo_ai_action>(), 0)
      << "salvos without a launcher end at once rather than hold their goal";
  EXPECT_GT(run_out(frame, 30), 0);
  EXPECT_TRUE(machine_gun->barrels.empty());
  EXPECT_TRUE(launcher->shots.empty());
}

TEST_F(weapon_actions, point_guided_rockets_leave_apart_and_home_on_where_the_threat_stood)
{
  auto* a = take<nypd_pg_rocket_salvo_ai_action>();
  a->rocket_count = 4;
  holder->add_action(a);
  EXPECT_EQ(launcher->get_count(), -1) << "unlimited rockets";
  run_out(frame, 1);
  // Moved after the first launch and before the second, so the first rocket must keep x = 0 and
  // the second must take x = 3.
  place(the_hero, {3.0f, 0.0f, 2.0f});
  // The added 1 is the frame already run above. 0.25 s is 7.5 frames, so each gap takes 8 whole
  // frames and the fourth rocket leaves in frame 1 + 3 * 8 = 25, which also ends the salvo.
  const int frames_run = 1 + run_out(frame, 100);
  EXPECT_EQ(frames_run, 25) << "four rockets 0.25 s apart: at frames 1, 9, 17 and 25";
  ASSERT_EQ(launcher->shots.size(), 4u);
  EXPECT_NEAR(launcher->shots[0].point.x, 0.0f, 1e-4f);
  EXPECT_NEAR(launcher->shots[1].point.x, 3.0f, 1e-4f) << "each rocket takes the threat's position at its launch";
  for (const noting_launcher::shot& s : launcher->shots)
  {
    EXPECT_EQ(s.target, nullptr);
    rocket_guidance_sys* g = noting_launcher::guidance(s);
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(g->accuracy, 0.99f);
    // Only the two homing bits are compared, so other bits in the field do not matter here.
    EXPECT_EQ(g->homing & (guidance_system::HOME_ON_POINT | guidance_system::HOME_ON_ENTITY),
              guidance_system::HOME_ON_POINT);
  }

  // A count of 0 still fires one; a threat gone ends the salvo.
  launcher->shots.clear();
  auto* zero = take<nypd_pg_rocket_salvo_ai_action>();
  zero->rocket_count = 0;
  holder->add_action(zero);
  EXPECT_EQ(run_out(frame, 10), 1);
  EXPECT_EQ(launcher->shots.size(), 1u);
  auto* cut = take<nypd_pg_rocket_salvo_ai_action>();
  cut->rocket_count = 4;
  holder->add_action(cut);
  run_out(frame, 1);
  me->ai_ifc()->set_current_threat(nullptr);
  EXPECT_EQ(run_out(frame, 10), 1);
  // One rocket from the zero-count salvo and one from the cut salvo. The second of these four is
  // never launched, because the next frame finds no threat.
  EXPECT_EQ(launcher->shots.size(), 2u);
}

TEST_F(weapon_actions, direct_fire_rockets_home_on_the_threat_or_fly_straight_ahead_without_one)
{
  auto* homing = take<nypd_df_rocket_salvo_ai_action>();
  homing->rocket_count = 2;
  homing->targeted = true;
  holder->add_action(homing);
  EXPECT_GT(run_out(frame, 30), 0);
  ASSERT_EQ(launcher->shots.size(), 2u);
  const vector3d from = me->get_abs_position();
  const vector3d toward = normalized(the_hero->get_abs_position() - from);
  for (const noting_launcher::shot& s : launcher->shots)
  {
    EXPECT_EQ(s.target, the_hero);
    // The aim point lies 4000 units from the vehicle through the threat. From (0, 10, -20) toward
    // (0, 0, 0) that is about (0, -1779, 3558). The tolerance leaves room for float rounding at
    // that size.
    EXPECT_NEAR((s.point - (from + toward * 4000.0f)).length(), 0.0f, 1e-2f);
    rocket_guidance_sys* g = noting_launcher::guidance(s);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->homing & (guidance_system::HOME_ON_POINT | guidance_system::HOME_ON_ENTITY),
              guidance_system::HOME_ON_ENTITY);
  }

  launcher->shots.clear();
  me->ai_ifc()->set_current_threat(nullptr);
  auto* straight = take<nypd_df_rocket_salvo_ai_action>();
  straight->rocket_count = 3;
  straight->targeted = false;
  holder->add_action(straight);
  EXPECT_GT(run_out(frame, 30), 0);
  ASSERT_EQ(launcher->shots.size(), 3u) << "no threat needed when not targeted";
  // Without a target the point lies 4000 units along the vehicle's own facing, and neither homing
  // bit may be set.
  const vector3d ahead = from + me->get_abs_po().get_z_facing() * 4000.0f;
  for (const noting_launcher::shot& s : launcher->shots)
  {
    EXPECT_EQ(s.target, nullptr);
    EXPECT_NEAR((s.point - ahead).length(), 0.0f, 1e-2f);
    rocket_guidance_sys* g = noting_launcher::guidance(s);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->homing & (guidance_system::HOME_ON_POINT | guidance_system::HOME_ON_ENTITY), 0u);
  }
}

TEST_F(police_fight, the_goal_blocks_make_the_police_goals)
{
  entity* other = fighter("OTHER_CHOPPER", {10.0f, 10.0f, 0.0f});
  // The unknown word is reported with its goal and entity, and reading goes on: the block after it
  // still makes its goal, and the values before it are kept.
  EXPECT_EQ(read_goals(other, "nypd_strafe:\nchunkend\nnypd_hover_fire:\npriority_mod 2\nchunkend\n"
                              "nypd_hunterkiller:\nnum_rockets 2\nrocket_delay 3\nrocket_delay_var 0.5\nbogus\n"
                              "chunkend\nnypd_rocket_test:\nchunkend"),
            "Unknown chunk 'bogus' in goal 'nypd_hunterkiller' for entity OTHER_CHOPPER\n");
  ai_interface* ai = other->ai_ifc();
  EXPECT_NE(dynamic_cast<nypd_strafe_ai_goal*>(ai->get_goal(pstring("NYPD_STRAFE"))), nullptr);
  auto* hover = dynamic_cast<nypd_hover_fire_ai_goal*>(ai->get_goal(pstring("NYPD_HOVER_FIRE")));
  ASSERT_NE(hover, nullptr);
  EXPECT_FLOAT_EQ(hover->priority_mod, 2.0f);
  auto* hunter = dynamic_cast<nypd_hunterkiller_ai_goal*>(ai->get_goal(pstring("NYPD_HUNTERKILLER")));
  ASSERT_NE(hunter, nullptr);
  EXPECT_EQ(hunter->rocket_count, 2);
  EXPECT_FLOAT_EQ(hunter->rocket_delay, 3.0f);
  EXPECT_FLOAT_EQ(hunter->rocket_delay_var, 0.5f);
  EXPECT_NE(dynamic_cast<nypd_rocket_test_ai_goal*>(ai->get_goal(pstring("nypd_rocket_test"))), nullptr);
}

TEST_F(police_fight, strafe_and_hover_vote_only_for_a_living_threat_with_ground_below)
{
  auto* strafe = add_goal<nypd_strafe_ai_goal>();
  auto* hover = add_goal<nypd_hover_fire_ai_goal>();
  auto* hunter = add_goal<nypd_hunterkiller_ai_goal>();
  struct row
  {
    float hero_y;
    bool alive;
    int strafe_state;
    float strafe, hover, hunter;
  };
  // With a living threat near the ground the order is strafe 0.75, hover 0.7, hunter 0.65, so a
  // strafing run wins. With the threat at 5 only the hunter votes, unless a dive is under way. A
  // dive votes 1.0 even for a dead threat, because only the goal's next frame ends the run.
  const row rows[] = {
      {1.0f, true, nypd_strafe_ai_goal::waiting, 0.75f, 0.7f, 0.65f},
      {5.0f, true, nypd_strafe_ai_goal::waiting, 0.0f, 0.0f, 0.65f},
      {5.0f, true, nypd_strafe_ai_goal::diving, 1.0f, 0.0f, 0.65f},
      {1.0f, false, nypd_strafe_ai_goal::climbing, 0.0f, 0.0f, 0.0f},
      {1.0f, false, nypd_strafe_ai_goal::diving, 1.0f, 0.0f, 0.0f},
  };
  for (const row& r : rows)
  {
    lift_hero(r.hero_y);
    // Set on every row, since the dead rows would otherwise carry over to later ones.
    the_hero->damage_ifc()->set_hit_points(r.alive ? 1000 : 0);
    ASSERT_EQ(the_hero->is_alive(), r.alive);
    strafe->state = r.strafe_state;
    EXPECT_FLOAT_EQ(strafe->calculate_priority(frame), r.strafe) << r.hero_y << " " << r.strafe_state;
    EXPECT_FLOAT_EQ(hover->calculate_priority(frame), r.hover) << r.hero_y;
    EXPECT_FLOAT_EQ(hunter->calculate_priority(frame), r.hunter) << r.alive;
  }
}

TEST_F(police_fight, a_strafing_run_climbs_away_then_dives_past_the_threat_firing)
{
  lift_hero(1.0f);
  auto* strafe = add_goal<nypd_strafe_ai_goal>();
  strafe->going_into_service();
  // Fixes the yaw draw. This value puts the climb point straight out along +z: the threat at (0,
  // 1, 0) gives (0, 1 + 15, 60).
  enemy_random::queue({16384});
  drive(strafe, 2);
  ASSERT_EQ(strafe->state, nypd_strafe_ai_goal::climbing);
  EXPECT_NEAR((loco().get_destination() - vector3d(0.0f, 16.0f, 60.0f)).length(), 0.0f, 0.05f)
      << "60 units out at a drawn yaw, 15 above the threat";
  EXPECT_FLOAT_EQ(loco().get_dest_radius(), 5.0f);
  EXPECT_EQ(strafe->running<nypd_macgun_fire_ai_action>(), 0) << "no fire while climbing";

  place(me, loco().get_destination());
  // Arrival is told to the goal by hand, and the climb turns into a dive in the next frame.
  me->ai_ifc()->set_reached_dest(true);
  drive(strafe, 1);
  ASSERT_EQ(strafe->state, nypd_strafe_ai_goal::diving);
  // The dive goes on along the line from the climb point through the threat, from z = 60 past z =
  // 0 to z = -30.
  EXPECT_NEAR((loco().get_destination() - vector3d(0.0f, 3.0f, -30.0f)).length(), 0.0f, 0.05f)
      << "30 beyond the threat, 2 above it";
  EXPECT_NEAR(strafe->run_direction.z, -1.0f, 1e-3f);
  // Cleared at once, because a dive that finds the flag set ends its run, as the last step of this
  // case shows.
  me->ai_ifc()->set_reached_dest(false);
  drive(strafe, 1);
  EXPECT_EQ(strafe->running<nypd_macgun_fire_ai_action>(), 0) << "far and turned away: no fire yet";

  // Close but turned away: the gun only; facing: the run's one salvo.
  place(me, {0.0f, 10.0f, 20.0f});
  drive(strafe, 1);
  EXPECT_EQ(strafe->running<nypd_macgun_fire_ai_action>(), 1);
  EXPECT_EQ(strafe->running<nypd_pg_rocket_salvo_ai_action>(), 0);
  // Same distance as before, about 22, but now the threat lies ahead of the vehicle's unchanged
  // facing. That alone lets the salvo go.
  place(me, {0.0f, 10.0f, -20.0f});
  drive(strafe, 3);
  EXPECT_EQ(strafe->running<nypd_macgun_fire_ai_action>(), 1);
  EXPECT_TRUE(strafe->rockets_fired);
  // 60 frames are 2 s, more than twice the 25 frames a salvo of four needs, so a second salvo
  // would show up in the count.
  drive(strafe, 60);
  EXPECT_EQ(launcher->shots.size(), 4u) << "one salvo of four a run";
  EXPECT_FALSE(machine_gun->barrels.empty());

  me->ai_ifc()->set_reached_dest(true);
  drive(strafe, 1);
  EXPECT_EQ(strafe->state, nypd_strafe_ai_goal::waiting);
  EXPECT_FALSE(strafe->has_actions()) << "the run's end stops the gun";
}

TEST_F(police_fight, a_strafe_leaving_service_mid_run_stops_and_starts_again_from_waiting)
{
  lift_hero(1.0f);
  auto* strafe = add_goal<nypd_strafe_ai_goal>();
  strafe->going_into_service();
  // Jumps straight into the dive without a climb. From this spot the vehicle is close and faces
  // the threat, so the gun and the salvo both start.
  strafe->state = nypd_strafe_ai_goal::diving;
  place(me, {0.0f, 10.0f, -20.0f});
  drive(strafe, 2);
  ASSERT_EQ(strafe->running<nypd_macgun_fire_ai_action>(), 1);
  // Leaving service has to undo everything the run set. A rockets_fired left true would keep the
  // next run from firing its salvo, and a gun_action left set would point at an action that is no
  // longer running.
  strafe->going_out_of_service();
  EXPECT_EQ(strafe->state, nypd_strafe_ai_goal::waiting);
  EXPECT_EQ(strafe->gun_action, nullptr);
  EXPECT_FALSE(strafe->rockets_fired);
  EXPECT_FALSE(strafe->has_actions());
  EXPECT_NEAR((loco().get_destination() - me->get_abs_position()).length(), 0.0f, 1e-4f) << "a stop order";
  EXPECT_FLOAT_EQ(loco().get_dest_radius(), 3.0f);
}

TEST_F(police_fight, a_dive_whose_threat_dies_ends_its_run_and_its_actions_keep_ticking)
{
  lift_hero(1.0f);
  auto* strafe = add_goal<nypd_strafe_ai_goal>();
  strafe->going_into_service();
  strafe->state = nypd_strafe_ai_goal::diving;
  place(me, {0.0f, 10.0f, -20.0f});
  drive(strafe, 1);
  ASSERT_EQ(launcher->shots.size(), 1u);
  // The dead hero stays the current threat. This differs from a null threat, which ends a salvo in
  // the next frame.
  the_hero->damage_ifc()->set_hit_points(0);
  drive(strafe, 1);
  EXPECT_EQ(strafe->state, nypd_strafe_ai_goal::waiting);
  EXPECT_EQ(strafe->running<nypd_macgun_fire_ai_action>(), 0) << "the gun is stopped";
  EXPECT_FLOAT_EQ(strafe->calculate_priority(frame), 0.0f) << "the vote is let go";
  drive(strafe, 10);
  // 1 + 1 + 10 = 12 frames have run since the salvo began. Its rockets are due in frames 1, 9 and
  // 17, so exactly two have left.
  EXPECT_EQ(launcher->shots.size(), 2u) << "the salvo under way still ticks";
}

TEST_F(police_fight, hover_fire_closes_in_before_a_burst_then_cools_down)
{
  lift_hero(1.0f);
  // The threat is about 41 away, beyond the 25 the goal wants, so it must move before it may fire.
  place(me, {0.0f, 10.0f, -40.0f});
  auto* hover = add_goal<nypd_hover_fire_ai_goal>();
  hover->going_into_service();
  drive(hover, 3);
  EXPECT_TRUE(hover->moving);
  EXPECT_EQ(hover->attacking, 0) << "no burst while repositioning";
  EXPECT_NEAR((loco().get_destination() - the_hero->get_abs_position()).length(), 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(loco().get_dest_radius(), 25.0f);

  // Now about 22 away and facing the threat, so the burst may start in the frame that sees the
  // arrival.
  place(me, {0.0f, 10.0f, -20.0f});
  me->ai_ifc()->set_reached_dest(true);
  enemy_random::queue({2});
  drive(hover, 1);
  ASSERT_EQ(hover->attacking, 1);
  EXPECT_EQ(hover->running<nypd_macgun_fire_ai_action>(), 1);
  EXPECT_EQ(hover->running<nypd_df_rocket_salvo_ai_action>(), 1);
  // The sweep keeps the vehicle's x and z and ends at y = -2, which is 3 below the threat's height
  // of 1.
  EXPECT_NEAR((loco().get_destination() - vector3d(0.0f, -2.0f, -20.0f)).length(), 0.0f, 1e-4f)
      << "a sweep down through the threat's height";

  // The burst runs on though the threat moves away: 3 s of fire and 4 rockets.
  place(the_hero, {0.0f, 1.0f, 40.0f});
  // Queued before the loop because the cooldown is drawn in the frame that ends the burst. The
  // loop stops right after that frame, so the 4 s are still whole when checked.
  enemy_random::queue({32767});
  int n = 0;
  while (hover->attacking && n < 200)
  {
    drive(hover, 1);
    ++n;
  }
  // The burst lasts about 90 frames and its first ran before the loop, so 89 is the least to
  // expect. The upper bound leaves room for rounding.
  EXPECT_GE(n, 89);
  EXPECT_LE(n, 92);
  EXPECT_EQ(launcher->shots.size(), 4u);
  EXPECT_NEAR(hover->cooldown, 4.0f, 1e-4f);
  EXPECT_FALSE(hover->moving);
}

TEST_F(police_fight, hover_fire_without_a_line_of_fire_moves_out_from_the_wall_between)
{
  // The two are about 22 apart, within firing range, so only the wall from x = 40 to 42 can hold
  // back the burst.
  place(the_hero, {50.0f, 1.0f, 0.0f});
  place(me, {30.0f, 10.0f, 0.0f});
  auto* hover = add_goal<nypd_hover_fire_ai_goal>();
  hover->going_into_service();
  drive(hover, 2);
  EXPECT_TRUE(hover->moving);
  EXPECT_EQ(hover->attacking, 0) << "within range but behind a wall";
  // The point is measured from the wall's far face and not from the threat: 42 + 25 = 67, which is
  // 17 past the threat at x = 50.
  EXPECT_NEAR(loco().get_destination().x, 42.0f + 25.0f, 1e-3f) << "25 out from the wall's face toward the threat";
  EXPECT_FLOAT_EQ(loco().get_dest_radius(), 5.0f);
}

TEST_F(police_fight, hover_fire_turns_toward_the_threat_before_it_fires)
{
  lift_hero(1.0f);
  place(me, {0.0f, 10.0f, 20.0f});
  auto* hover = add_goal<nypd_hover_fire_ai_goal>();
  hover->going_into_service();
  // The threat is straight behind, where the angle is half a turn and may have either sign. The
  // check therefore compares sizes: one frame may take off no more than the turn rate times the
  // frame time.
  const float before = me->ai_ifc()->get_xz_rotation_to_point(the_hero->get_abs_position());
  drive(hover, 1);
  EXPECT_EQ(hover->attacking, 0) << "turned away";
  const float after = me->ai_ifc()->get_xz_rotation_to_point(the_hero->get_abs_position());
  EXPECT_NEAR(std::fabs(before) - std::fabs(after), frame * loco().max_turn_rate, 1e-3f);
  drive(hover, 60);
  EXPECT_EQ(hover->attacking, 1);
}

TEST_F(police_fight, the_hunter_killer_holds_its_height_first_and_keeps_its_rocket_rhythm)
{
  auto* hunter = add_goal<nypd_hunterkiller_ai_goal>();
  lift_hero(30.0f);
  // This draw makes the first rocket delay come out at 0, so a salvo is due in the very first
  // frame.
  enemy_random::queue({16384});
  hunter->going_into_service();
  EXPECT_NEAR(hunter->rocket_timer, 0.0f, 1e-4f);
  // The second draw sets the wait after that salvo. It reads a full 5.5 because the launching
  // frame's own time is not taken off it.
  enemy_random::queue({32767});
  drive(hunter, 1);
  // The threat at 30 is far above the vehicle at 10. The destination is the vehicle's own place,
  // so it gains height before it closes in.
  EXPECT_NEAR((loco().get_destination() - me->get_abs_position()).length(), 0.0f, 1e-3f)
      << "holds station while it climbs";
  EXPECT_FLOAT_EQ(loco().get_dest_radius(), 20.0f);
  EXPECT_TRUE(me->ai_ifc()->is_jockeying());
  EXPECT_EQ(hunter->running<nypd_df_rocket_salvo_ai_action>(), 1) << "rockets leave on schedule";
  EXPECT_NEAR(hunter->rocket_timer, 5.5f, 1e-4f) << "delay plus variance";
}

TEST_F(police_fight, the_hunter_killer_gun_runs_inside_25_and_stops_beyond_40)
{
  auto* hunter = add_goal<nypd_hunterkiller_ai_goal>();
  lift_hero(1.0f);
  hunter->going_into_service();
  // Pushes the rockets far beyond the few frames run here, so only the gun acts.
  hunter->rocket_timer = 100.0f;
  struct row
  {
    float z;
    int gun;
  };
  // The distance from the threat: 25, then 38, 47 and 38 again.
  const row rows[] = {{-20.0f, 1}, {-35.0f, 1}, {-45.0f, 0}, {-35.0f, 0}, {-20.0f, 1}};
  for (const row& r : rows)
  {
    // Ends any jockeying begun in the row before, so each row starts from its own position.
    me->ai_ifc()->stop_jockey();
    place(me, {0.0f, 16.0f, r.z});
    drive(hunter, 1);
    EXPECT_EQ(hunter->running<nypd_macgun_fire_ai_action>(), r.gun) << r.z;
  }
  enemy_random::queue({32767});
  place(me, {0.0f, 16.0f, -45.0f});
  drive(hunter, 1);
  EXPECT_NEAR((loco().get_destination() - the_hero->get_abs_position()).length(), 0.0f, 1e-4f) << "closes in";
  EXPECT_FLOAT_EQ(loco().get_dest_radius(), 25.0f);
}

TEST_F(police_fight, the_rocket_test_waits_for_a_threat_then_fires_every_six_seconds)
{
  me->ai_ifc()->set_current_threat(nullptr);
  auto* test = add_goal<nypd_rocket_test_ai_goal>();
  EXPECT_FLOAT_EQ(test->calculate_priority(frame), 1.0f);
  test->going_into_service();
  drive(test, 45);
  // After 1.5 s without a threat the timer rests at 0 and does not go below it, so the first frame
  // with a threat fires at once.
  EXPECT_FLOAT_EQ(test->fire_timer, 0.0f);
  EXPECT_FALSE(test->has_actions());
  me->ai_ifc()->set_current_threat(the_hero);
  drive(test, 1);
  EXPECT_EQ(test->running<nypd_macgun_fire_ai_action>(), 1);
  EXPECT_EQ(test->running<nypd_df_rocket_salvo_ai_action>(), 1);
  // The timer is refilled in the firing frame and still holds the full 6 s, as that frame's time
  // is not taken off it.
  EXPECT_FLOAT_EQ(test->fire_timer, 6.0f);
}
