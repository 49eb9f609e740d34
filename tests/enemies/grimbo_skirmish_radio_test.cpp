/*
 * Plays Grimbo and his glider, two fighters running the same goal type, through hail, pickup,
 * mount and dismount, and judges them mainly by the text notices the goals send out. The fixture
 * catches the notices through a global hook in one list; its helpers search that list or step
 * frames until a line turns up. A case asks for a hail or a dismount by setting a number on the
 * rider's goal, lets frames pass, then checks notices, goal states and who rides whom. Some cases
 * step one goal directly, to slip a change in between two decisions.
 */
#include "ai/ai_hooks.h"
#include "ai/ai_links.h"
#include "ai/ai_route_fixture.h"
#include "enemies/grimbo/grimbo_skirmish_ai_goal.h"
#include "entity/physical_interface.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr float frame = 1.0f / 30.0f;
using S = grimbo_skirmish_ai_goal;

// The hook's lambda captures nothing, so the list has to live outside the fixture. It outlasts a
// case, which is why SetUp empties it.
std::vector<std::string> notices;

// Grimbo on foot and his glider, both with the skirmish goal on one team; the glider can be
// ridden. Every notice of the two goals is kept in order.
class glider_radio : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    grimbo = fighter("GRIMBO", {0.0f, 0.0f, 0.0f});
    glider = fighter("GLIDER", {0.0f, 0.0f, 2.5f});
    read_goals(grimbo, "grimbo_skirmish:\nchunkend");
    read_goals(glider, "vehicle:\nchunkend\ngrimbo_skirmish:\nchunkend", "glider.txt");
    glider->ai_ifc()->create_vehicle_ifc()->name = stringx("GRIMBO_GLIDER");
    rider_goal = skirmish(grimbo);
    glider_goal = skirmish(glider);
    notices.clear();
    g_ai_service_hooks.event_line = [](const char* text) { notices.push_back(text); };
  }
  void TearDown() override
  {
    // Unhooked before the base fixture tears down, so a notice sent during the teardown no longer
    // reaches the list.
    g_ai_service_hooks.event_line = nullptr;
    fight_fixture::TearDown();
  }
  // Null when the goal is absent or of another type. The first case asserts both pointers; the
  // others use them unchecked.
  static S* skirmish(entity* e) { return dynamic_cast<S*>(e->ai_ifc()->get_goal(pstring("GRIMBO_SKIRMISH"))); }
  // Matches a whole line, sent at any time since the list was last cleared. A case with two halves
  // must clear it in between.
  bool heard(const std::string& line) const { return std::find(notices.begin(), notices.end(), line) != notices.end(); }
  // Frames until the notice, at most n; whether it came.
  bool until(const std::string& line, int n = 300)
  {
    // The list is searched before each frame, so a line already in it costs no frame. 300 frames
    // are ten seconds at this step.
    for (int i = 0; i < n && !heard(line); ++i)
      frames(1, frame);
    return heard(line);
  }
  bool rides_glider() const { return grimbo->ai_ifc()->get_vehicle_slave() == glider->ai_ifc(); }
  // The notices' order: each of the lines comes after the one before.
  void expect_in_order(std::initializer_list<const char*> lines) const
  {
    // Other notices may stand between the listed ones: the search runs on from the last match and
    // skips what it was not asked for.
    auto at = notices.begin();
    for (const char* line : lines)
    {
      at = std::find(at, notices.end(), std::string(line));
      // A fatal check inside a helper leaves the helper, not the case, so the checks after the
      // call still run.
      ASSERT_NE(at, notices.end()) << "missing or out of order: " << line;
    }
  }

  entity* grimbo = nullptr;
  entity* glider = nullptr;
  S* rider_goal = nullptr;
  S* glider_goal = nullptr;
};
} // namespace

