/*
 * Checks the life of AI brains from first to last: the pools and effects they share, copying,
 * destruction, the per-frame pass with its token, and the deferred-sense queue. The tests make
 * entities through the fixture's character(), change the brain behind ai_ifc(), and then step
 * either that brain alone with frame_advance or the whole pass with frame_advance_ai_interfaces.
 * Pools, queue, token and the list of brains are static, so what a test sees depends on how many
 * brains are alive at that moment. Goals and brains derived inside the file record what happens
 * during a frame, since the results after it would not show that.
 */
#include "ai/ai_loco_command.h"
#include "ai/anim_ai_action.h"
#include "ai_fixture.h"
#include "core/chunk_file.h"

#include <gtest/gtest.h>

namespace
{
class ai_brain : public ai_fixture
{
};

class ai_brain_without_files : public ai_fixture
{
protected:
  // With both fixture arguments false the shadow and melee effect entities cannot be found, which
  // the reporting test below relies on.
  ai_brain_without_files() : ai_fixture(false, false) {}
};
} // namespace

TEST_F(ai_brain, the_first_brain_reserves_the_shared_data_the_last_releases_it_and_a_new_first_rebuilds_it)
{
  // No brain may exist before this point; one left alive would already have filled the pools and
  // set up the effects.
  EXPECT_FALSE(ai_interface::shared_effects_ready());
  EXPECT_EQ(anim_ai_action::free_count(), 0u);
  entity* a = character("A");
  EXPECT_TRUE(ai_interface::shared_effects_ready());
  EXPECT_EQ(goto_ai_loco_command::free_goto_ai_loco_command.size(), 15u) << "the command pools are topped up";
  EXPECT_EQ(pathed_goto_ai_loco_command::free_pathed_goto_ai_loco_command.size(), 15u);
  EXPECT_EQ(facing_ai_loco_command::free_facing_ai_loco_command.size(), 5u);
  EXPECT_EQ(zip_ai_loco_command::free_zip_ai_loco_command.size(), 0u) << "zips are made on demand";
  EXPECT_EQ(anim_ai_action::free_count(), 5u) << "the action pools are topped up";
  entity* b = character("B");
  // The brain that triggered the set-up goes first, which shows that the shared data belongs to
  // the group of living brains and not to the one that made it.
  a->destroy_ai_ifc();
  EXPECT_TRUE(ai_interface::shared_effects_ready()) << "a brain is left";
  b->destroy_ai_ifc();
  EXPECT_FALSE(ai_interface::shared_effects_ready());
  // An empty free list alone could also mean that the commands are all in use, so the next check
  // asks that the lists themselves are no longer registered.
  EXPECT_EQ(goto_ai_loco_command::free_goto_ai_loco_command.size(), 0u) << "the last brain released the commands";
  EXPECT_EQ(ai_loco_command::registered_lists(), 0u);
  // Free and used are added so that an action still in service would show up here too.
  EXPECT_EQ(anim_ai_action::free_count() + anim_ai_action::used_count(), 0u);
  EXPECT_EQ(ai_action::registered_lists(), 0u);
  EXPECT_TRUE(ai_interface::get_all().empty());
  character("C");
  EXPECT_TRUE(ai_interface::shared_effects_ready());
  EXPECT_EQ(anim_ai_action::free_count(), 5u);
}

TEST_F(ai_brain, a_new_brain_has_its_defaults_and_its_disable_goal_first)
{
  const ai_interface* ai = character("A")->ai_ifc();
  // Compared as a whole rather than bit by bit, so a default flag added to or removed from the
  // constructor fails here.
  EXPECT_EQ(ai->flags, ai_interface::flag_active | 0x200u | 0x2000000u | 0x4000000u);
  ASSERT_EQ(ai->get_goals().size(), 1u);
  EXPECT_EQ(ai->get_goals()[0]->get_type(), pstring("DISABLE"));
  // The goal list holds the disable goal, and get_disable_goal() is a second way to reach the same
  // object, not another goal.
  EXPECT_EQ(ai->get_goals()[0].get(), static_cast<const ai_goal*>(ai->get_disable_goal()));
  EXPECT_TRUE(characters.back()->get_flag(EFLAG_MAY_MOVE)) << "a character counts as a moving object";
  EXPECT_GE(ai->threat_countdown, 0.0f);
  // The upper bound equals the default threat period of 0.5 that the staggering test counts on, so
  // a new brain first looks for threats within one period.
  EXPECT_LE(ai->threat_countdown, 0.5f);
  EXPECT_GE(ai->bark_timer, 3.0f);
  EXPECT_LE(ai->bark_timer, 7.0f);
}

