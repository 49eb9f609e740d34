/*
 * Exercises the movement, turning, animation and head-aiming calls of ai_interface on small scenes
 * of characters. The fixture helpers set up the scenes: a body may have a direct locomotion or
 * none, a rider passes its requests to a vehicle, and a carried brain refuses them. A test then
 * issues requests and reads the outcome from the locomotion's destination, the reached flag, the
 * yaw or an animation slot. State carries over between the expectations of a test, so the order of
 * its calls matters.
 */
#include "ai/ai_auto_aim.h"
#include "ai/ai_locomotion_direct.h"
#include "ai_fixture.h"
#include "core/script_handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
constexpr float pi = std::numbers::pi_v<float>;

class ai_services : public ai_fixture
{
protected:
  // The locomotion is optional because the services must also answer for a brain that has none.
  // Once set, the brain owns it.
  entity* body(const char* name, bool with_locomotion)
  {
    entity* e = character(name);
    if (with_locomotion)
      e->ai_ifc()->set_locomotion(std::make_unique<ai_locomotion_direct>(e->ai_ifc()));
    return e;
  }
  // Writes only the rider's side of the link, so calling it twice with the arguments swapped
  // builds a loop.
  static void ride(entity* rider, entity* vehicle)
  {
    rider->ai_ifc()->create_vehicle_ifc()->slave = script_handles::of(vehicle);
  }
  // The link is kept by the carried brain, so the second argument is the one that changes.
  static void carry(entity* carrier, entity* carried)
  {
    carried->ai_ifc()->create_grapple_ifc()->owner = script_handles::of(carrier);
  }
  static float yaw(const entity* e) { return yaw_of(e->get_abs_po().get_facing()); }
};
} // namespace

TEST_F(ai_services, without_a_locomotion_the_services_answer_as_an_idle_body)
{
  ai_interface* ai = body("A", false)->ai_ifc();
  // The body stands at the origin, so 5 units lie outside the distance of 1 and 0.5 inside it. The
  // call returns true for both; only the flag tells them apart.
  EXPECT_TRUE(ai->goto_position({5.0f, 0.0f, 0.0f}, 1.0f, true, false, false));
  EXPECT_FALSE(ai->reached_dest());
  EXPECT_TRUE(ai->goto_position({0.5f, 0.0f, 0.0f}, 1.0f, true, false, false));
  EXPECT_TRUE(ai->reached_dest());
  ai->stop_movement(true);
  EXPECT_FALSE(ai->face_point({1.0f, 0.0f, 0.0f}, 1.0f));
  EXPECT_FALSE(ai->face_dir({1.0f, 0.0f, 0.0f}, 1.0f));
  EXPECT_NEAR(ai->get_xz_rotation_to_point({1.0f, 0.0f, 0.0f}), -pi / 2.0f, 1e-5f);
  // The 0.2 is the full width of the cone, so half of it, 0.1 radian, is the limit off the facing:
  // 0.099 passes and 0.101 does not.
  EXPECT_TRUE(ai->xz_facing_point({std::sin(0.099f), 0.0f, std::cos(0.099f)}, 0.2f));
  EXPECT_FALSE(ai->xz_facing_point({std::sin(0.101f), 0.0f, std::cos(0.101f)}, 0.2f));
  // The result is squared: 3 x 3 + 4 x 4 = 25.
  EXPECT_FLOAT_EQ(ai->path_distance2({3.0f, 0.0f, 4.0f}), 25.0f);
  EXPECT_FLOAT_EQ(ai->get_patrol_radius(), 0.0f);
  EXPECT_FLOAT_EQ(ai->get_velocity(), 0.0f);
  EXPECT_FALSE(ai->is_jockeying());
  EXPECT_FALSE(ai->is_driving());
  EXPECT_FALSE(ai->newtonian_physics_engaged());
}

TEST_F(ai_services, goto_position_sets_the_reached_flag_before_asking_and_a_carried_brain_refuses)
{
  entity* e = body("A", true);
  ai_interface* ai = e->ai_ifc();
  // The last argument forces the destination. That is why the unforced request after it fails and
  // x is still 10 near the end of the test.
  EXPECT_TRUE(ai->goto_position({10.0f, 0.0f, 0.0f}, 1.0f, false, false, true));
  EXPECT_FALSE(ai->reached_dest());
  EXPECT_FALSE(ai->goto_position({0.5f, 0.0f, 0.0f}, 1.0f, false, false, false)) << "the forced destination holds";
  EXPECT_TRUE(ai->reached_dest()) << "updated before the locomotion was asked";

  entity* carrier = body("CARRIER", false);
  carry(carrier, e);
  // The earlier request left the flag true. It is cleared by hand so that a refused request for a
  // point within reach would show if it set it again.
  ai->set_reached_dest(false);
  EXPECT_FALSE(ai->goto_position({0.5f, 0.0f, 0.0f}, 1.0f, false, false, true));
  EXPECT_FALSE(ai->reached_dest()) << "a carried brain leaves its flag alone";
  EXPECT_FALSE(ai->face_point({-1.0f, 0.0f, 0.0f}, 1.0f));
  EXPECT_FLOAT_EQ(ai->get_locomotion()->get_destination().x, 10.0f);
  ai->stop_movement(true);
  EXPECT_FALSE(ai->get_locomotion()->is_in_service()) << "stopping is not refused";
}