TEST_F(glider_radio, a_hail_meets_the_glider_by_radio_and_mounts_it)
{
  ASSERT_NE(rider_goal, nullptr);
  ASSERT_NE(glider_goal, nullptr);
  EXPECT_TRUE(grimbo->ai_ifc()->set_goal_num(pstring("GRIMBO_SKIRMISH"), pstring("HAIL_GLIDER"), 1.0f));
  ASSERT_TRUE(until("Mounting glider"));
  // The ride is checked three frames after the notice, since the notice announces the mounting and
  // does not prove it done.
  frames(3, frame);
  EXPECT_TRUE(rides_glider());
  expect_in_order({"Awaiting stand state", "Awaiting standing state", "Broadcast pickup request",
                   "Received pickup message (We get signal...)", "Pickup acknowledged, enroute",
                   "Acknowledge recieved, enroute to rendevous", "In position, awaiting glider", "Glider pickup finish",
                   "Mounting glider"});
  EXPECT_EQ(glider_goal->rendezvous.y, 1.0f) << "a unit above where grimbo called from";
  EXPECT_FALSE(rider_goal->hail_requested);
  EXPECT_EQ(rider_goal->brain.get_state(), S::BRAIN_HOVER);
  EXPECT_TRUE(std::any_of(recorded().begin(), recorded().end(), [](const hook_call& c) {
    return c.signature == "grimbo_ground_zero_finish(entity,vector3d)";
  })) << "the hail's wave has ended";
}

TEST_F(glider_radio, a_hail_nobody_answers_times_out_after_three_seconds)
{
  // With its radio off the glider never answers, so the hail stays without a partner until its
  // time runs out.
  glider->ai_ifc()->get_radio().on = false;
  rider_goal->set_num(pstring("HAIL_GLIDER"), 1.0f);
  ASSERT_TRUE(until("Broadcast pickup request"));
  int broadcasts = 0;
  for (int i = 0; i < 200 && !heard("Cancel hail, due to timeout"); ++i)
  {
    frames(1, frame);
    // Counts the frames whose newest notice is the call, one at most per frame. Three seconds at
    // 30 frames a second give 90; the margin of 2 covers the frames at either end. The list cannot
    // be empty here, as the first call was heard above.
    broadcasts += notices.back() == "Broadcast pickup request";
  }
  EXPECT_TRUE(heard("Cancel hail, due to timeout"));
  EXPECT_NEAR(broadcasts, 90, 2) << "three seconds of calls";
  EXPECT_TRUE(heard("Hail aborted"));
  EXPECT_FALSE(heard("NAK'ing glider because of cancel / out of time")) << "no partner to refuse";
  EXPECT_FALSE(rider_goal->hail_requested) << "a script must ask again";
  EXPECT_FALSE(rides_glider());
}

TEST_F(glider_radio, a_cancelled_hail_refuses_the_glider_which_aborts_its_pickup)
{
  // Far enough that the glider must fly a while.
  glider->set_rel_po(po(vector3d{0.0f, 0.0f, 1.0f}, vector3d{0.0f, 1.0f, 0.0f}, vector3d{0.0f, 0.0f, -4.5f}));
  rider_goal->set_num(pstring("HAIL_GLIDER"), 1.0f);
  ASSERT_TRUE(until("Acknowledge recieved, enroute to rendevous"));
  // Cleared between votes: the goal's next frame cancels. (Left to the vote, the goal's
  // priority falls and its leaving service refuses the glider instead.)
  rider_goal->set_num(pstring("HAIL_GLIDER"), 0.0f);
  rider_goal->frame_advance(frame);
  // One second is enough for the refusal to cross; the longer default would hide a glider that
  // only gives up at the end of its flight.
  ASSERT_TRUE(until("Pickup aborted", 30));
  expect_in_order({"Cancel hail, due to cancel", "NAK'ing glider because of cancel / out of time", "Hail aborted",
                   "Got NAK'ed by grimbo", "Pickup aborted"});
  EXPECT_EQ(glider_goal->brain.get_state(), S::BRAIN_HOVER);
  EXPECT_FALSE(rides_glider());
}

