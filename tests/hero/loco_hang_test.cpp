/*
 * Checks the hero's hang on a web line, from the request through the entry and the climb to the
 * ways off it. The fixture puts a hero in a starting mode, finds an anchor with calc_zip and then
 * drives the hanging mode by hand, one hang_frame at a time. The anchor found in zip_line is taken
 * over into hang_line, so find_ceiling has to run before the first movement call. zip_phase shows
 * the progress: 0 and 1 are the entries from air and ground, 2 is hanging, 3 is getting off onto
 * floor or ceiling. Animation ends and signals are triggered by the tests, which lets them stop
 * between phases.
 */
#include "hero_hall.h"

#include "console/dvd.h"
#include "core/chunk_file.h"
#include "entity/anim/entity_anim.h"
#include "hero/tarnok_controls.h"
#include "platform/sound/sox_sound.h"
#include "support/sound_fixture.h"
#include "tools/entity_section_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The default step of hang_frame; checks of speed and sound pass another dt where its size
// matters.
constexpr float frame = 1.0f / 60.0f;

float distance(const vector3d& a, const vector3d& b) { return (a - b).length(); }
} // namespace

// The hall with the hang animations, the web splat's effect and the hero's web sounds: a
// looping tone for climbing and a short one for the shot.
class hero_hangs : public hero_hall
{
protected:
  using loco = ai_locomotion_tarnok;

  hero_hangs()
  {
    disc.write("fx\\kvorwebsplatter.ent", "NEWENT\nnode kvorwebsplatter\nentity\nchunkend\n");
    console::dvd::set_root(disc.disc.path());
    sound.write_bank({tone_source("CREAK", 300.0f, 0.2f, SOX_FLAG_LOOP), tone_source("THWIP", 600.0f, 0.1f)},
                     disc.disc);
    sound.reset();
  }
  // The switch is static and so outlasts the fixture; turning it on here leaves the sound
  // interfaces enabled for whatever runs next.
  ~hero_hangs() override { sound_interface::enable_all_sound_interfaces(true); }

  // The hero in the mode given, with the hang animations and sounds.
  void hero_at(loco::eLocoMode m, const vector3d& at)
  {
    // The hero has to be in place first, because the animations, the sound section and the goal's
    // values below are put on him.
    hero_in(m, at);
    give_hero_animations(hang_animations());
    disc.write("hero_sounds.enx", write_sound_interface_section(0, {{"HANG_WEB_LOOP", 0, false, {{"CREAK"}}},
                                                                    {"WEB_SHOT", 0, false, {{"THWIP"}}}}));
    chunk_file f;
    f.open(stringx("hero_sounds.enx"), chunk_file::text_only | 1);
    body->read_enx(f);
    // One shot costs web_zip_cost times web_cost_mod, 5 * 2 = 10, so the tests expect 100 before
    // the line is shot and 90 after it.
    goal->webbing = 100.0f;
    goal->web_zip_cost = 5.0f;
    goal->web_cost_mod = 2.0f;
  }
  static std::vector<anim_source> hang_animations()
  {
    // The air animations are needed too, since a broken line ends in a jump and a deep drop in a
    // fall. The ids added here are written bare, while slot() gives them with HERO_ in front.
    std::vector<anim_source> out = air_animations();
    for (const char* id : {"IDLE_TO_HANG", "CRAWL_TO_HANG", "HANG_TO_IDLE", "HANG_TO_CRAWL_CEILING"})
      out.push_back({id, "duration 0.25\nnode -\nend\n"});
    out.push_back({"HANG_IDLE", "duration 1\nnode -\nend\n"});
    return out;
  }