TEST_F(ai_brain, a_copy_has_its_own_disable_goal_then_the_templates_goals_with_tuning_only_and_its_own_forced_goal)
{
  entity* t = character("TEMPLATE");
  ai_interface* source = t->ai_ifc();
  auto* idle = static_cast<idle_ai_goal*>(source->add_goal(std::make_unique<idle_ai_goal>(source)));
  idle->fidget_time = 2.5f;
  // Set away from its default of 1, so that a copy which wrongly carried it over would read 3.
  idle->priority_mod = 3.0f;
  scored_goal* guard = add_goal(t, "GUARD", 0.5f);
  // The forced goal is a pointer into the source's own list. The copy has to point at its own goal
  // in the same place, index 2 after DISABLE and IDLE, or it would run a goal owned by another
  // brain.
  source->set_forced_goal(guard);
  source->set_locomotion(std::make_unique<ai_locomotion>(source, ai_locomotion::WALK));
  source->get_locomotion()->walk_speed = 3.5f;
  source->get_locomotion()->set_speed_modifier(2.0f);
  source->team = 0x0302;
  // One flag that is copied and one that is not, so the test tells a selective copy from a plain
  // assignment of all flags.
  source->flags |= ai_interface::flag_cosmetic | ai_interface::flag_crouched;

  ai_interface* copy = character("COPY")->ai_ifc();
  copy->copy(source);
  ASSERT_EQ(copy->get_goals().size(), 3u);
  EXPECT_EQ(copy->get_goals()[0].get(), static_cast<const ai_goal*>(copy->get_disable_goal()));
  EXPECT_NE(copy->get_disable_goal(), source->get_disable_goal());
  const auto* idle_copy = static_cast<const idle_ai_goal*>(copy->get_goals()[1].get());
  EXPECT_EQ(idle_copy->get_type(), pstring("IDLE"));
  EXPECT_FLOAT_EQ(idle_copy->fidget_time, 2.5f);
  EXPECT_FLOAT_EQ(idle_copy->priority_mod, 1.0f) << "priority_mod is run-time state, not tuning";
  EXPECT_EQ(idle_copy->get_owner(), copy);
  EXPECT_EQ(copy->get_forced_goal(), copy->get_goals()[2].get());
  ASSERT_NE(copy->get_locomotion(), nullptr);
  EXPECT_EQ(copy->get_locomotion()->get_type(), ai_locomotion::WALK);
  EXPECT_FLOAT_EQ(copy->get_locomotion()->walk_speed, 3.5f);
  // The modifier of 2 set on the source is run-time state like priority_mod, so the copy starts at
  // 1 while walk_speed, which is tuning, comes across.
  EXPECT_FLOAT_EQ(copy->get_locomotion()->speed_modifier, 1.0f);
  EXPECT_EQ(copy->team, 0x0302u);
  EXPECT_TRUE(copy->is_cosmetic());
  EXPECT_FALSE(copy->get_flag(ai_interface::flag_crouched)) << "only the cosmetic and detector bits are copied";
}

