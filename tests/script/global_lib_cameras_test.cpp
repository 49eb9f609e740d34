// The scripted camera, zoom, shadows, motion blur, fog and the retired screen effects, run
// by assembled scripts.
#include "library_fixture.h"

#include "camera/jorby_camera.h"
#include "entity/entity.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Sets static 0 to 1 after the call, so num(0) tells whether the script has got past it. While a
// wait call is still holding the thread, the mark stays unset.
std::string then_mark(const std::string& call) { return call + "\npsh imm 1\npop static g 0"; }

// A thread at `priority` that switches the scripted camera (`call` with sync 1).
std::string camera_thread(const char* name, float priority, const char* call)
{
  // The priority is set before the switch is called, because the switch is judged by the priority
  // of the thread that calls it.
  return std::string("function ") + name + "()\npsh imm " + std::to_string(priority) +
         "\nbsl \"set_camera_priority(num)\"\npsh imm 1\nbsl \"" + call + "\"\nret\nend\n";
}
} // namespace

class camera_functions : public library_fixture
{
protected:
  jorby_camera& cam() { return *world->get_jorby_camera(); }
};

TEST_F(camera_functions, the_camera_switch_needs_the_holders_priority)
{
  // The priority and call of one thread, then the state expected after it. The camera is not reset
  // between rows, so their order matters.
  struct row
  {
    float priority;
    const char* call;
    bool on;
    float held;
  };
  // In order, each thread after the last.
  const row rows[] = {
    {5, "enable_jorby_cam(num)", true, 5},     // on at 5
    {0, "enable_jorby_cam(num)", true, 5},     // a lower priority changes nothing
    {3, "disable_jorby_cam(num)", true, 5},    // off needs exactly 5
    {7, "enable_jorby_cam(num)", true, 7},     // a higher priority takes it over
    {7, "disable_jorby_cam(num)", false, -1001}, // off at the priority held
    {-1000, "enable_jorby_cam(num)", true, -1000},
  };
  // Gives the game a current view other than the scripted camera. It is a local object, so the
  // game must let go of it again at the end of the test.
  station_camera view(nullptr, entity_id("VIEW"), CAMERA);
  the_game->set_current_camera(&view, false);
  for (const row& r : rows)
  {
    SCOPED_TRACE(std::string(r.call) + " at " + std::to_string(r.priority));
    load_g("spn func g switcher", camera_thread("switcher", r.priority, r.call));
    // Both flags are set to true before each row, so that finding them false afterwards can only
    // be the work of an accepted switch.
    cam().camera_set_collide_with_world(true);
    cam().set_started(true);
    pass();
    EXPECT_EQ(world->is_jorby_cam_on(), r.on);
    EXPECT_EQ(cam().get_priority(), r.held);
    // A switch was accepted if the priority now held is the one it would have left. Disabling at 3
    // while 5 is held leaves 5 and the camera on, and 5 is not 3, so it was refused. Disabling at
    // 7 leaves the off priority, so it was accepted.
    const bool accepted = r.held == (r.on ? r.priority : jorby_camera::off_priority);
    EXPECT_EQ(cam().is_started(), !accepted) << "only an accepted switch takes over the view";
    EXPECT_EQ(cam().collides_with_world(), !accepted);
  }
  the_game->set_current_camera(nullptr, false);
}

TEST_F(camera_functions, the_camera_looks_at_its_target)
{
  // The vector is pushed as x, y, z, and three different values would reveal a swapped order.
  load_g("psh imm 1\npsh imm 2\npsh imm 3\nbsl \"set_jorby_cam_lookat(vector3d)\"");
  pass();
  EXPECT_EQ(cam().get_look_target().x, 1.0f);
  EXPECT_EQ(cam().get_look_target().y, 2.0f);
  EXPECT_EQ(cam().get_look_target().z, 3.0f);
}

TEST_F(camera_functions, zoom_rebuilds_the_view_frame)
{
  load_g("psh imm 2\nbsl \"set_zoom(num)\"");
  // Cleared after loading, so the 0.5 expected below has to be computed during the pass.
  PROJ_RECIP_ZOOM = 0.0f;
  pass();
  EXPECT_EQ(PROJ_ZOOM, 2.0f);
  EXPECT_FLOAT_EQ(PROJ_RECIP_ZOOM, 0.5f) << "the view frame was rebuilt";
}

TEST_F(camera_functions, a_timed_zoom_reads_its_start_once_and_rebuilds_after_every_value)
{
  // The target is 3 and the duration 1 second.
  load_g(then_mark("psh imm 3\npsh imm 1\nbsl \"wait_set_zoom(num,num)\""));
  pass(0.25f);
  EXPECT_EQ(PROJ_ZOOM, 1.0f) << "nothing is applied on the first call";
  // Another thread's change in between is overwritten from the start value read first.
  PROJ_ZOOM = 10.0f;
  PROJ_RECIP_ZOOM = 0.0f;
  // A quarter of the way from 1 to 3 is 1.5. Had the start been read again here, the 10 written
  // above would have given 8.25.
  pass(0.25f);
  EXPECT_EQ(PROJ_ZOOM, 1.5f);
  EXPECT_FLOAT_EQ(PROJ_RECIP_ZOOM, 1.0f / 1.5f);
  // Half, three quarters and all of the second remain to be applied, one per pass of 0.25, and the
  // mark follows in the last.
  EXPECT_EQ(passes_until_set(0, 0.25f), 3);
  EXPECT_EQ(PROJ_ZOOM, 3.0f);
  EXPECT_FLOAT_EQ(PROJ_RECIP_ZOOM, 1.0f / 3.0f);
}