  // The hang request held (web modifier and zip pressed) and the ceiling found above.
  bool find_ceiling()
  {
    hero->button_c.down = true;
    hero->button_b.pressed = true;
    const bool found = hero->calc_zip(false);
    // Both buttons are let go again: a zip press left standing would make the next hang_frame zip
    // to the anchor.
    hero->button_c.down = hero->button_b.pressed = false;
    return found;
  }
  // A world frame of the hanging mode: the frame delta starts invalid, then the exits and the
  // movement run while the mode lasts.
  void hang_frame(float dt = frame)
  {
    // An invalid delta stands for a frame in which nothing else moved the hero. A valid one that
    // holds a movement breaks the line.
    body->invalidate_frame_delta();
    if (hero->mode == loco::LOCO_MODE_HANGING)
      hero->update_mode_hanging(dt);
    // The mode is looked at again because update_mode_hanging may just have left it, and the
    // hanging movement must not run after that.
    if (hero->mode == loco::LOCO_MODE_HANGING)
      hero->process_movement_hanging(dt);
  }
  // The hero entering the hang from the mode given, under the ceiling at y 6.
  void start_hang(loco::eLocoMode from, const vector3d& at = {0.0f, 1.0f, 0.0f})
  {
    hero_at(from, at);
    ASSERT_TRUE(find_ceiling());
    // The mode is switched by hand here, so the mode being left has to be recorded by hand as
    // well.
    hero->prev_mode = from;
    hero->mode = loco::LOCO_MODE_HANGING;
    // This first call takes over the anchor and sets the line's length. It does not shoot the web
    // yet, which is why hang_at runs one more frame to reach phase 2.
    hero->process_movement_hanging(frame);
  }
  // Hanging on the line (phase 2) at the point, come from a fall.
  void hang_at(const vector3d& at)
  {
    start_hang(loco::LOCO_MODE_FALLING, at);
    hang_frame();
    ASSERT_EQ(hero->zip_phase, 2);
  }
  // An id of 0 means that no sound was started, so the status is not asked for it.
  static bool playing(unsigned int s) { return s != 0 && soxGetSoundStatus(s) == SOX_STATUS_PLAYING; }

  sound_fixture sound;
};

TEST_F(hero_hangs, a_hang_is_asked_for_by_the_controls_in_force)
{
  hero_at(loco::LOCO_MODE_STANDING_AND_RUNNING, {0.0f, 1.0f, 0.0f});
  // In the new layout a hang takes the modifier, a zip press and no line supplied from elsewhere.
  // The first row has all of that, and the other rows spoil one condition apiece.
  struct request
  {
    bool modifier, zip, supplied;
    bool hang;
  } fresh[] = {
      {true, true, false, true},
      {false, true, false, false},
      {true, false, false, false},
      {true, true, true, false},
  };
  line_info lent;
  for (const request& r : fresh)
  {
    hero->button_c.down = r.modifier;
    hero->button_b.pressed = r.zip;
    hero->supplied_zip_line = r.supplied ? &lent : nullptr;
    EXPECT_EQ(hero->do_hang(), r.hang) << &r - fresh;
  }
  hero->supplied_zip_line = nullptr;
  hero->button_c.down = hero->button_b.pressed = false;

  hero_settings::values["CLASSIC_CONTROLS"] = 1.0f;
  // The classic controls have two ways in. A zip of kind 1 in phase 1 becomes a hang while the web
  // button is held; the second to fourth rows change kind, phase and mode in turn and get no hang.
  // Otherwise a zip press hangs if a web shot is active or in the air; the last two rows lack the
  // press or the web.
  struct classic_request
  {
    loco::eLocoMode mode;
    int kind, phase;
    bool web_held, shot_active, web_in_air, zip;
    bool hang;
  } classic[] = {
      {loco::LOCO_MODE_ZIPPING, 1, 1, true, false, false, false, true},
      {loco::LOCO_MODE_ZIPPING, 0, 1, true, false, false, false, false},
      {loco::LOCO_MODE_ZIPPING, 1, 2, true, false, false, false, false},
      {loco::LOCO_MODE_JUMPING, 1, 1, true, false, false, false, false},
      {loco::LOCO_MODE_JUMPING, 1, 1, false, true, false, true, true},
      {loco::LOCO_MODE_JUMPING, 1, 1, false, false, true, true, true},
      {loco::LOCO_MODE_JUMPING, 1, 1, false, true, true, false, false},
      {loco::LOCO_MODE_JUMPING, 1, 1, false, false, false, true, false},
  };
  for (const classic_request& r : classic)
  {
    // The same hero serves all the rows, so every input is written again for each of them and
    // nothing carries over.
    hero->mode = r.mode;
    hero->zip_kind = r.kind;
    hero->zip_phase = r.phase;
    goal->buttons[tarnok_button::web].down = r.web_held;
    goal->web_request_flags[0] = r.shot_active;
    goal->web_request_flags[1] = r.web_in_air;
    hero->zip_pressed = r.zip;
    EXPECT_EQ(hero->do_hang(), r.hang) << "classic " << &r - classic;
  }
  // The last row left no web held, active or in the air, and zip_pressed is cleared next, so a
  // hang could come from the new layout's two buttons alone.
  hero->button_c.down = hero->button_b.pressed = true;
  hero->zip_pressed = false;
  EXPECT_FALSE(hero->do_hang()) << "the new layout's buttons do not count under the classic controls";
  hero->playing_grimbo = true;
  EXPECT_TRUE(hero->do_hang()) << "the playable villain keeps the new layout";
  // The settings are static and outlive this test. The checks above are EXPECTs, so a failure
  // among them still lets the entry be removed.
  hero_settings::values.erase("CLASSIC_CONTROLS");
}