TEST_F(glider_radio, a_glider_leaving_service_refuses_grimbo_who_aborts)
{
  glider->set_rel_po(po(vector3d{0.0f, 0.0f, 1.0f}, vector3d{0.0f, 1.0f, 0.0f}, vector3d{0.0f, 0.0f, -4.5f}));
  rider_goal->set_num(pstring("HAIL_GLIDER"), 1.0f);
  ASSERT_TRUE(until("Acknowledge recieved, enroute to rendevous"));
  // Called by hand while the pickup is under way, so the refusal now comes from the glider's side
  // and Grimbo has to give up the hail.
  glider_goal->going_out_of_service();
  EXPECT_TRUE(heard("NAK'ing grimbo, out of service"));
  glider_goal->priority_mod = 0.0f;
  ASSERT_TRUE(until("Hail aborted", 30));
  expect_in_order({"NAK'ing grimbo, out of service", "Got NAK'ed by glider", "Hail aborted"});
  EXPECT_FALSE(rides_glider());
}

TEST_F(glider_radio, a_hail_leaving_service_without_a_partner_keeps_its_wave)
{
  glider->ai_ifc()->get_radio().on = false;
  rider_goal->set_num(pstring("HAIL_GLIDER"), 1.0f);
  ASSERT_TRUE(until("Broadcast pickup request"));
  ASSERT_EQ(rider_goal->brain.get_state(), S::BRAIN_HAILING);
  ASSERT_EQ(rider_goal->partner_info.target, nullptr) << "the glider cannot hear";
  // 77 is a mere marker: if leaving service cleared the field, the check below would see another
  // value. The two assertions above make sure the hail is running and has no partner, the one
  // situation this case is about.
  rider_goal->hail_action = 77;
  rider_goal->going_out_of_service();
  EXPECT_EQ(rider_goal->hail_action, 77u) << "forgotten only with the partner it refuses";
  EXPECT_FALSE(heard("NAK'ing glider, out of service"));
}

TEST_F(glider_radio, any_message_during_a_pickup_is_noted_but_only_a_refusal_aborts_it)
{
  glider->set_rel_po(po(vector3d{0.0f, 0.0f, 1.0f}, vector3d{0.0f, 1.0f, 0.0f}, vector3d{0.0f, 0.0f, -4.5f}));
  rider_goal->set_num(pstring("HAIL_GLIDER"), 1.0f);
  ASSERT_TRUE(until("Pickup acknowledged, enroute"));
  ASSERT_EQ(glider_goal->brain.get_state(), S::BRAIN_PICKUP);
  const int step = glider_goal->pickup_step;
  // Cleared so that what is heard below can only come from the message sent next.
  notices.clear();
  // The sender is a third fighter, though the notice checked below names Grimbo: the notice does
  // not tell who sent the message.
  entity* other = fighter("OTHER", {3.0f, 0.0f, 0.0f});
  ai_radio_message chatter(other->ai_ifc(), static_cast<eRadioMessage>(6), -1000.0f);
  other->ai_ifc()->send_message(glider->ai_ifc(), chatter);
  glider_goal->frame_advance(frame);
  EXPECT_TRUE(heard("Got NAK'ed by grimbo")) << "the notice comes for any message";
  EXPECT_FALSE(heard("Pickup aborted"));
  EXPECT_GE(glider_goal->pickup_step, step);
  // Together with the check above, the pickup may stay at its step or move on, but must not fall
  // back or reach step 4.
  EXPECT_LT(glider_goal->pickup_step, 4) << "kind 6 is no refusal";
}

TEST_F(glider_radio, a_second_acknowledgement_is_refused)
{
  // This fighter is given no goals here, so the reply is read straight from its radio.
  entity* other = fighter("GLIDER2", {0.0f, 0.0f, -2.0f});
  rider_goal->set_num(pstring("HAIL_GLIDER"), 1.0f);
  ASSERT_TRUE(until("Acknowledge recieved, enroute to rendevous"));
  ai_radio_message ack(other->ai_ifc(), static_cast<eRadioMessage>(6), -1000.0f);
  other->ai_ifc()->send_message(grimbo->ai_ifc(), ack);
  frames(1, frame);
  EXPECT_TRUE(heard("NAK'ing extra glider ack (This shouldn't happen...)"));
  EXPECT_EQ(other->ai_ifc()->get_radio().get_message().kind, 7) << "refused by radio";
}