TEST_F(ai_services, a_rider_hands_its_requests_to_the_vehicle_and_the_chain_stops_at_a_carried_brain)
{
  // The rider gets no locomotion, so movement seen here can only be the horse's.
  entity* rider = body("RIDER", false);
  entity* horse = body("HORSE", true);
  ride(rider, horse);
  ai_interface* ai = rider->ai_ifc();
  ai_locomotion* l = horse->ai_ifc()->get_locomotion();
  EXPECT_TRUE(ai->goto_position({10.0f, 0.0f, 0.0f}, 1.0f, true, false, false));
  EXPECT_TRUE(l->is_in_service()) << "the vehicle moves";
  EXPECT_FLOAT_EQ(l->get_destination().x, 10.0f);
  EXPECT_TRUE(ai->goto_position({0.5f, 0.0f, 0.0f}, 1.0f, true, false, false));
  EXPECT_TRUE(ai->reached_dest());
  EXPECT_TRUE(horse->ai_ifc()->reached_dest()) << "every brain of the chain updates its flag";

  carry(body("CARRIER", false), horse);
  // Cleared first, so the true read below can only come from the refused request that follows.
  ai->set_reached_dest(false);
  EXPECT_FALSE(ai->goto_position({0.2f, 0.0f, 0.0f}, 1.0f, true, false, false)) << "the chain stops at a carried vehicle";
  EXPECT_TRUE(ai->reached_dest()) << "after the rider's flag was updated";
}

TEST_F(ai_services, a_riding_chain_that_loops_back_is_reported_once_and_refuses)
{
  entity* a = body("LOOP_A", true);
  entity* b = body("LOOP_B", true);
  // Each brain now names the other as its vehicle. Following the chain from LOOP_A leads back to
  // it, so a walk without a loop check would not end.
  ride(a, b);
  ride(b, a);
  ai_interface* ai = a->ai_ifc();
  // Starts as true, so the false read afterwards must have been returned by the call.
  bool moved = true;
  const std::string reports = reports_of([&] {
    moved = ai->goto_position({10.0f, 0.0f, 0.0f}, 1.0f, true, false, false);
    ai->face_point({-1.0f, 0.0f, 0.0f}, 1.0f);
    ai->apply_rotation(1.0f, true);
  });
  EXPECT_FALSE(moved);
  EXPECT_FALSE(a->ai_ifc()->get_locomotion()->is_in_service());
  EXPECT_FALSE(b->ai_ifc()->get_locomotion()->is_in_service());
  EXPECT_NEAR(yaw(a), 0.0f, 1e-6f);
  EXPECT_NE(reports.find("riding chain of LOOP_A"), std::string::npos) << reports;
  // Searches again from one past the first match, so npos means that three refused requests gave a
  // single report. The check above covers the case of no report at all.
  EXPECT_EQ(reports.find("riding chain", reports.find("riding chain") + 1), std::string::npos) << "once: " << reports;
  EXPECT_NEAR(ai->get_xz_rotation_to_point({1.0f, 0.0f, 0.0f}), -pi / 2.0f, 1e-5f) << "queries answer from the body";
}

TEST_F(ai_services, slot_12_blocks_unforced_turns_and_a_ridden_vehicle_is_never_forced)
{
  entity* e = body("A", false);
  give_animations(disc, e, {{"LOCK", {{1, "lock", {}}}}});
  EXPECT_FALSE(e->ai_ifc()->has_eligible_animation());
  // An animation in slot 12 is what makes has_eligible_animation true and holds back unforced
  // turns.
  ASSERT_TRUE(e->ai_ifc()->play_animation("LOCK", 12, 0x4, nullptr, false));
  EXPECT_TRUE(e->ai_ifc()->has_eligible_animation());
  e->ai_ifc()->apply_rotation(0.5f, false);
  EXPECT_NEAR(yaw(e), 0.0f, 1e-6f);
  // Ends at 0.5 and not 1.0: the blocked turn before it was dropped, not saved up.
  e->ai_ifc()->apply_rotation(0.5f, true);
  EXPECT_NEAR(yaw(e), 0.5f, 1e-5f);

  entity* rider = body("RIDER", false);
  ride(rider, e);
  // The rider asks for force, but that request does not carry over to the vehicle, so slot 12
  // still blocks the turn.
  rider->ai_ifc()->apply_rotation(0.25f, true);
  EXPECT_NEAR(yaw(e), 0.5f, 1e-5f) << "the vehicle's busy slot 12 holds it";
  e->kill_anim(12);
  // With the slot free even an unforced turn goes through: 0.5 + 0.25 = 0.75.
  rider->ai_ifc()->apply_rotation(0.25f, false);
  EXPECT_NEAR(yaw(e), 0.75f, 1e-5f);
  EXPECT_NEAR(yaw(rider), 0.0f, 1e-6f) << "the rider itself does not turn";
}