TEST_F(hero_hangs, from_the_ground_the_web_waits_for_the_start_and_from_the_air_it_is_shot_on_the_second_frame)
{
  struct entry
  {
    loco::eLocoMode from;
    const char* start;
    int phase;
  } entries[] = {
      {loco::LOCO_MODE_STANDING_AND_RUNNING, "HERO_IDLE_TO_HANG", 1},
      {loco::LOCO_MODE_CROUCHED_AND_CRAWLING, "HERO_CRAWL_TO_HANG", 1},
      {loco::LOCO_MODE_FALLING, "", 0},
      {loco::LOCO_MODE_JUMPING, "", 0},
      {loco::LOCO_MODE_SWINGING, "", 0},
  };
  for (const entry& c : entries)
  {
    const std::string at = loco_mode_name(c.from);
    start_hang(c.from);
    const vector3d anchor = hero->hang_line.hit_point;
    EXPECT_NEAR(anchor.y, 6.0f, 1e-4f) << at;
    if (c.from != loco::LOCO_MODE_CROUCHED_AND_CRAWLING)
      EXPECT_NEAR(anchor.z, 0.3f, 1e-4f) << at << ": a little ahead of the hero";
    EXPECT_EQ(hero->zip_phase, c.phase) << at;
    EXPECT_EQ(slot(3), c.start) << at;
    EXPECT_TRUE(hero->right_hand) << at;
    // For the hero at y 1 and the anchor at (0, 6, 0.3) the distance is sqrt(25 + 0.09), about
    // 5.009, which leaves a length of about 3.929. A crawler starts with no length at all.
    const float slack = c.from == loco::LOCO_MODE_CROUCHED_AND_CRAWLING ? 0.0f : distance({0.0f, 1.0f, 0.0f}, anchor) - 1.08f;
    EXPECT_NEAR(hero->hang_length, slack, 1e-4f) << at;
    hang_frame();
    const bool ground = c.phase == 1;
    EXPECT_EQ(hero->web_attached, !ground) << at;
    EXPECT_FLOAT_EQ(goal->webbing, ground ? 100.0f : 90.0f) << at;
    EXPECT_EQ(hero->zip_phase, ground ? 1 : 2) << at;
    if (!ground)
    {
      EXPECT_EQ(slot(3), "HERO_HANG_IDLE") << at;
      EXPECT_TRUE(hero->web_line->is_visible()) << at;
      continue;
    }
    // Two events drive the entry from the ground: the signal shoots the web, and the end of the
    // animation in slot 3 turns phase 1 into 2. They are given in separate frames to show that
    // neither does the other's part.
    body->raise_signal(loco::anim_action_signal);
    hang_frame();
    EXPECT_TRUE(hero->web_attached) << at << ": shot at the start's moment";
    EXPECT_FLOAT_EQ(goal->webbing, 90.0f) << at;
    EXPECT_EQ(hero->zip_phase, 1) << at << ": hanging once the start is over";
    finish_slot(3);
    hang_frame();
    EXPECT_EQ(hero->zip_phase, 2) << at;
    EXPECT_EQ(slot(3), "HERO_HANG_IDLE") << at;
    EXPECT_FLOAT_EQ(goal->webbing, 90.0f) << at << ": one shot";
  }
}

