/*
 * Checks how locomotion deals with the ground and rooms around a character: cliff probes, walks
 * and jockey steps that meet a drop, region updates after code movement, and the cheat that
 * enlarges head and feet. Each terrain fixture loads its level in SetUp; a test then places a
 * character there, calls the locomotion directly or steps its brain, and reads the result from the
 * entity. The cheat is switched through a global hook, which its fixture resets.
 */
#include "ai/ai_hooks.h"
#include "ai/ai_locomotion_walk.h"
#include "ai_route_fixture.h"
#include "entity/conglomerate.h"
#include "entity/entity_placement.h"
#include "tools/conglomerate_writer.h"
#include "geometry/region.h"

#include <gtest/gtest.h>

namespace
{
// The room with a ledge: x from 1 to 5 raised 2.5 above the floor, its face at x = 1 facing -x.
class ai_ledge : public ai_floor
{
protected:
  void SetUp() override { load(blocked_room_terrain({{{1.0f, -1.0f, -5.0f}, {5.0f, 2.5f, 5.0f}}})); }
};

class ai_slope : public ai_floor
{
protected:
  void SetUp() override { load(slope_terrain(0.5f)); }
};

class ai_rooms : public ai_floor
{
protected:
  void SetUp() override { load(grid_terrain{two_room_terrain(), {{"door", two_room_portal_mesh()}}}); }
};

class ai_cheat : public ai_floor
{
protected:
  // The hook is global. Resetting it in the destructor also covers a test that leaves early
  // through a failed ASSERT, so the cheat cannot reach later tests.
  ~ai_cheat() override { g_ai_service_hooks.cheat_on = nullptr; }
};

const vector3d west{-1.0f, 0.0f, 0.0f};
} // namespace

