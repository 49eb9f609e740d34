// Thread control, delays and time, run by assembled scripts.
#include "library_fixture.h"

#include "platform/gfx/hw_rasta.h"
#include "script/script_manager.h"
#include "script/script_object.h"
#include "script/vm_thread.h"
#include "geometry/region.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Runs `call` in the constructor of "g" and then sets static 0.
std::string then_mark(const std::string& call) { return call + "\npsh imm 1\npop static g 0"; }

// A thread "counter" that runs `start` and then counts its passes in static 0.
const char counter[] = "function counter()\n%START%\nloop:\npsh static g 0\ninc\npop static g 0\n"
                       "bsl \"wait_frame()\"\nbra loop\nret\nend\n";

// Swaps the seven characters of %START% for `start`, so the set-up lines run once, ahead of the
// loop. Static 0 is raised before wait_frame(), which makes it the number of passes in which the
// thread really ran.
std::string counting_thread(const std::string& start)
{
  std::string text = counter;
  text.replace(text.find("%START%"), 7, start);
  return text;
}
} // namespace

class thread_functions : public library_fixture
{
protected:
  // The pointer is borrowed from the thread list. Both front() calls need a loaded "g" whose
  // constructor has not finished yet, as while it waits in a delay.
  vm_thread* first_thread() const
  {
    const script_object* g = world->get_script_manager().find_object(stringx("g"));
    return g->get_instances().front()->get_threads().front().get();
  }
};

TEST_F(thread_functions, delays_wait_at_least_one_frame_and_count_their_clock)
{
  struct row
  {
    const char* call;
    float dilation;
    // Counts the starting pass too: delay(1) takes one pass to start and four quarters to run out,
    // hence 5.
    int passes;
  };
  // Passes of a quarter second each; the first pass starts the wait.
  const row rows[] = {
    {"bsl \"wait_frame()\"", 1.0f, 2},
    {"psh imm 0\nbsl \"delay(num)\"", 1.0f, 2},
    {"psh imm 1\nbsl \"delay(num)\"", 1.0f, 5},
    {"psh imm 1\npsh imm 9\npsh imm 9\npsh imm 9\nbsl \"vo_delay(num,num,num,num)\"", 1.0f, 5},
    {"psh imm 0\nbsl \"dilated_delay(num)\"", 1.0f, 2},
    {"psh imm 1\nbsl \"dilated_delay(num)\"", 0.5f, 9},
    {"psh imm 1\nbsl \"dilated_delay(num)\"", 2.0f, 3},
  };
  for (const row& r : rows)
  {
    SCOPED_TRACE(r.call);
    // Set anew for each row, because the dilation belongs to the world and not to the script. At
    // 0.5 a quarter second counts as 0.125, so one second takes 8 passes after the first; at 2.0
    // it takes 2.
    world->set_global_time_dilation(r.dilation);
    load_g(then_mark(r.call));
    EXPECT_EQ(passes_until_set(0, 0.25f), r.passes);
  }
}

TEST_F(thread_functions, a_delay_stops_counting_while_its_thread_is_suspended)
{
  load_g(then_mark("psh imm 0.5\nbsl \"delay(num)\""));
  pass(0.25f);
  first_thread()->set_suspended(true);
  // These ten passes add up to 2.5 seconds, far more than the half second asked for, so a delay
  // that went on counting would end here.
  for (int i = 0; i < 10; ++i)
    pass(0.25f);
  EXPECT_EQ(num(0), 0.0f);
  first_thread()->set_suspended(false);
  // Two quarters make up the whole delay, so neither the starting pass nor the suspended ones
  // counted towards it.
  EXPECT_EQ(passes_until_set(0, 0.25f), 2);
}

