/*
 * Checks the goal that keeps a standing character animated: which idle it picks, when a fidget
 * interrupts it, when it speaks an idle line, and what it does to the character's flags and
 * physics. The fixture gives a character a chosen set of animations and a tuning block, and the
 * tests then enter service and advance the goal by hand. What plays is read back as a file name,
 * so the choice shows directly. Randomness is kept out by a variation of 0, which makes the fidget
 * timer exact.
 */
#include "voice_groups.h"
#include "ai/ai_locomotion_direct.h"
#include "ai_fixture.h"
#include "core/chunk_file.h"
#include "core/script_handle.h"
#include "entity/physical_interface.h"

#include <gtest/gtest.h>

namespace
{
using anim_list = std::vector<anim_info_source::anim>;

// One file for each id, so the file found playing tells which id the goal asked for.
anim_info_source::anim named(const char* id, const char* file) { return {id, {{1, file, {}}}}; }

class idle_goal : public ai_fixture
{
protected:
  // A character with the animations and an idle goal tuned by the block.
  idle_ai_goal* idler(const char* name, const anim_list& anims, const char* block = "chunkend")
  {
    entity* e = character(name);
    if (!anims.empty())
      give_animations(disc, e, anims);
    ai_interface* ai = e->ai_ifc();
    auto* g = static_cast<idle_ai_goal*>(ai->add_goal(std::make_unique<idle_ai_goal>(ai)));
    disc.write("idle_goal.ent", block);
    chunk_file f;
    f.open(stringx("idle_goal.ent"), 0x101);
    g->read_data(f);
    return g;
  }
  // Makes a new character each time, so it can serve several idlers in one test.
  void threaten(idle_ai_goal* g) { g->get_owner()->set_current_threat(character("THREAT")); }
  ett_manager anim_cache;
};

const anim_list all_idles = {named("IDLE", "idle"), named("COMBAT_IDLE", "combat_idle"),
                             named("CROUCH_IDLE", "crouch_idle"), named("IDLE_WALL", "idle_wall")};
} // namespace

TEST_F(idle_goal, the_idle_animation_follows_wall_crouch_and_threat_with_its_fallbacks)
{
  // A wall comes before crouching, and crouching before a threat. A missing animation falls
  // through to the next that applies: crouched and threatened without CROUCH_IDLE gives
  // combat_idle, and without COMBAT_IDLE as well gives idle. Off a missing IDLE_WALL it goes to
  // idle, and with none of the four nothing plays.
  struct idle_case
  {
    bool wall, crouched, threat;
    std::vector<const char*> missing;
    const char* want;
  } cases[] = {
      {false, false, false, {}, "idle"},
      {false, true, false, {}, "crouch_idle"},
      {false, true, false, {"CROUCH_IDLE"}, "idle"},
      {false, true, true, {"CROUCH_IDLE"}, "combat_idle"},
      {false, true, true, {"CROUCH_IDLE", "COMBAT_IDLE"}, "idle"},
      {false, false, true, {}, "combat_idle"},
      {false, false, true, {"COMBAT_IDLE"}, "idle"},
      {true, true, false, {}, "idle_wall"},
      {true, false, false, {"IDLE_WALL"}, "idle"},
      {false, false, false, {"IDLE", "COMBAT_IDLE", "CROUCH_IDLE", "IDLE_WALL"}, ""},
  };
  int n = 0;
  for (const idle_case& c : cases)
  {
    anim_list anims;
    for (const auto& a : all_idles)
      if (std::none_of(c.missing.begin(), c.missing.end(), [&](const char* m) { return a.id == m; }))
        anims.push_back(a);
    // Each case on its own character, so that each has its own table.
    const std::string name = "IDLER" + std::to_string(n++);
    // The row that lacks every idle still gets one unrelated animation, so that it tests a table
    // without idles and not a character without a table.
    idle_ai_goal* g = idler(name.c_str(), anims.empty() ? anim_list{named("OTHER", "other")} : anims);
    entity* e = g->get_my_entity();
    // Where no idle is left, OTHER has to play, which proves the table was loaded. In the other
    // rows the second half is true and the play may fail.
    ASSERT_TRUE(e->ai_ifc()->play_animation("OTHER", 0, 0x4, nullptr, false) || !anims.empty());
    // There is no wall flag: the goal judges by how the character is turned. The second vector,
    // upright for a standing character, lies level here.
    if (c.wall)
      e->set_rel_po(po({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}));
    e->ai_ifc()->set_flag(ai_interface::flag_crouched, c.crouched);
    if (c.threat)
      threaten(g);
    g->going_into_service();
    EXPECT_EQ(playing(e, 0), c.want) << name << " wall " << c.wall << " crouched " << c.crouched << " threat "
                                     << c.threat;
  }
}