TEST_F(hero_hangs, a_hang_asked_for_by_a_mode_request_starts_like_one_from_the_ground)
{
  hero_at(loco::LOCO_MODE_STANDING_AND_RUNNING, {0.0f, 1.0f, 0.0f});
  stand();
  // A stale phase 3 would count as getting off the line, so the entry has to set the phase itself
  // and not trust what it finds.
  hero->zip_phase = 3;
  hero->set_desired_mode(loco::LOCO_MODE_HANGING, true);
  step();
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_HANGING);
  EXPECT_EQ(hero->zip_phase, 1) << "not left at once for the phase an earlier hang left";
  EXPECT_EQ(slot(3), "HERO_IDLE_TO_HANG");
  EXPECT_NEAR(hero->hang_line.hit_point.y, 6.0f, 1e-4f);
}

TEST_F(hero_hangs, the_stick_climbs_and_lets_down_at_five_a_second_at_any_frame_rate)
{
  for (const float dt : {1.0f / 60.0f, 1.0f / 25.0f})
    for (const float push : {-1.0f, 0.5f})
    {
      hang_at({0.0f, 3.0f, 0.0f});
      const float length = hero->hang_length;
      hero->stick_forward = push;
      for (int i = 0; i < 5; ++i)
        hang_frame(dt);
      // Speed times time over five frames. At 1/60 with a push of -1 this is about -0.417: he
      // rises to y 3.417 and the line shortens by as much. At 1/25 with 0.5 it is 0.5: he sinks to
      // y 2.5 and the line grows.
      const float moved = 5.0f * 5.0f * dt * push;
      EXPECT_NEAR(body->get_abs_position().y, 3.0f - moved, 1e-4f) << dt << " " << push;
      EXPECT_NEAR(hero->hang_length, length + moved, 1e-4f) << dt << " " << push;
      EXPECT_EQ(hero->mode, loco::LOCO_MODE_HANGING) << "his own climb does not break the line";
      EXPECT_LT(distance(hero->web_line->get_curve().control_pts.front(), hero->hang_line.hit_point), 1e-5f);
    }
}

TEST_F(hero_hangs, climbing_loops_its_sound_which_stops_with_the_stick_near_centre)
{
  hang_at({0.0f, 3.0f, 0.0f});
  hero->stick_forward = -0.1f;
  // The long step makes a slow climb measurable: 5 * 0.25 * 0.1 = 0.125 takes him to y 3.125.
  // Movement has no dead zone at this push, but the sound needs more than 0.1.
  hang_frame(0.25f);
  EXPECT_EQ(hero->hanging_sound, 0u) << "exactly at 0.1 the climb is silent";
  EXPECT_GT(body->get_abs_position().y, 3.1f) << "though he climbs";
  hero->stick_forward = -0.5f;
  hang_frame();
  const unsigned int loop = hero->hanging_sound;
  EXPECT_TRUE(playing(loop));
  sound.frames(20);
  hang_frame();
  EXPECT_EQ(hero->hanging_sound, loop) << "one loop while climbing, well past its tone's length";
  hero->stick_forward = 0.05f;
  hang_frame();
  EXPECT_EQ(hero->hanging_sound, 0u);
  EXPECT_FALSE(playing(loop));
  hero->stick_forward = 0.5f;
  hang_frame();
  ASSERT_NE(hero->hanging_sound, 0u);
  // The id is copied because break_web resets hanging_sound, and the sound itself must still be
  // asked whether it stopped.
  const unsigned int down = hero->hanging_sound;
  hero->break_web(false);
  EXPECT_EQ(hero->hanging_sound, 0u) << "stopped with the line";
  EXPECT_FALSE(playing(down));
}