TEST_F(thread_functions, game_clock_delays_count_across_a_pause)
{
  // The eight pushes after the mark fill wait_fps_test's slots: two numbers, the second being the
  // 2 seconds to wait, and two zero vectors of three slots each.
  load_g(then_mark("psh imm 2\nbsl \"abs_delay(num)\"") + "\npsh imm 0\npsh imm 2\npsh imm 0\npsh imm 0\npsh imm 0"
         "\npsh imm 0\npsh imm 0\npsh imm 0\nbsl \"wait_fps_test(num,num,vector3d,vector3d)\"\npop static g 4");
  // Starts the delay, which takes its starting time from the game clock; the passes that follow
  // leave that clock where it is.
  pass();
  for (int i = 0; i < 5; ++i)
    pass();
  EXPECT_EQ(num(0), 0.0f) << "the game clock has not moved";
  // A paused game's frames run no script pass but move the game clock on.
  game_clock::frame_advance(5.0f);
  // Five seconds exceed the two asked for, so the script runs on within this pass and starts
  // wait_fps_test, whose own two seconds begin only now.
  pass();
  EXPECT_EQ(num(0), 1.0f) << "the first pass after the pause ends the delay";
  EXPECT_EQ(num(4), 0.0f);
  game_clock::frame_advance(1.0f);
  pass();
  EXPECT_EQ(num(4), 0.0f);
  // The second of two one-second steps completes the wait; after the first step static 4 was still
  // 0.
  game_clock::frame_advance(1.0f);
  pass();
  EXPECT_EQ(num(4), 1.0f) << "wait_fps_test pushes 1.0 when its time is up";
}

TEST_F(thread_functions, a_dilated_delay_waits_while_the_dilation_is_zero)
{
  load_g(then_mark("psh imm 1\nbsl \"dilated_delay(num)\""));
  // Goes straight to the world, since the script function refuses a factor of zero.
  world->set_global_time_dilation(0.0f);
  for (int i = 0; i < 100; ++i)
    pass(0.25f);
  EXPECT_EQ(num(0), 0.0f);
  world->set_global_time_dilation(1.0f);
  // Four passes and not five: the wait was already started during the frozen passes, and those
  // added nothing to it.
  EXPECT_EQ(passes_until_set(0, 0.25f), 4);
}

TEST_F(thread_functions, time_and_dilation_are_read_and_set)
{
  // The statics are addressed by byte offset, so consecutive numbers lie 4 apart. The last read
  // follows the change in the same pass and must already see 0.5.
  load_g("bsl \"time_inc()\"\npop static g 0\nbsl \"get_time_inc()\"\npop static g 4\n"
         "bsl \"get_cur_time_inc()\"\npop static g 8\nbsl \"get_global_time_dilation()\"\npop static g 12\n"
         "psh imm 0.5\nbsl \"set_global_time_dilation(num)\"\nbsl \"get_global_time_dilation()\"\npop static g 16");
  world->frame_advance(0.125f);
  EXPECT_EQ(num(0), 0.125f);
  EXPECT_EQ(num(4), 0.125f);
  EXPECT_EQ(num(8), 0.125f);
  EXPECT_EQ(num(12), 1.0f);
  EXPECT_EQ(num(16), 0.5f);
}

TEST_F(thread_functions, a_dilation_not_above_zero_or_during_a_scene_animation_is_refused)
{
  // Zero and a negative factor take the same path: a report, and the dilation stays at 1.
  for (const char* factor : {"0", "-1"})
  {
    load_g(std::string("psh imm ") + factor + "\nbsl \"set_global_time_dilation(num)\"");
    EXPECT_NE(pass().find("Cannot set time dilation to less than or equal to zero."), std::string::npos);
    EXPECT_EQ(world->get_global_time_dilation(), 1.0f);
  }
  input.set_scene_anim_playing(true);
  // 0.5 is accepted outside a scene animation, so the refusal here comes from the animation flag
  // alone.
  load_g("psh imm 0.5\nbsl \"set_global_time_dilation(num)\"");
  EXPECT_NE(pass().find("Cannot set time dilation during a scene anim."), std::string::npos);
  EXPECT_EQ(world->get_global_time_dilation(), 1.0f);
  input.set_scene_anim_playing(false);
}