TEST_F(idle_goal, a_change_of_posture_or_threat_in_service_restarts_the_idle)
{
  idle_ai_goal* g = idler("A", all_idles);
  entity* e = g->get_my_entity();
  g->going_into_service();
  EXPECT_EQ(playing(e, 0), "idle");
  // Setting the flag changes nothing by itself. The goal compares the posture on its next frame
  // and swaps the animation without leaving service.
  e->ai_ifc()->set_flag(ai_interface::flag_crouched, true);
  g->frame_advance(0.1f);
  EXPECT_EQ(playing(e, 0), "crouch_idle");
  e->ai_ifc()->set_flag(ai_interface::flag_crouched, false);
  threaten(g);
  g->frame_advance(0.1f);
  EXPECT_EQ(playing(e, 0), "combat_idle");
}

TEST_F(idle_goal, fidgets_keep_their_timer_and_play_once_over_the_idle)
{
  idle_ai_goal* g = idler("A", {named("IDLE", "idle"), named("FIDGET", "fidget"), named("CROUCH_FIDGET", "crouch_fidget")},
                          "fidget_time 1 fidget_time_var 0 chunkend");
  entity* e = g->get_my_entity();
  g->going_into_service();
  EXPECT_FLOAT_EQ(g->fidget_countdown, 1.0f);
  // Two steps of 0.6 add up to 1.2: the first leaves the countdown of 1 running, the second takes
  // it past its end.
  g->frame_advance(0.6f);
  EXPECT_FALSE(g->is_fidgeting());
  g->frame_advance(0.6f);
  EXPECT_TRUE(g->is_fidgeting());
  EXPECT_EQ(playing(e, 0), "fidget");
  EXPECT_FLOAT_EQ(g->fidget_countdown, 1.0f) << "drawn again as it starts";
  g->frame_advance(5.0f);
  EXPECT_FLOAT_EQ(g->fidget_countdown, 1.0f) << "the timer waits while a fidget plays";
  // Ends the fidget by hand, since the goal learns that it is over from the animation no longer
  // playing.
  e->kill_anim(0);
  g->frame_advance(0.1f);
  EXPECT_FALSE(g->is_fidgeting());
  EXPECT_EQ(playing(e, 0), "idle") << "the idle again once the fidget has finished";

  e->ai_ifc()->set_flag(ai_interface::flag_crouched, true);
  // The two steps make 1.1 seconds, enough to run out the countdown of 1, and the posture now
  // selects the crouching fidget.
  g->frame_advance(1.0f);
  g->frame_advance(0.1f);
  EXPECT_EQ(playing(e, 0), "crouch_fidget");
}

TEST_F(idle_goal, without_a_fidget_or_with_fidgets_off_or_carried_no_fidget_plays)
{
  idle_ai_goal* plain = idler("PLAIN", {named("IDLE", "idle")}, "fidget_time 1 fidget_time_var 0 chunkend");
  plain->going_into_service();
  // A step of exactly the countdown is enough to run it out. The attempt finds no FIDGET and the
  // timer starts over, so the goal does not try again on each frame.
  plain->frame_advance(1.0f);
  EXPECT_FALSE(plain->is_fidgeting());
  EXPECT_FLOAT_EQ(plain->fidget_countdown, 1.0f) << "redrawn at the attempt";
  EXPECT_EQ(playing(plain->get_my_entity(), 0), "idle");

  // A fidget_time of 0 switches fidgets off, so even 100 seconds bring none.
  idle_ai_goal* off = idler("OFF", {named("IDLE", "idle"), named("FIDGET", "fidget")}, "fidget_time 0 chunkend");
  off->going_into_service();
  const float before = off->fidget_countdown;
  off->reset_fidget();
  EXPECT_FLOAT_EQ(off->fidget_countdown, before) << "not redrawn while off";
  off->frame_advance(100.0f);
  EXPECT_FALSE(off->is_fidgeting());

  idle_ai_goal* carried = idler("CARRIED", {named("IDLE", "idle"), named("FIDGET", "fidget")},
                                "fidget_time 1 fidget_time_var 0 chunkend");
  // An owner in the grapple interface marks the character as held by another, which keeps the
  // fidget from starting although its animation is there.
  carried->get_owner()->create_grapple_ifc()->owner = script_handles::of(character("CARRIER"));
  carried->going_into_service();
  carried->frame_advance(1.0f);
  EXPECT_FALSE(carried->is_fidgeting());
  EXPECT_FLOAT_EQ(carried->fidget_countdown, 1.0f);
}