TEST_F(hero_hangs, at_the_top_of_the_line_the_hero_climbs_onto_the_ceiling_and_crawls_there)
{
  for (const bool from_crawl : {false, true})
  {
    if (from_crawl)
    {
      // Crawling upside down on the ceiling, he lets himself down on a line.
      hero_at(loco::LOCO_MODE_CROUCHED_AND_CRAWLING, {0.0f, 5.5f, 0.0f});
      // Facing along z with his up axis at -y, the pose of a crawler on the ceiling; starting the
      // hang has to turn him over.
      body->set_rel_po(po({0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 5.5f, 0.0f}));
      ASSERT_TRUE(find_ceiling());
      hero->mode = loco::LOCO_MODE_HANGING;
      hero->process_movement_hanging(frame);
      EXPECT_EQ(slot(3), "HERO_CRAWL_TO_HANG");
      EXPECT_NEAR(body->get_abs_po().get_y_facing().y, 1.0f, 1e-4f) << "upright on the line";
      finish_slot(3);
      hang_frame();
      ASSERT_EQ(hero->zip_phase, 2);
      // With no length he is already at the top, so the slight upward push of the next frame is
      // enough to take him off the line.
      ASSERT_EQ(hero->hang_length, 0.0f);
      hero->stick_forward = -0.2f;
      hang_frame();
    }
    else
    {
      hang_at({0.0f, 4.5f, 0.0f});
      hero->stick_forward = -1.0f;
      // At y 4.5 the anchor is about 1.53 away, which gives a length of 0.45. A full push takes up
      // 5/60 a frame, so the top comes after about six frames; the bound of 60 keeps a phase that
      // never changes from looping for ever.
      for (int i = 0; i < 60 && hero->zip_phase == 2; ++i)
        hang_frame();
    }
    const std::string at = from_crawl ? "down from a crawl" : "climbed";
    ASSERT_EQ(hero->zip_phase, 3) << at << ": any upward stick reaches the top";
    EXPECT_EQ(slot(3), "HERO_HANG_TO_CRAWL_CEILING") << at;
    EXPECT_FALSE(hero->web_line->is_visible()) << at;
    EXPECT_NEAR(body->get_abs_po().get_y_facing().y, -1.0f, 1e-4f) << at << ": up on the ceiling's normal";
    EXPECT_TRUE(phys()->is_effectively_standing()) << at;
    hang_frame();
    EXPECT_EQ(hero->mode, loco::LOCO_MODE_HANGING) << at << ": until the climb is over";
    finish_slot(3);
    hang_frame();
    EXPECT_EQ(hero->mode, loco::LOCO_MODE_CROUCHED_AND_CRAWLING) << at;
    EXPECT_EQ(hero->prev_mode, loco::LOCO_MODE_HANGING) << at;
    // Gravity has to stay off for a crawler under the ceiling, or it would pull him away from it.
    EXPECT_FALSE(phys()->is_flagged(physical_interface::GRAVITY)) << at;
    EXPECT_TRUE(phys()->is_flagged(physical_interface::ADV_STANDING)) << at;
  }
}

TEST_F(hero_hangs, letting_down_onto_the_floor_stands_the_hero_on_it)
{
  hang_at({0.0f, 2.0f, 0.0f});
  hero->stick_forward = 1.0f;
  // He sinks from y 2 to his standing height of 1, which takes about 12 frames at 5/60 a frame.
  for (int i = 0; i < 60 && hero->zip_phase == 2; ++i)
    hang_frame();
  ASSERT_EQ(hero->zip_phase, 3);
  EXPECT_NEAR(body->get_abs_position().y, 1.0f, 1e-4f) << "a unit above the floor";
  EXPECT_NEAR(hero->hang_line.hit_normal.y, 1.0f, 1e-4f) << "the floor holds him now";
  EXPECT_EQ(slot(3), "HERO_HANG_TO_IDLE");
  EXPECT_TRUE(hero->stop_anim_playing);
  EXPECT_TRUE(phys()->is_flagged(physical_interface::GRAVITY));
  finish_slot(3);
  hang_frame();
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_STANDING_AND_RUNNING);
  EXPECT_FALSE(phys()->is_flagged(physical_interface::ADV_STANDING));
}