TEST_F(ai_brain, a_destroyed_brain_leaves_no_threat_attacker_or_pointer_behind)
{
  entity* hunter = character("HUNTER");
  entity* other = character("OTHER");
  entity* prey = character("PREY");
  // The links run both ways around the hunter: it is listed as an attacker of the prey, and the
  // other character points at it as threat, desired threat and attack target. Destroying it has to
  // undo both directions.
  hunter->ai_ifc()->set_current_threat(prey);
  other->ai_ifc()->set_current_threat(hunter);
  other->ai_ifc()->set_desired_threat(hunter);
  other->ai_ifc()->set_attack_target(hunter);
  ASSERT_EQ(prey->ai_ifc()->get_attackers().size(), 1u);
  ASSERT_EQ(hunter->ai_ifc()->get_attackers().size(), 1u);

  hunter->destroy_ai_ifc();
  EXPECT_TRUE(prey->ai_ifc()->get_attackers().empty()) << "it leaves its threat's attackers";
  // The hunter was made first, so it is the front element. From here on the local pointer dangles
  // and must not be used; the checks go through the other character.
  characters.erase(characters.begin());
  EXPECT_EQ(other->ai_ifc()->get_current_threat().get_entity(), nullptr) << "a destroyed entity reads as none";
  EXPECT_EQ(other->ai_ifc()->get_desired_threat(), nullptr);
  EXPECT_EQ(other->ai_ifc()->get_attack_target(), nullptr);
  // There is nothing to compare here: the frames pass if the remaining brains can update without
  // following a pointer to the destroyed entity.
  for (int frame = 0; frame < 3; ++frame)
    ai_interface::frame_advance_ai_interfaces(1.0f / 60.0f);
}

TEST_F(ai_brain, a_brain_destroyed_mid_level_hands_its_goals_actions_back_to_their_pools)
{
  entity* a = character("A");
  scored_goal* g = add_goal(a, "BUSY", 1.0f);
  // A second brain keeps the shared pools alive. Without it, destroying the first would release
  // the pools as well, and the action read at the end would no longer exist.
  character("KEEPS_THE_POOLS");
  counted_action* act = counted_action::acquire(g);
  // No frame runs in this test, so the action is still in service when its brain is destroyed.
  act->frames_to_run = 100;
  g->add_action(act);
  EXPECT_EQ(counted_action::used_count(), 1u);
  a->destroy_ai_ifc();
  EXPECT_EQ(counted_action::used_count(), 0u);
  EXPECT_FALSE(act->is_in_service());
}

TEST_F(ai_brain_without_files, a_missing_shadow_or_melee_effect_is_reported_once_by_name_and_brains_work_without_it)
{
  // Two brains are made because the second must not repeat the reports of the first.
  std::string reports = reports_of([&] {
    character("A");
    character("B");
  });
  for (const char* name : {"items\\entities\\dropshadow.ent", "fx\\tkgothitreacta.ent", "fx\\tkgothitreactb.ent"})
  {
    const auto first = reports.find(name);
    EXPECT_NE(first, std::string::npos) << name << "\n" << reports;
    EXPECT_EQ(reports.find(name, first + 1), std::string::npos) << "once: " << name;
  }
  EXPECT_FALSE(characters[0]->ai_ifc()->add_drop_shadow(nullptr, 1.0f));
  reports = reports_of([] { ai_interface::frame_advance_ai_interfaces(0.1f); });
  EXPECT_EQ(reports, "");
}

TEST_F(ai_brain, destroying_all_brains_goes_through_their_entities_and_does_nothing_without_brains)
{
  // With an empty list the call must simply return.
  ai_interface::destroy_all_ai_interfaces();
  entity* a = character("A");
  entity* b = character("B");
  ai_interface::destroy_all_ai_interfaces();
  // The entity's own pointer has to become null too; deleting the brain without going through its
  // entity would leave that pointer dangling.
  EXPECT_EQ(a->ai_ifc(), nullptr);
  EXPECT_EQ(b->ai_ifc(), nullptr);
  EXPECT_TRUE(ai_interface::get_all().empty());
}

namespace
{
// A brain that records who held the token during its own frame.
struct watcher : ai_interface
{
  watcher(entity* owner, std::vector<std::string>& seen_in) : ai_interface(owner), seen(seen_in) {}
  void frame_advance(float dt) override
  {
    // Read before the base frame runs, so it shows what the pass has done with the token up to
    // this brain's turn.
    const ai_interface* h = token_holder();
    seen.push_back(h ? h->get_my_entity()->get_name().c_str() : "-");
    ai_interface::frame_advance(dt);
  }
  std::vector<std::string>& seen;
};
} // namespace

