/*
 * Checks how several characters share the job of raising an alarm. All pushers compete for two
 * slots: the holder of the primary one scores 1.7, the holder of the secondary one 0.16, and one
 * without a slot 0. A pusher in service runs to its switch and flicks it on arrival, and gives up
 * once the alarm is on. Slots and the count of pushers are common to all instances, so scoring,
 * leaving or destroying one goal changes what the next gets, and the order of calls matters. Where
 * that order must be exact, the tests call the goals by hand instead of running frames.
 */
#include "behaviour_level.h"

#include "ai/alarm_pusher_ai_goal.h"
#include "entity/switch_obj.h"

#include <gtest/gtest.h>

namespace
{
class ai_alarms : public behaviour_level
{
protected:
  switch_obj* lever(const char* name, const vector3d& at, bool alarm)
  {
    // Handed to the world below, which is also what destroys it; the tests only borrow the
    // pointer.
    auto* s = new switch_obj(entity_id(name), EFLAG_VISIBLE);
    s->set_alarm(alarm);
    world->add_to_entities(s);
    place(s, at);
    return s;
  }
  alarm_pusher_ai_goal* pusher(const char* name, const vector3d& at)
  {
    return give<alarm_pusher_ai_goal>(walker(name, at, evil_1, all_good));
  }
  // Without such a flag or a held threat the goal scores 0, so tests that score it by hand call
  // this first.
  static void trouble(ai_goal* g) { g->get_owner()->set_flag(ai_interface::flag_new_threat, true); }
};
} // namespace

TEST_F(ai_alarms, of_three_pushers_the_first_takes_the_primary_slot_the_second_the_secondary_and_the_third_none)
{
  lever("ALARM", {0, 0, 4}, true);
  alarm_pusher_ai_goal* a = pusher("A", {-3, 0, -3});
  alarm_pusher_ai_goal* b = pusher("B", {0, 0, -3});
  alarm_pusher_ai_goal* c = pusher("C", {3, 0, -3});
  // No trouble flag is set by hand here: the pushers have to notice this enemy during the frame.
  character("HERO", {0, 0, 0}, good_1, 0);
  frames(1);
  EXPECT_FLOAT_EQ(a->priority, 1.7f);
  EXPECT_FLOAT_EQ(b->priority, 0.16f);
  EXPECT_FLOAT_EQ(c->priority, 0.0f);
  EXPECT_EQ(alarm_pusher_ai_goal::get_pusher(0), a);
  EXPECT_EQ(alarm_pusher_ai_goal::get_pusher(1), b);
  EXPECT_TRUE(a->is_raising_alarm());
  EXPECT_TRUE(b->is_in_service());
  EXPECT_FALSE(c->is_in_service());
  EXPECT_EQ(alarm_pusher_ai_goal::get_pusher_count(), 3);
}

TEST_F(ai_alarms, the_primary_flicks_the_alarm_and_every_pusher_then_gives_up_the_secondary_moving_up)
{
  switch_obj* alarm = lever("ALARM", {0, 0, 4}, true);
  alarm_pusher_ai_goal* a = pusher("A", {-2, 0, -1});
  alarm_pusher_ai_goal* b = pusher("B", {3, 0, -3});
  character("HERO", {0, 0, 0}, good_1, 0);
  // The primary has to run to the switch first; 300 frames is only the cap on the wait.
  ASSERT_TRUE(frames_until([&] { return alarm->get_state() != 0; }, 300));
  EXPECT_EQ(alarm->get_flicked_by(), a->get_my_entity());
  EXPECT_FALSE(a->is_raising_alarm());
  // The goals learn that the alarm is on when they are scored again, which takes one more frame
  // after the flick.
  frames(1);
  EXPECT_FLOAT_EQ(a->priority, 0.0f) << "the alarm is on";
  EXPECT_FALSE(a->is_in_service());
  EXPECT_FLOAT_EQ(b->priority, 0.0f);
  EXPECT_EQ(alarm_pusher_ai_goal::get_pusher(0), nullptr) << "both have left their slots";
  EXPECT_EQ(alarm_pusher_ai_goal::get_pusher(1), nullptr);
  EXPECT_EQ(a->get_button(), nullptr) << "a chosen switch is forgotten";
}