TEST_F(idle_goal, idle_lines_wait_for_their_time_and_for_the_threat_to_go)
{
  idle_ai_goal* g = idler("A", {named("IDLE", "idle")}, "fidget_vo_time 2 chunkend");
  give_voice(disc, g->get_my_entity());
  ai_voice_box& voice = g->get_owner()->get_voice_box();
  g->going_into_service();
  threaten(g);
  // Three seconds pass, more than the 2 a line waits, yet the threat holds it back.
  for (int i = 0; i < 30; ++i)
    g->frame_advance(0.1f);
  EXPECT_FALSE(voice.queued) << "held while there is a threat";
  g->get_owner()->set_current_threat(nullptr);
  // The wait counts in full from when the threat goes: seven steps make 1.75 and the eighth makes
  // 2. Quarters add up without rounding, so the line comes on exactly that step.
  for (int i = 0; i < 7; ++i)
    g->frame_advance(0.25f);
  EXPECT_FALSE(voice.queued);
  g->frame_advance(0.25f);
  EXPECT_EQ(queued_line(voice), VOICE_IDLE);
  EXPECT_FLOAT_EQ(voice.priority, 0.01f);
  EXPECT_FLOAT_EQ(voice.volume, 1.0f);
  // Queuing the line starts the wait for the next one.
  EXPECT_FLOAT_EQ(g->vo_countdown, 2.0f);
}

TEST_F(idle_goal, in_service_it_clears_lying_states_holds_an_immobile_character_and_faces_its_enemy)
{
  idle_ai_goal* g = idler("A", {named("IDLE", "idle")}, "immobile_idle face_enemy chunkend");
  ai_interface* ai = g->get_owner();
  entity* e = g->get_my_entity();
  // Made before entry, because entering service is what sets IMMOVABLE on it.
  physical_interface* phys = e->create_physical_ifc();
  // States a character could still carry from an earlier goal. Entry has to clear them, or it
  // would idle while marked as lying down.
  ai->set_flag(ai_interface::flag_prone_front | ai_interface::flag_knocked_down, true);
  ai->flags2 |= ai_interface::flags2_item_explosion;
  g->going_into_service();
  EXPECT_FALSE(ai->is_prone());
  EXPECT_FALSE(ai->get_flag(ai_interface::flag_knocked_down));
  EXPECT_EQ(ai->flags2 & ai_interface::flags2_item_explosion, 0u);
  EXPECT_TRUE(phys->is_flagged(physical_interface::IMMOVABLE));

  // Facing is done by the locomotion, so one is installed before the frame that should turn the
  // character.
  ai->set_locomotion(std::make_unique<ai_locomotion_direct>(ai));
  entity* threat = character("THREAT");
  // Off to the side at x 4, so that the character has to turn to face it.
  threat->set_rel_po(po({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {4.0f, 0.0f, 0.0f}));
  ai->set_current_threat(threat);
  g->frame_advance(0.1f);
  EXPECT_TRUE(ai->get_locomotion()->is_facing()) << "it turns toward the threat";

  // Leaving undoes what entry did: the character can be moved again and the idle is stopped.
  g->going_out_of_service();
  EXPECT_FALSE(phys->is_flagged(physical_interface::IMMOVABLE));
  EXPECT_EQ(playing(e, 0), "");
}

TEST_F(idle_goal, switches_read_from_scripts_are_truncated_and_copies_keep_the_tuning)
{
  idle_ai_goal* g = idler("A", {}, "fidget_time 4 fidget_vo_time 7 face_enemy non_face_enemy immobile_idle chunkend");
  float v = -1.0f;
  // Numbers lose their fraction before they become a switch: 0.7 turns into 0, which is off, and
  // -2 is not zero, so it is on and reads back as 1.
  ASSERT_TRUE(g->set_num(pstring("IMMOBILE_IDLE"), 0.7f));
  ASSERT_TRUE(g->get_num(pstring("IMMOBILE_IDLE"), v));
  EXPECT_FLOAT_EQ(v, 0.0f);
  ASSERT_TRUE(g->set_num(pstring("FACE_ENEMY"), -2.0f));
  ASSERT_TRUE(g->get_num(pstring("FACE_ENEMY"), v));
  EXPECT_FLOAT_EQ(v, 1.0f);
  EXPECT_FALSE(g->set_num(pstring("MAX_DIST"), 1.0f));
  g->priority_mod = 3.0f;
  // The caller owns the copy. It takes the times and switches, including those changed since the
  // block was read, while priority_mod starts again at 1.
  std::unique_ptr<ai_goal> copy(g->make_copy(g->get_owner()));
  auto* c = static_cast<idle_ai_goal*>(copy.get());
  EXPECT_EQ(c->get_type(), pstring("IDLE"));
  EXPECT_FLOAT_EQ(c->fidget_time, 4.0f);
  EXPECT_FLOAT_EQ(c->fidget_vo_time, 7.0f);
  EXPECT_TRUE(c->face_enemy);
  EXPECT_FALSE(c->immobile_idle);
  EXPECT_FLOAT_EQ(c->priority_mod, 1.0f);
}