TEST_F(thread_functions, a_timed_dilation_change_reaches_its_target_exactly)
{
  // The target is pushed first and the duration second: down to 0 within 2 seconds.
  load_g(then_mark("psh imm 0\npsh imm 2\nbsl \"wait_set_global_time_dilation(num,num)\""));
  pass(0.25f);
  EXPECT_EQ(world->get_global_time_dilation(), 1.0f) << "nothing is applied on the first call";
  pass(0.25f);
  // One quarter of the 2 seconds is an eighth of the way from 1 to 0, which gives 0.875.
  EXPECT_FLOAT_EQ(world->get_global_time_dilation(), 0.875f);
  // Seven more quarters complete the 2 seconds. The steps are not dilated themselves; otherwise
  // the change would slow down as it neared zero and take longer.
  EXPECT_EQ(passes_until_set(0, 0.25f), 7);
  EXPECT_EQ(world->get_global_time_dilation(), 0.0f);
  // A zero duration applies the target within the call, without the positivity test.
  load_g(then_mark("psh imm 3\npsh imm 0\nbsl \"wait_set_global_time_dilation(num,num)\""));
  // The dilation is still 0 from the first half, yet the thread runs and finishes in this single
  // pass.
  pass();
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_EQ(world->get_global_time_dilation(), 3.0f);
}

TEST_F(thread_functions, threads_localise_by_position_and_region_name_and_follow_the_region)
{
  load_terrain();
  struct row
  {
    const char* start;
    const char* region;
  };
  const row rows[] = {
    {"psh imm -2\npsh imm 1\npsh imm 0\nbsl \"localize_thread(vector3d)\"", "west"},
    {"psh str \"east\"\nbsl \"localize_thread_region(str)\"", "east"},
  };
  for (const row& r : rows)
  {
    SCOPED_TRACE(r.region);
    // The constructor spawns the counter as a thread of its own. Static 0 starts from zero with
    // each load, so both rows can expect the same counts.
    load_g("spn func g counter", counting_thread(r.start));
    pass();
    pass();
    pass();
    // The pass that localises the thread still runs on to its first wait_frame(), which gives the
    // 1; the next two passes skip it.
    EXPECT_EQ(num(0), 1.0f) << "the region is inactive: the thread waits";
    room(r.region)->set_active(true);
    pass();
    pass();
    EXPECT_EQ(num(0), 3.0f);
    room(r.region)->set_active(false);
    pass();
    EXPECT_EQ(num(0), 3.0f);
    room(r.region)->set_active(true);
    room(r.region)->set_active(false);
  }
}

TEST_F(thread_functions, nowhere_to_localise_changes_nothing_and_reports_nothing)
{
  load_terrain();
  for (const char* start : {"psh imm 0\npsh imm 100\npsh imm 0\nbsl \"localize_thread(vector3d)\"",
                            "psh str \"nowhere\"\nbsl \"localize_thread_region(str)\""})
  {
    load_g("spn func g counter", counting_thread(start));
    // Reports are gathered over both passes, so one made late would show as well.
    std::string reports = pass();
    reports += pass();
    EXPECT_EQ(reports, "");
    // One count for each pass: the thread was not tied to an inactive region.
    EXPECT_EQ(num(0), 2.0f);
  }
}

TEST_F(thread_functions, a_thread_kept_running_or_globalised_leaves_its_region_behind)
{
  load_terrain();
  for (const char* keep : {"psh imm 0\nbsl \"allow_suspend_thread(num)\"", "bsl \"globalize_thread()\""})
  {
    SCOPED_TRACE(keep);
    // The order matters: the thread is tied to "west" first, and `keep` then undoes the effect.
    // With the first line alone the count would stop at 1.
    load_g("spn func g counter",
           counting_thread(std::string("psh str \"west\"\nbsl \"localize_thread_region(str)\"\n") + keep));
    pass();
    pass();
    EXPECT_EQ(num(0), 2.0f) << "running at once in the inactive region";
    // The region is inactive already, so it has to be switched on before it can be switched off.
    // This also leaves it inactive for the second round.
    room("west")->set_active(true);
    room("west")->set_active(false);
    pass();
    EXPECT_EQ(num(0), 3.0f) << "a later deactivation does not suspend it";
  }
}

TEST_F(thread_functions, the_retired_character_localisation_is_reported)
{
  // A character argument takes one slot, so a plain zero can stand in its place.
  load_g("psh imm 0\nbsl \"localize_thread_to_character(character)\"\npsh imm 0\nbsl \"freeze_universe(num)\"");
  const std::string reports = pass();
  EXPECT_NE(reports.find("This script function is out of date"), std::string::npos) << reports;
}