TEST_F(glider_radio, a_dismount_on_request_passes_finished_then_aborted)
{
  // Mounted directly, without a hail, so the notices concern the dismount alone.
  ASSERT_TRUE(grimbo->ai_ifc()->mount_vehicle(glider->ai_ifc()));
  rider_goal->set_num(pstring("DISMOUNT_GLIDER"), 1.0f);
  ASSERT_TRUE(until("Dismount finished", 10));
  EXPECT_FALSE(rides_glider());
  // One more step of the goal lets it close the dismount, which ends with the aborted notice and
  // hovering even after a success.
  rider_goal->frame_advance(frame);
  expect_in_order({"Dismounting glider", "Dismount finished", "Dismount aborted"});
  EXPECT_EQ(rider_goal->brain.get_state(), S::BRAIN_HOVER);

  // Taken back before it happens: no dismount.
  ASSERT_TRUE(grimbo->ai_ifc()->mount_vehicle(glider->ai_ifc()));
  // Without this the finished and aborted notices of the first half would still be in the list and
  // decide the checks below.
  notices.clear();
  rider_goal->set_num(pstring("DISMOUNT_GLIDER"), 1.0f);
  ASSERT_TRUE(until("Dismounting glider", 10));
  // Withdrawn after the dismount is announced and before the goal's next step, which would
  // otherwise carry it out.
  rider_goal->set_num(pstring("DISMOUNT_GLIDER"), 0.0f);
  rider_goal->frame_advance(frame);
  EXPECT_TRUE(heard("Dismount aborted"));
  EXPECT_FALSE(heard("Dismount finished"));
  EXPECT_TRUE(rides_glider());
}

TEST_F(glider_radio, a_blast_over_walkable_ground_knocks_grimbo_off)
{
  world->set_polypath(grid_mesh(5, 2.0f, {-5.0f, 0.0f, -5.0f}));
  ASSERT_TRUE(grimbo->ai_ifc()->mount_vehicle(glider->ai_ifc()));
  rider_goal->enable_falloff_glider = 1.0f;
  rider_goal->going_into_service();
  entity* the_hero = hero({0.0f, 0.0f, 4.0f});
  // Both hits share their source, strength and direction and differ in kind alone. The gun comes
  // first because a request already set by the blast would spoil its check.
  hit(grimbo, the_hero, 5, DAMAGE_GUN, {0, 0, 1});
  EXPECT_FALSE(rider_goal->dismount_requested) << "only a blast";
  hit(grimbo, the_hero, 5, DAMAGE_BLAST, {0, 0, 1});
  EXPECT_TRUE(rider_goal->dismount_requested);
  ASSERT_TRUE(until("Dismount finished", 10));
  EXPECT_FALSE(rides_glider());
}

TEST_F(glider_radio, no_call_goes_out_before_grimbo_stands_and_the_limit_counts_from_then)
{
  physical_interface* body = give_physics(grimbo, true, false);
  body->forget_standing();
  glider->ai_ifc()->get_radio().on = false;
  rider_goal->set_num(pstring("HAIL_GLIDER"), 1.0f);
  // 120 steps are four seconds, longer than the three-second limit. Had the limit been running
  // from the request, the hail would have timed out; instead the timer still holds its full 3.0.
  for (int i = 0; i < 120; ++i)
  {
    // Repeated before each step so the goal never finds him standing. The goal is stepped alone,
    // without the world's frames.
    body->forget_standing();
    rider_goal->frame_advance(frame);
  }
  EXPECT_TRUE(heard("Awaiting stand state"));
  EXPECT_FALSE(heard("Broadcast pickup request")) << "four seconds stumbling, and no call";
  EXPECT_FALSE(heard("Cancel hail, due to timeout"));
  EXPECT_FLOAT_EQ(rider_goal->hail_timer, 3.0f);
}