TEST_F(ai_ledge, the_ledge_is_ground_up_to_its_edge_and_a_vertical_drop_beyond_it)
{
  auto* l = mover<ai_locomotion_walk>("W", {1.5f, 2.5f, 0.0f});
  // Not a unit vector, so the later check of x against -1 proves that the probe wrote the normal.
  vector3d normal{9.0f, 9.0f, 9.0f};
  // From x = 3 the probe looks 0.8 ahead to 2.2, still on the ledge; from x = 1.5 it reaches 0.7,
  // past the edge at 1.
  EXPECT_FALSE(l->check_for_cliff({3.0f, 2.5f, 0.0f}, west, 0.8f, true, &normal)) << "ground ahead";
  EXPECT_TRUE(l->check_for_cliff({1.5f, 2.5f, 0.0f}, west, 0.8f, false, nullptr)) << "the floor lies 2.5 below";
  EXPECT_TRUE(l->check_for_cliff({1.5f, 2.5f, 0.0f}, west, 0.8f, true, &normal)) << "and the face is vertical";
  EXPECT_NEAR(normal.x, -1.0f, 1e-4f) << "the face's normal";
  EXPECT_FALSE(l->check_for_cliff({1.5f, 2.5f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0.8f, true, &normal))
      << "straight down has no way ahead";
  l->ignore_cliffs = true;
  EXPECT_FALSE(l->check_for_cliff({1.5f, 2.5f, 0.0f}, west, 0.8f, true, &normal));
}

TEST_F(ai_ledge, a_walkable_crate_at_the_edge_is_ground_and_any_other_object_below_a_drop)
{
  auto* l = mover<ai_locomotion_walk>("W", {1.5f, 2.5f, 0.0f});
  // The probe from x = 1.5 comes down at x = 0.7, over this crate. The walkable flag is the one
  // thing that differs between the two checks.
  entity* crate = add_prop("CRATE", {0.5f, 2.0f, 0.0f}, {0.45f, 0.45f, 0.45f});
  EXPECT_TRUE(l->check_for_cliff({1.5f, 2.5f, 0.0f}, west, 0.8f, false, nullptr)) << "not walkable: a drop";
  crate->set_flag(EFLAG_WALKABLE, true);
  EXPECT_FALSE(l->check_for_cliff({1.5f, 2.5f, 0.0f}, west, 0.8f, false, nullptr)) << "walkable: ground";
}

TEST_F(ai_ledge, a_walker_stops_short_of_the_edge_and_a_jockey_step_toward_it_is_refused)
{
  auto* l = mover<ai_locomotion_walk>("W", {3.0f, 2.5f, 0.0f});
  entity* e = l->get_my_entity();
  face(e, west);
  ai_interface* ai = e->ai_ifc();
  ai->add_goal(std::make_unique<scored_goal>(ai, "BUSY", 0.5f));
  ASSERT_TRUE(ai->goto_position({-3.0f, 0.0f, 0.0f}, 0.5f, false, false, false));
  // The limit of 200 frames, ten seconds of game time, makes a walker that does not stop fail the
  // test instead of hanging it.
  int frames = 0;
  while (l->is_in_service() && frames++ < 200)
    ai->frame_advance(0.05f);
  EXPECT_FALSE(l->is_in_service()) << "the walk ends at the drop";
  EXPECT_GT(e->get_abs_position().x, 1.0f) << "on the ledge still";
  // Stopping at the drop counts as arrival, although the target at x = -3 was not reached; code
  // that waits for the walk is not left waiting.
  EXPECT_TRUE(ai->reached_dest());
  ai->jockey_to({0.0f, 2.5f, 0.0f});
  EXPECT_FALSE(l->is_jockeying()) << "a drop lies the step ahead";
}

TEST_F(ai_slope, a_gentle_slope_down_is_no_cliff)
{
  auto* l = mover<ai_locomotion_walk>("W", {-0.1f, 0.0f, 0.0f});
  vector3d normal;
  EXPECT_FALSE(l->check_for_cliff({-0.1f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 5.0f, true, &normal))
      << "the back probe meets the slope, not a face";
  // On the ledge the face's normal pointed along the probe, a dot product of 1. The slope's normal
  // points mostly up, so its part along the probe stays small.
  EXPECT_LT(dot(normal, {1.0f, 0.0f, 0.0f}), 0.89f);
  EXPECT_GT(normal.y, 0.5f);
  EXPECT_TRUE(l->check_for_cliff({-0.1f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 5.0f, false, nullptr))
      << "without the slope test the missing ground is a drop";
}

TEST_F(ai_rooms, code_movement_recomputes_the_region_for_the_token_holder_or_near_a_portal_only)
{
  auto* l = mover<ai_locomotion>("MOVER", {-4.0f, 0.0f, 0.0f});
  entity* e = l->get_my_entity();
  region_node* west_room = e->get_primary_region();
  ASSERT_NE(west_room, nullptr);
  // Each call first puts the character back in the west room, so an earlier recomputation cannot
  // decide the next result. The needs-compute flag must end up cleared even when the region is
  // left alone.
  const auto moved_to = [&](const vector3d& p) {
    place(e, {-4.0f, 0.0f, 0.0f});
    entity_set_abs_position(e, p);
    e->set_needs_compute_sector(true);
    l->conditional_compute_sector(west_room, p);
    EXPECT_FALSE(e->get_ext_flag(EXFLAG_NEEDS_COMPUTE_SECTOR));
    return e->get_primary_region();
  };
  ASSERT_FALSE(e->ai_ifc()->holds_token());
  EXPECT_EQ(moved_to({3.0f, 0.0f, 0.0f}), west_room) << "far from the door and without the token: left alone";
  EXPECT_NE(moved_to({0.5f, 0.0f, 0.0f}), west_room) << "touching the door: recomputed";
  // A pass of zero length hands the token to the only brain without advancing time. The same point
  // x = 3 that was left alone above must now be recomputed.
  ai_interface::frame_advance_ai_interfaces(0.0f);
  ASSERT_TRUE(e->ai_ifc()->holds_token());
  EXPECT_NE(moved_to({3.0f, 0.0f, 0.0f}), west_room) << "the token holder always recomputes";
}

TEST_F(ai_cheat, the_big_ego_cheat_draws_head_and_feet_three_times_as_large_every_frame_and_spares_the_hero)
{
  // Names with spaces carry their own quotes in the file text; the lookups below use them without
  // quotes.
  disc.write("lv\\thug.ent", write_conglomerate_file("thug", "conglom", "",
                                                    {node_source{"\"BIP01 HEAD\""}, node_source{"\"BIP01 R FOOT\""},
                                                     node_source{"\"BIP01 L FOOT\""}, node_source{"HAT"}}));
  entity* thug = maker.create_entity_or_subclass(stringx("lv\\thug"), entity_id("THUG"), po_identity_matrix, stringx(),
                                                 EFLAG_VISIBLE, nullptr);
  ASSERT_TRUE(thug && thug->is_a_conglomerate());
  thug->set_visible(true);
  thug->create_ai_ifc()->set_locomotion(std::make_unique<ai_locomotion_walk>(thug->ai_ifc()));
  ai_locomotion* l = thug->ai_ifc()->get_locomotion();
  const auto* body = static_cast<const conglomerate*>(thug);
  const auto scale_of = [&](const char* member) { return body->get_member(stringx(member))->get_rel_po().get_scale(); };

  l->update_path_cell(0.05f);
  EXPECT_FLOAT_EQ(scale_of("BIP01 HEAD"), 1.0f) << "the cheat is off";
  // Static, so the lambda can read it without a capture and it still exists while the hook is set
  // after the test body ends.
  static bool on = true;
  g_ai_service_hooks.cheat_on = [](int row) { return on && row == 21; };
  // Several frames show that the scale is not multiplied again each time: it stays 3 and does not
  // grow to 9 and 27.
  for (int frame = 0; frame < 3; ++frame)
    l->update_path_cell(0.05f);
  for (const char* m : {"BIP01 HEAD", "BIP01 R FOOT", "BIP01 L FOOT"})
    EXPECT_NEAR(scale_of(m), 3.0f, 1e-4f) << m << ": three times, never more";
  EXPECT_FLOAT_EQ(scale_of("HAT"), 1.0f);

  // Back to scale 1 first; otherwise the 3 left from the earlier frames would hide whether this
  // frame scaled the head.
  body->get_member(stringx("BIP01 HEAD"))->set_rel_po(po_identity_matrix);
  world->set_hero(0, thug);
  l->update_path_cell(0.05f);
  EXPECT_FLOAT_EQ(scale_of("BIP01 HEAD"), 1.0f) << "the hero is left as he is";
  // The hero is cleared again so that the last check depends on visibility alone.
  world->set_hero(0, nullptr);
  thug->set_visible(false);
  l->update_path_cell(0.05f);
  EXPECT_FLOAT_EQ(scale_of("BIP01 HEAD"), 1.0f) << "and so is an invisible character";
  on = false;
}