TEST_F(ai_brain, the_token_steps_along_the_eligible_brains_and_is_given_up_before_the_holders_own_frame)
{
  // Declared before the brains, which keep a reference to it and pointers to the owners; locals
  // are destroyed in reverse order, so both outlive the brains.
  std::vector<std::string> seen;
  std::vector<std::unique_ptr<entity>> owners;
  for (const char* name : {"A", "B", "C"})
    owners.push_back(std::make_unique<entity>(entity_id(name), EFLAG_VISIBLE));
  std::vector<std::unique_ptr<watcher>> brains;
  for (auto& e : owners)
  {
    brains.push_back(std::make_unique<watcher>(e.get(), seen));
    brains.back()->set_flag(ai_interface::flag_active, true);
  }
  std::string holders;
  for (int frame = 0; frame < 4; ++frame)
  {
    ai_interface::frame_advance_ai_interfaces(0.1f);
    holders += ai_interface::token_holder()->get_my_entity()->get_name().c_str();
  }
  EXPECT_EQ(holders, "ABCA") << "after the world frame the holder is the next eligible brain";
  // Frame 1: nobody holds it during the pass; A gets it after. Frame 2: A gives it up, B
  // takes it before its own frame, so B and C see B.
  const std::vector<std::string> expected = {"-", "-", "-", "-", "B", "B", "B", "-", "C"};
  // Frame 3 moves the pattern on by one: A still sees B, B has just given the token up, and C has
  // taken it before its own frame. Four frames record twelve entries, of which the first nine are
  // compared.
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 9), expected);

  // A holds the token now. It loses its flags directly, while C is disabled and drops out in its
  // own frame. So B takes over from A in the first frame and is the sole candidate afterwards.
  brains[0]->set_flag(ai_interface::flag_active, false);
  brains[0]->set_flag(ai_interface::flag_eligible, false);
  brains[2]->push_disable();
  holders.clear();
  for (int frame = 0; frame < 4; ++frame)
  {
    ai_interface::frame_advance_ai_interfaces(0.1f);
    holders += ai_interface::token_holder()->get_my_entity()->get_name().c_str();
  }
  EXPECT_EQ(holders, "BBBB") << "a brain that does not perceive is not eligible; one eligible brain keeps it";
  brains.clear();
}

TEST_F(ai_brain, staggering_spreads_the_countdowns_of_the_perceiving_brains)
{
  std::vector<ai_interface*> brains;
  for (const char* name : {"A", "B", "COSMETIC", "C", "D"})
    brains.push_back(character(name)->ai_ifc());
  brains[2]->flags |= ai_interface::flag_cosmetic;
  // A value that the spreading could not produce, so any write to this brain shows.
  brains[2]->threat_countdown = 9.0f;
  brains[0]->threat_period = 1.0f;
  brains[1]->threat_period = 1.0f;
  ai_interface::stagger_ai_interfaces();
  // C and D keep the default period of 0.5, which gives an average of 0.75. The four perceiving
  // brains then get 0, 0.1875, 0.375 and 0.5625. The cosmetic brain takes no slot, so C is number
  // 2 although it was made fourth.
  const float threat_avg = (1.0f + 1.0f + 0.5f + 0.5f) / 4.0f;
  const std::vector<ai_interface*> perceiving = {brains[0], brains[1], brains[3], brains[4]};
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_FLOAT_EQ(perceiving[i]->threat_countdown, threat_avg * i / 4.0f) << i;
    EXPECT_FLOAT_EQ(perceiving[i]->fear_countdown, 0.25f * i / 4.0f) << i;
    EXPECT_FLOAT_EQ(perceiving[i]->get_eyes().update_timer, 0.25f * i / 4.0f) << i;
  }
  EXPECT_FLOAT_EQ(brains[2]->threat_countdown, 9.0f) << "cosmetic brains are left alone";
}