// At normal scale a height of 2.5 is within the floor probe's reach and 5 is not; the third row
// shows that the reach grows with the hero. A landing stays in the hanging mode at phase 3 while
// its animation plays, whereas a fall leaves the mode in the same frame.
TEST_F(hero_hangs, the_jump_button_drops_to_a_floor_within_reach_and_falls_over_a_deeper_gap)
{
  struct drop
  {
    float height;
    float scale;
    bool falls;
  } drops[] = {
      {2.5f, 1.0f, false},
      {5.0f, 1.0f, true},
      // Scaled twice in height: the floor probe reaches 6 and the room test 7.6.
      {5.0f, 2.0f, false},
  };
  // A slab high enough for a hero twice as tall to stand under.
  add_prop("SLAB", {20.0f, 9.0f, 0.3f}, {1.0f, 0.25f, 1.0f});
  for (const drop& d : drops)
  {
    const std::string at = std::to_string(&d - drops);
    hang_at({20.0f, d.height, 0.0f});
    // Scaled after the hang has begun, so the line is set up at normal size and the drop is what
    // meets the new height.
    body->set_render_scale({1.0f, d.scale, 1.0f});
    hero->jump_pressed = true;
    hang_frame();
    hero->jump_pressed = false;
    if (d.falls)
    {
      EXPECT_EQ(hero->mode, loco::LOCO_MODE_FALLING) << at;
      EXPECT_EQ(slot(2), "HERO_FALLING") << at;
      EXPECT_EQ(slot(3), "") << at;
    }
    else
    {
      EXPECT_EQ(hero->mode, loco::LOCO_MODE_HANGING) << at;
      EXPECT_EQ(hero->zip_phase, 3) << at;
      EXPECT_EQ(slot(3), "HERO_HANG_TO_IDLE") << at;
      EXPECT_NEAR(hero->hang_line.hit_point.y, 0.0f, 1e-4f) << at << ": the floor below";
    }
    EXPECT_FALSE(hero->web_line->is_visible()) << at;
  }
}

TEST_F(hero_hangs, the_line_breaks_when_the_hero_is_moved_drifts_from_under_the_anchor_or_is_cut_off)
{
  // A sideways shift of 0.15 is tolerated and one of 0.25 is not. The blocking slab sits at the
  // middle of the line from (0, 3, 0) to (0, 6, 0.3), which is (0, 4.5, 0.15). Its row comes last
  // because the slab stays in the hall and would cut the line of a later row.
  struct cut
  {
    const char* what;
    vector3d shift;
    bool pushed;
    bool blocked;
  } cuts[] = {
      {"pushed", {0.0f, 0.0f, 0.0f}, true, false},
      {"drifted", {0.25f, 0.0f, 0.0f}, false, false},
      {"kept", {0.15f, 0.0f, 0.0f}, false, false},
      {"blocked", {0.0f, 0.0f, 0.0f}, false, true},
  };
  for (const cut& c : cuts)
  {
    hang_at({0.0f, 3.0f, 0.0f});
    if (c.blocked)
      add_prop((std::string("SLAB_") + c.what).c_str(), {0.0f, 4.5f, 0.15f}, {0.5f, 0.1f, 0.5f});
    place(body, body->get_abs_position() + c.shift);
    // The two halves of the frame are called directly, as hang_frame would invalidate the delta
    // and wipe out the push.
    hero->update_mode_hanging(frame);
    if (c.pushed)
      body->set_frame_delta_trans({0.0f, 0.0f, 0.01f}, frame);
    else
      body->invalidate_frame_delta();
    hero->process_movement_hanging(frame);
    const bool breaks = std::string(c.what) != "kept";
    EXPECT_EQ(hero->mode, breaks ? loco::LOCO_MODE_JUMPING : loco::LOCO_MODE_HANGING) << c.what;
    if (!breaks)
      continue;
    EXPECT_EQ(slot(3), "HERO_JUMP_FLY") << c.what;
    EXPECT_FALSE(hero->web_line->is_visible()) << c.what;
  }
}