TEST_F(camera_functions, timed_transitions_of_no_time_or_less_than_a_frame)
{
  // Duration 0 ends within the call.
  load_g(then_mark("psh imm 2\npsh imm 0\nbsl \"wait_set_zoom(num,num)\""));
  pass();
  // The mark is already set after one pass, so the call did not wait.
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_EQ(PROJ_ZOOM, 2.0f);
  // Shorter than a frame: ends on the next pass with t limited to 1.
  load_g(then_mark("psh imm 4\npsh imm 0.001\nbsl \"wait_set_zoom(num,num)\""));
  pass();
  EXPECT_EQ(num(0), 0.0f);
  pass();
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_EQ(PROJ_ZOOM, 4.0f);
}

TEST_F(camera_functions, a_negative_or_nan_duration_applies_the_target_within_the_call)
{
  // A NaN fails every ordered comparison, so a wait that ended only when the elapsed time reached
  // the duration would never finish.
  for (const char* duration : {"-1", "0x7FC00000"})
  {
    load_g(then_mark(std::string("psh imm 5\npsh imm ") + duration + "\nbsl \"wait_set_zoom(num,num)\""));
    // Reset for each duration, as the first round leaves the zoom at 5 and would let the second
    // pass without doing anything.
    PROJ_ZOOM = 1.0f;
    pass();
    EXPECT_EQ(num(0), 1.0f) << duration;
    EXPECT_EQ(PROJ_ZOOM, 5.0f);
  }
}

TEST_F(camera_functions, shadows_and_the_fullscreen_blur_switch)
{
  // Both settings are driven in both directions, so the test does not depend on what they were at
  // the start.
  load_g("bsl \"disable_player_shadows()\"\npsh imm 1\nbsl \"set_fullscreen_blur(num)\"");
  pass();
  EXPECT_FALSE(player_shadows_enabled);
  EXPECT_TRUE(g_fullscreen_blur);
  load_g("bsl \"enable_player_shadows()\"\npsh imm 0\nbsl \"set_fullscreen_blur(num)\"");
  pass();
  EXPECT_TRUE(player_shadows_enabled);
  EXPECT_FALSE(g_fullscreen_blur);
}

TEST_F(camera_functions, blur_parameters_are_set_one_by_one)
{
  // The values within each group differ, so a swapped pair or component is noticed.
  load_g("psh imm 0.5\nbsl \"set_blur(num)\"\npsh imm 1\npsh imm 0\npsh imm 0.2\nbsl \"set_blur_color(vector3d)\"\n"
         "psh imm 2\npsh imm 3\nbsl \"set_blur_scale(num,num)\"\npsh imm 4\npsh imm 5\nbsl \"set_blur_offset(num,num)\"\n"
         "psh imm 0.25\nbsl \"set_blur_rot(num)\"");
  pass();
  const motion_blur& b = the_game->get_motion_blur();
  EXPECT_EQ(b.amount, 0.5f);
  EXPECT_EQ(b.color[0], 1.0f);
  EXPECT_EQ(b.color[1], 0.0f);
  EXPECT_EQ(b.color[2], 0.2f);
  EXPECT_EQ(b.scale[0], 2.0f);
  EXPECT_EQ(b.scale[1], 3.0f);
  EXPECT_EQ(b.offset[0], 4.0f);
  EXPECT_EQ(b.offset[1], 5.0f);
  EXPECT_EQ(b.rotation, 0.25f);
  EXPECT_TRUE(the_game->draws_motion_blur());
  // The colour is packed as red, green, blue and then the amount in the lowest byte: 1 gives FF, 0
  // gives 00, 0.2 gives 33 and 0.5 gives 7F, since 127.5 is cut to 127.
  EXPECT_EQ(the_game->motion_blur_color(), 0xFF00337Fu);
  // No blur pass whatever the colour once the amount is 0.
  load_g("psh imm 0\nbsl \"set_blur(num)\"");
  pass();
  EXPECT_FALSE(the_game->draws_motion_blur());
}