TEST_F(ai_brain, a_brain_that_stops_perceiving_drops_threat_and_cues_once_and_keeps_its_timers_in_phase)
{
  entity* e = character("A");
  entity* prey = character("PREY");
  ai_interface* ai = e->ai_ifc();
  ai->set_current_threat(prey);
  ai->set_flag(ai_interface::flag_new_cue | ai_interface::flag_eyes_detected, true);
  ai->get_current_cue().intensity = 50.0f;
  ai->get_current_cue().flags = 0x10;
  ai->threat_countdown = 0.3f;
  ai->threat_period = 0.5f;
  ai->get_eyes().update_timer = 0.2f;
  ai->push_disable();
  ai->frame_advance(0.4f);
  EXPECT_FALSE(ai->get_flag(ai_interface::flag_eligible));
  EXPECT_EQ(ai->get_current_threat().get_entity(), nullptr);
  EXPECT_TRUE(prey->ai_ifc()->get_attackers().empty());
  EXPECT_TRUE(ai->get_current_cue().is_dead());
  EXPECT_FALSE(ai->get_flag(ai_interface::flag_new_cue | ai_interface::flag_eyes_detected));
  EXPECT_FLOAT_EQ(ai->threat_countdown, 0.4f) << "0.3 - 0.4 wraps by the period to 0.4";
  EXPECT_FLOAT_EQ(ai->get_eyes().update_timer, 0.05f) << "0.2 - 0.4 wraps by the eyes' period to 0.05";

  // The brain is still disabled. A threat given to it now stays, because the clean-up belongs to
  // the change from perceiving to not perceiving.
  ai->set_current_threat(prey);
  ai->frame_advance(0.1f);
  EXPECT_EQ(ai->get_current_threat().get_entity(), prey) << "only the first frame without perception drops it";
  EXPECT_FLOAT_EQ(ai->threat_countdown, 0.3f);
  // Balances the push above; the eligible flag comes back when the next frame evaluates it.
  ai->pop_disable();
  ai->frame_advance(0.1f);
  EXPECT_TRUE(ai->get_flag(ai_interface::flag_eligible));
}

TEST_F(ai_brain, a_hit_is_kept_one_frame_unless_asked_to_keep_it_longer)
{
  ai_interface* ai = character("A")->ai_ifc();
  damage_info hit;
  hit.amount = 7;
  ai->receive_hit(hit);
  // The request buys one extra frame: the first frame spends it and leaves the hit in place, and
  // the second clears the hit and its amount.
  ai->flags2 |= ai_interface::flags2_keep_damage;
  ai->frame_advance(0.1f);
  EXPECT_TRUE(ai->was_hit_received());
  EXPECT_EQ(ai->get_hit_info().amount, 7);
  ai->frame_advance(0.1f);
  EXPECT_FALSE(ai->was_hit_received());
  EXPECT_EQ(ai->get_hit_info().amount, 0);
}

TEST_F(ai_brain, goal_tuning_blocks_end_at_chunkend_or_at_the_end_of_their_file)
{
  // mod is the priority_mod expected after reading; warned tells whether an unknown word must be
  // reported. The unknown word must not stop the reading, so priority_mod after it still gets 1.5.
  struct block_case
  {
    const char* text;
    float mod;
    bool warned;
  } cases[] = {
      {"priority_mod 2.5 chunkend", 2.5f, false},
      {"priority_mod 2.5", 2.5f, false},
      {"PRIORITY_MOD 4 fidget_time 3 chunkend", 4.0f, false},
      {"bogus 3 priority_mod 1.5 CHUNKEND chunkend", 1.5f, true},
  };
  ai_interface* ai = character("A")->ai_ifc();
  for (const block_case& c : cases)
  {
    disc.write("goal.ent", c.text);
    // A new goal for each case, so a value read by an earlier one cannot make a later one pass.
    idle_ai_goal goal(ai);
    chunk_file f;
    f.open(stringx("goal.ent"), 0x101);
    const std::string reports = reports_of([&] { goal.read_data(f); });
    EXPECT_FLOAT_EQ(goal.priority_mod, c.mod) << c.text;
    EXPECT_EQ(reports.find("Unknown chunk") != std::string::npos, c.warned) << c.text << ": " << reports;
  }
}