TEST_F(hero_hangs, an_anchor_that_leaves_the_world_is_forgotten_and_the_line_breaks)
{
  entity* slab = add_prop("SLAB", {20.0f, 5.0f, 0.3f}, {1.0f, 0.25f, 1.0f});
  // Without the extra frame the slab goes while the web is still unshot; with it, the line already
  // hangs from the slab.
  for (const bool attached : {false, true})
  {
    hero_at(loco::LOCO_MODE_FALLING, {20.0f, 1.0f, 0.0f});
    // The first pass destroyed its slab, so the second needs a new anchor to find.
    if (!slab)
      slab = add_prop("SLAB2", {20.0f, 5.0f, 0.3f}, {1.0f, 0.25f, 1.0f});
    ASSERT_TRUE(find_ceiling());
    ASSERT_EQ(hero->zip_line.hit_entity, slab);
    hero->mode = loco::LOCO_MODE_HANGING;
    hero->process_movement_hanging(frame);
    if (attached)
      hang_frame();
    const vector3d last_point = hero->hang_line.hit_point;
    world->destroy_entity(slab);
    slab = nullptr;
    hang_frame();
    EXPECT_EQ(hero->mode, loco::LOCO_MODE_JUMPING) << attached;
    EXPECT_EQ(hero->hang_line.hit_entity, nullptr) << attached;
    EXPECT_EQ(distance(hero->hang_line.hit_point, last_point), 0.0f) << attached << ": the line keeps its last point";
  }
}

TEST_F(hero_hangs, the_zip_button_zips_from_the_line_to_its_anchor)
{
  hang_at({0.0f, 3.0f, 0.0f});
  hero->button_b.pressed = true;
  hang_frame();
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_ZIPPING);
  EXPECT_EQ(hero->zip_kind, 1);
  // Exactly zero: the zip takes over the hang's anchor point unchanged.
  EXPECT_EQ(distance(hero->zip_line.hit_point, hero->hang_line.hit_point), 0.0f);
  EXPECT_EQ(slot(3), "");
}

TEST_F(hero_hangs, on_the_ground_the_web_modifier_and_zip_buttons_hang_the_hero_under_the_ceiling)
{
  hero_at(loco::LOCO_MODE_STANDING_AND_RUNNING, {0.0f, 1.0f, 0.0f});
  stand();
  // Here the hang is reached through pressed controls and whole steps, not by setting the mode.
  // The delta is still invalidated first, or the hero's last movement could count as a push.
  const auto world_frame = [this] {
    body->invalidate_frame_delta();
    step();
    next();
  };
  press(188);
  press(zip_control);
  world_frame();
  // Let go before the next frame, because on the line the zip button means a zip to the anchor.
  release(zip_control);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_HANGING);
  EXPECT_TRUE(goal->hang_started);
  EXPECT_EQ(slot(3), "HERO_IDLE_TO_HANG");
  finish_slot(3);
  world_frame();
  EXPECT_TRUE(hero->web_attached);
  EXPECT_EQ(hero->zip_phase, 2);
  EXPECT_TRUE(hero->hanging());
  // Pushing the stick up climbs, although the tests above climb with a negative stick_forward: the
  // two have opposite signs.
  stick(0.0f, 1.0f);
  const float y = body->get_abs_position().y;
  world_frame();
  world_frame();
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_HANGING);
  EXPECT_GT(body->get_abs_position().y, y) << "the stick pushed up climbs";
}