TEST_F(camera_functions, all_nine_blur_parameters_change_together)
{
  // The ten pushes are the amount 1, a black colour, the scale 3 and 5, the offset 2 and 4, the
  // rotation 2 and the duration 1.
  load_g(then_mark("psh imm 1\npsh imm 0\npsh imm 0\npsh imm 0\npsh imm 3\npsh imm 5\npsh imm 2\npsh imm 4\n"
                   "psh imm 2\npsh imm 1\nbsl \"wait_change_blur(num,vector3d,num,num,num,num,num,num)\""));
  // The first pass only reads the starting values. The second applies the halfway point, so a
  // scale going from 1 to 5 stands at 3, and the third reaches the targets.
  pass(0.5f);
  pass(0.5f);
  // Held by reference, so the checks after the next pass read the new values.
  const motion_blur& b = the_game->get_motion_blur();
  EXPECT_EQ(b.amount, 0.5f);
  EXPECT_EQ(b.color[0], 0.5f);
  EXPECT_EQ(b.scale[0], 2.0f);
  EXPECT_EQ(b.scale[1], 3.0f);
  EXPECT_EQ(b.offset[0], 1.0f);
  EXPECT_EQ(b.offset[1], 2.0f);
  EXPECT_EQ(b.rotation, 1.0f);
  pass(0.5f);
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_EQ(b.amount, 1.0f);
  EXPECT_EQ(b.color[1], 0.0f);
  EXPECT_EQ(b.scale[1], 5.0f);
  EXPECT_EQ(b.rotation, 2.0f);
}

TEST_F(camera_functions, the_fog_moves_to_its_colour_and_distances)
{
  // The fourth component starts at 0.5 so that the check for 1 below shows the transition setting
  // it, not carrying it over.
  the_game->set_fog_color(vector4d{0.0f, 0.0f, 0.0f, 0.5f});
  the_game->set_fog_distance(10.0f, 50.0f);
  load_g(then_mark("psh imm 1\npsh imm 0.5\npsh imm 0\npsh imm 1\nbsl \"wait_animate_fog_color(vector3d,num)\""));
  pass(0.5f);
  pass(0.5f);
  EXPECT_EQ(the_game->get_fog_color().x, 0.5f);
  EXPECT_EQ(the_game->get_fog_color().w, 1.0f);
  pass(0.5f);
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_EQ(the_game->get_fog_color().x, 1.0f);
  EXPECT_EQ(the_game->get_fog_color().y, 0.5f);

  load_g(then_mark("psh imm 20\npsh imm 30\npsh imm 1\nbsl \"wait_animate_fog_distances(num,num,num)\""));
  pass(0.5f);
  pass(0.5f);
  // Halfway, the start has gone from 10 to 15 and the end from 50 to 40, so both directions are
  // covered.
  EXPECT_EQ(the_game->get_fog_start_distance(), 15.0f);
  EXPECT_EQ(the_game->get_fog_end_distance(), 40.0f);
  pass(0.5f);
  EXPECT_EQ(the_game->get_fog_start_distance(), 20.0f);
  EXPECT_EQ(the_game->get_fog_end_distance(), 30.0f);
}

TEST_F(camera_functions, the_one_distance_fog_form_zeroes_the_fog_start)
{
  the_game->set_fog_distance(10.0f, 50.0f);
  load_g(then_mark("psh imm 100\npsh imm 1\nbsl \"wait_animate_fog_distance(num,num)\""));
  pass(0.5f);
  // The first pass applies nothing, so the old start distance is still in place.
  EXPECT_EQ(the_game->get_fog_start_distance(), 10.0f);
  pass(0.5f);
  EXPECT_EQ(the_game->get_fog_start_distance(), 0.0f) << "from the first value applied";
  // The end distance is interpolated, from 50 halfway to 100, while the start distance jumps
  // straight to 0.
  EXPECT_EQ(the_game->get_fog_end_distance(), 75.0f);
  // At once when the duration is 0.
  the_game->set_fog_distance(10.0f, 50.0f);
  load_g("psh imm 60\npsh imm 0\nbsl \"wait_animate_fog_distance(num,num)\"");
  pass();
  EXPECT_EQ(the_game->get_fog_start_distance(), 0.0f);
  EXPECT_EQ(the_game->get_fog_end_distance(), 60.0f);
}

TEST_F(camera_functions, retired_screen_effects_report_their_texts)
{
  // An empty report means that the calls must run without writing anything.
  struct row
  {
    const char* call;
    const char* report;
  };
  const row rows[] = {
    {"psh str \"x\"\nbsl \"letterbox_cout(str)\"", "This function is dead meat"},
    {"bsl \"fade_out()\"", "This function is defunct"},
    {"bsl \"fade_in()\"", "This function has been axed"},
    {"bsl \"letterbox_on()\"\nbsl \"letterbox_off()\"\nbsl \"enable_jorby_cam_interp()\"\npsh imm 1\n"
     "bsl \"set_dark_kivora(num)\"\npsh imm 1\nbsl \"set_fog_table_gamma(num)\"",
     ""},
  };
  for (const row& r : rows)
  {
    load_g(then_mark(r.call));
    const std::string reports = pass();
    // The mark shows that the thread went on after the call, so a retired function reports its
    // text without ending the script.
    EXPECT_EQ(num(0), 1.0f) << r.call;
    if (*r.report)
    {
      EXPECT_NE(reports.find(r.report), std::string::npos) << reports;
    }
    else
    {
      EXPECT_EQ(reports, "");
    }
  }
}