namespace
{
// A goal whose frame destroys another character's brain.
class killer_goal : public scored_goal
{
public:
  killer_goal(ai_interface* owner, entity* victim_in) : scored_goal(owner, "KILLER", 0.5f), victim(victim_in) {}
  float frame_advance(float dt) override
  {
    // The goal runs every frame, so from the second one on it finds the victim without a brain and
    // does nothing.
    if (victim && victim->ai_ifc())
      victim->destroy_ai_ifc();
    return scored_goal::frame_advance(dt);
  }
  entity* victim;
};
} // namespace

// The victim stands before the killer on purpose. Removing index 0 while index 1 runs moves LAST
// from 2 to 1, and a loop that simply went on to index 2 would skip it.
TEST_F(ai_brain, a_brain_destroyed_during_the_pass_leaves_it_and_every_other_brain_runs_once)
{
  entity* first = character("FIRST");
  entity* killer = character("KILLER");
  entity* last = character("LAST");
  scored_goal* counted = add_goal(last, "COUNTED", 0.5f);
  killer->ai_ifc()->add_goal(std::make_unique<killer_goal>(killer->ai_ifc(), first));
  ai_interface::frame_advance_ai_interfaces(0.1f);
  EXPECT_EQ(first->ai_ifc(), nullptr);
  EXPECT_EQ(counted->votes, 1) << "the brain after the killer still runs, once";
  ai_interface::frame_advance_ai_interfaces(0.1f);
  EXPECT_EQ(counted->votes, 2);
  EXPECT_EQ(ai_interface::get_all().size(), 2u);
}

namespace
{
// A goal that notes the sense the deferred-sense queue serves during its frame.
class que_watch_goal : public scored_goal
{
public:
  explicit que_watch_goal(ai_interface* owner) : scored_goal(owner, "WATCH", 0.5f) {}
  float frame_advance(float dt) override
  {
    // Noted during the frame because the served sense changes from one frame to the next.
    served.push_back(ai_sense::cur_queued_sense);
    return scored_goal::frame_advance(dt);
  }
  std::vector<const ai_sense*> served;
};
} // namespace

TEST_F(ai_brain, the_deferred_sense_queue_lives_with_the_brains_and_serves_each_sense_for_one_frame)
{
  EXPECT_EQ(ai_sense::sense_que, nullptr);
  entity* a = character("A");
  ASSERT_NE(ai_sense::sense_que, nullptr) << "made with the first brain";
  EXPECT_TRUE(ai_sense::sense_que->empty());
  entity* b = character("B");
  auto* watch = static_cast<que_watch_goal*>(a->ai_ifc()->add_goal(std::make_unique<que_watch_goal>(a->ai_ifc())));
  ai_sense* eyes = &a->ai_ifc()->get_eyes();
  ai_sense* ears = &b->ai_ifc()->get_ears();
  for (ai_sense* s : {eyes, ears})
  {
    // The queue entry and the sense's queued flag go together, so code that fills the queue by
    // hand has to set both.
    ai_sense::sense_que->push_back(s);
    s->queued = true;
  }
  for (int i = 0; i < 3; ++i)
    ai_interface::frame_advance_ai_interfaces(0.1f);
  EXPECT_EQ(watch->served, (std::vector<const ai_sense*>{eyes, ears, nullptr})) << "the front, one frame each";
  EXPECT_FALSE(eyes->queued);
  EXPECT_TRUE(ai_sense::sense_que->empty());

  ai_sense::sense_que->push_back(ears);
  ears->queued = true;
  // Makes the ears the sense being served, so destroying their brain has to clear the current
  // pointer as well as the queue.
  ai_sense::serve_que_front();
  b->destroy_ai_ifc();
  EXPECT_TRUE(ai_sense::sense_que->empty()) << "a brain that goes takes its senses out";
  EXPECT_EQ(ai_sense::cur_queued_sense, nullptr);
  a->destroy_ai_ifc();
  EXPECT_EQ(ai_sense::sense_que, nullptr) << "freed with the last brain";
}