TEST_F(ai_services, play_animation_applies_the_variant_bits_and_kills_the_slot_only_when_asked)
{
  entity* e = body("A", false);
  ai_interface* ai = e->ai_ifc();
  give_animations(disc, e,
                  {{"BACK", {{1, "back", {"reverse"}}}},
                   {"TWEEN", {{1, "tween", {"force_tween"}}}},
                   {"BOTH", {{1, "both", {"force_tween", "force_no_tween"}}}}});
  // The flags go into the play call; want_on and want_off are bits the playing tree must have and
  // lack. BACK gains 0x2 and TWEEN gains 0x800. BOTH comes in with 0x800 and loses it, so
  // force_no_tween wins over force_tween. A want_on of 0 skips that check.
  struct variant_case
  {
    const char* name;
    unsigned int flags;
    unsigned int want_on;
    unsigned int want_off;
  } cases[] = {
      {"BACK", 0x4, 0x2, 0x800},
      {"TWEEN", 0x4, 0x800, 0x2},
      {"BOTH", 0x804, 0x0, 0x800},
  };
  for (const variant_case& c : cases)
  {
    int variant = 0;
    ASSERT_TRUE(ai->play_animation(c.name, 3, c.flags, &variant, false)) << c.name;
    // The cases share slot 3, so the tree is fetched anew after each play, and the want_off check
    // also shows that no bit is left from the case before.
    const entity_anim_tree* t = e->get_anim_tree(3);
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_NE(variant, 0) << c.name;
    if (c.want_on)
      EXPECT_TRUE(t->get_control_a().has(c.want_on)) << c.name;
    EXPECT_FALSE(t->get_control_a().has(c.want_off)) << c.name;
  }
  // Starts at 7, so the 0 shows that a failed lookup still writes the output.
  int variant = 7;
  EXPECT_FALSE(ai->play_animation("MISSING", 3, 0x4, &variant, false));
  EXPECT_EQ(variant, 0);
  EXPECT_NE(e->get_anim_tree(3), nullptr) << "kept unless asked";
  // The last argument empties the slot even though no animation is found to replace the old one.
  EXPECT_FALSE(ai->play_animation("MISSING", 3, 0x4, nullptr, true));
  EXPECT_EQ(e->get_anim_tree(3), nullptr);
  // Found in the table but not played: no success, so no caller poses a tree that is not there.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ai->play_animation("BACK", 15, 0x4, nullptr, false));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("animation slot 15 is not one of 0 to 14"), std::string::npos);
}

TEST_F(ai_services, force_lookat_aims_the_head_and_obeys_the_forced_off_bit)
{
  entity* e = body("A", false);
  entity* target = body("TARGET", false);
  ai_interface* ai = e->ai_ifc();
  ai->force_lookat(nullptr, true);
  EXPECT_FALSE(ai->get_flag(ai_interface::flag_head_forced_on));
  ai->force_lookat(target, true);
  EXPECT_TRUE(ai->get_flag(ai_interface::flag_head_forced_on)) << "also without a head aimer";

  ai_auto_aim* head = ai->add_aimer(std::make_unique<ai_auto_aim>(ai, pstring("HEAD")));
  ai->force_lookat(target, true);
  EXPECT_TRUE(head->is_active());
  EXPECT_TRUE(head->is_cosmetic());
  const vector3d chest = calculate_chest_pos(target, true);
  EXPECT_FLOAT_EQ(head->get_target().y, chest.y);
  ai->set_flag(ai_interface::flag_head_forced_off, true);
  // The second argument sets the cosmetic state, and it is applied although the forced-off bit
  // keeps the aimer inactive.
  ai->force_lookat(target, false);
  EXPECT_FALSE(head->is_active()) << "forced off: aimed but inactive";
  EXPECT_FALSE(head->is_cosmetic());
  EXPECT_EQ(ai->get_aimer(pstring("CHEST")), nullptr);
  // Switching the aimer directly does not consult the forced-off bit, which this test has not
  // cleared.
  ai->set_aimer_active(pstring("HEAD"), true);
  EXPECT_TRUE(head->is_active());
}