TEST_F(ai_alarms, arrived_within_2_5_m_it_flicks_and_beyond_it_plans_the_run_again)
{
  // The switch stands between the two at 2.6 and 2.4, either side of the 2.5 limit.
  switch_obj* alarm = lever("ALARM", {0, 0, 4}, true);
  alarm_pusher_ai_goal* far = pusher("FAR", {-2.6f, 0, 4});
  alarm_pusher_ai_goal* near = pusher("NEAR", {2.4f, 0, 4});
  // With the brains inactive the goals are scored and entered by hand, so FAR surely gets the
  // primary slot and NEAR the secondary.
  for (alarm_pusher_ai_goal* g : {far, near})
    g->get_owner()->set_flag(ai_interface::flag_active, false);
  trouble(far);
  ASSERT_FLOAT_EQ(far->calculate_priority(0.1f), 1.7f);
  far->going_into_service();
  trouble(near);
  ASSERT_FLOAT_EQ(near->calculate_priority(0.1f), 0.16f);
  near->going_into_service();

  // Arriving too far away makes FAR leave service and enter again within one frame. Leaving frees
  // slot 0, NEAR moves up into it, and FAR comes back into slot 1, which is why its score falls
  // from 1.7 to 0.16.
  far->get_owner()->set_reached_dest(true);
  far->frame_advance(0.1f);
  EXPECT_EQ(alarm->get_state(), 0) << "2.6 m: too far";
  EXPECT_TRUE(far->is_raising_alarm()) << "the run planned again";
  EXPECT_EQ(alarm_pusher_ai_goal::get_pusher(0), near) << "leaving moved the secondary up";
  EXPECT_EQ(alarm_pusher_ai_goal::get_pusher(1), far) << "and entering again took the free slot";
  EXPECT_FLOAT_EQ(far->calculate_priority(0.1f), 0.16f);

  near->get_owner()->set_reached_dest(true);
  near->frame_advance(0.1f);
  EXPECT_EQ(alarm->get_state(), 1) << "2.4 m: flicked";
  EXPECT_FALSE(near->is_raising_alarm());
  // Arrival is taken back, so FAR can only stop because the alarm is already on.
  far->get_owner()->set_reached_dest(false);
  far->frame_advance(0.1f);
  EXPECT_FALSE(far->is_raising_alarm()) << "someone else raised the alarm: it stops";
}

TEST_F(ai_alarms, the_nearest_alarm_switch_is_chosen_and_a_destroyed_one_is_searched_for_again)
{
  // Seen from the pusher the plain lever is 1.5 away, the near alarm 3 and the far one 5, so a
  // search that ignored the alarm mark would pick the lever.
  switch_obj* near_lever = lever("LEVER", {0, 0, 0.5f}, false);
  switch_obj* far_alarm = lever("FAR_ALARM", {0, 0, 4}, true);
  switch_obj* near_alarm = lever("NEAR_ALARM", {0, 0, -4}, true);
  alarm_pusher_ai_goal* g = pusher("P", {0, 0, -1});
  (void)near_lever;
  ASSERT_TRUE(g->find_a_button());
  EXPECT_EQ(g->get_button(), near_alarm) << "the nearest alarm switch; other switches do not count";
  // The goal holds its switch by handle, so after this it reads as null instead of pointing at a
  // dead entity, and a new search can replace it.
  world->destroy_entity(near_alarm);
  EXPECT_EQ(g->get_button(), nullptr) << "held by handle";
  ASSERT_TRUE(g->find_a_button());
  EXPECT_EQ(g->get_button(), far_alarm);
  far_alarm->set_state(1);
  trouble(g);
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.0f) << "the alarm is on already";
  EXPECT_EQ(g->get_button(), nullptr);
}

TEST_F(ai_alarms, a_named_switch_is_kept_and_a_name_that_is_no_switch_is_reported)
{
  switch_obj* named = lever("WALL_ALARM", {3, 0, 3}, true);
  lever("OTHER_ALARM", {0, 0, -4}, true);
  // In the level but no switch, while 'nowhere' names nothing at all; both get the same report and
  // leave the goal choosing for itself. The block's lower-case names still match, as wall_alarm
  // finds WALL_ALARM.
  character("CRATE", {-3, 0, 0}, 0, 0);
  alarm_pusher_ai_goal* g = pusher("P", {0, 0, -3});
  EXPECT_EQ(read_block(g, "switch crate chunkend"), "'crate' is not a valid switch object\n");
  EXPECT_TRUE(g->picks_own_switch());
  EXPECT_EQ(read_block(g, "switch nowhere chunkend"), "'nowhere' is not a valid switch object\n");
  EXPECT_EQ(read_block(g, "switch wall_alarm chunkend"), "");
  EXPECT_FALSE(g->picks_own_switch());
  EXPECT_EQ(g->get_button(), named);
  // OTHER_ALARM is 1 away and WALL_ALARM about 6.7, so a search by distance would have changed the
  // choice.
  ASSERT_TRUE(g->find_a_button());
  EXPECT_EQ(g->get_button(), named) << "the named switch, though another is nearer";
  // The caller owns the copy, hence the unique_ptr.
  std::unique_ptr<ai_goal> copy(g->make_copy(g->get_owner()));
  EXPECT_TRUE(static_cast<alarm_pusher_ai_goal*>(copy.get())->picks_own_switch()) << "nothing is copied";
}

TEST_F(ai_alarms, without_an_alarm_switch_in_the_level_it_never_wants_service)
{
  lever("LEVER", {0, 0, 4}, false);
  alarm_pusher_ai_goal* g = pusher("P", {0, 0, -3});
  trouble(g);
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.0f);
  // Entered in spite of its score of 0, since going into service must cope with having no switch.
  g->going_into_service();
  EXPECT_FALSE(g->is_raising_alarm()) << "entering without a switch stops at once";
  g->going_out_of_service();
}

TEST_F(ai_alarms, it_wants_service_for_trouble_only_and_not_while_disabled_or_switched_off)
{
  lever("ALARM", {0, 0, 4}, true);
  alarm_pusher_ai_goal* g = pusher("P", {0, 0, -3});
  ai_interface* ai = g->get_owner();
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.0f) << "no trouble";
  const uint32_t troubles[] = {ai_interface::flag_new_threat, ai_interface::flag_lost_threat,
                               ai_interface::flag_announce_cue};
  // Each flag is cleared before the next is set, so each is shown to be enough alone.
  for (uint32_t flag : troubles)
  {
    ai->set_flag(flag, true);
    EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 1.7f) << flag;
    ai->set_flag(flag, false);
  }
  // All three flags are clear by now, so the held threat alone gives the score.
  ai->set_current_threat(character("HERO", {0, 0, 0}, good_1, 0));
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 1.7f) << "a threat held and an alarm off";
  g->priority_mod = 0.0f;
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.0f);
  // Put back to 1 so that the zero after the disable has no other cause.
  g->priority_mod = 1.0f;
  ai->push_disable();
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.0f);
}

TEST_F(ai_alarms, a_destroyed_pusher_gives_up_its_slot_and_the_last_one_clears_both)
{
  lever("ALARM", {0, 0, 4}, true);
  entity* a = walker("A", {-3, 0, -3}, evil_1, 0);
  entity* b = walker("B", {3, 0, -3}, evil_1, 0);
  // Held by the test and not by a brain, so that each can be destroyed at a chosen moment; its
  // destructor must then give up the slot, or the shared slots would point at a dead goal.
  auto first = std::make_unique<alarm_pusher_ai_goal>(a->ai_ifc());
  auto second = std::make_unique<alarm_pusher_ai_goal>(b->ai_ifc());
  first->going_into_service();
  second->going_into_service();
  ASSERT_EQ(alarm_pusher_ai_goal::get_pusher(0), first.get());
  ASSERT_EQ(alarm_pusher_ai_goal::get_pusher(1), second.get());
  first.reset();
  EXPECT_EQ(alarm_pusher_ai_goal::get_pusher(0), second.get()) << "the secondary moves up";
  EXPECT_EQ(alarm_pusher_ai_goal::get_pusher(1), nullptr);
  EXPECT_EQ(alarm_pusher_ai_goal::get_pusher_count(), 1);
  second.reset();
  EXPECT_EQ(alarm_pusher_ai_goal::get_pusher(0), nullptr);
  EXPECT_EQ(alarm_pusher_ai_goal::get_pusher_count(), 0);

  // Would get only 0.16 if the primary slot were still taken after the last pusher had gone.
  auto later = std::make_unique<alarm_pusher_ai_goal>(a->ai_ifc());
  trouble(later.get());
  EXPECT_FLOAT_EQ(later->calculate_priority(0.1f), 1.7f) << "a later pusher gets the primary slot";
}
