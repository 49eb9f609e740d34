/*
 * Checks a scanner that swings a flat, fan-shaped beam around a look-at point, locks on to what
 * the fan touches and signals when contact begins and ends. parse() feeds settings through a scene
 * block, standing() makes bodies to be seen, and frame_advance() moves the sweep and looks for a
 * target. Without an owner the scanner looks for the hero; with an AI owner it looks for that
 * brain's enemies. The geometry helpers are also called directly with fixed frames, so their
 * limits can be tested apart from the sweep.
 */
#include "items/scanner.h"

#include "ai/ai_interface.h"
#include "core/chunk_file.h"
#include "entity/entity_id.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Radians per degree: multiply to get radians, divide a phase by it to get degrees.
constexpr float degrees = 0.017453292f;

po placed_at(const vector3d& p)
{
  po m;
  m.set_position(p);
  return m;
}

class scanner_test : public level_fixture
{
protected:
  scanner_test() : level_fixture("[.ENT]\n\\\n[.ENX]\n\\\n") {}

  // The scanner after the scene's "scanner" block of that text.
  void parse(scanner& s, const std::string& block)
  {
    // The block text comes without its end, which is added here. The file is overwritten on each
    // call, so one scanner can read several blocks in turn.
    disc.write("block.ent", block + "chunkend\n");
    chunk_file f;
    f.open(stringx("block.ent"), 1);
    ASSERT_TRUE(s.parse_instance(stringx("scanner"), f));
  }

  // A visible entity standing at p, with a brain of that team word when team is not 0.
  entity* standing(const char* name, const vector3d& p, uint32_t team = 0)
  {
    // The count of bodies makes the id unique, so a loop may ask for the same name again: BODY
    // becomes BODY0, then BODY1.
    const std::string unique = name + std::to_string(bodies.size());
    // The fixture owns the entities. A returned pointer stays good while the vector grows, since
    // only the unique_ptr moves, and it ends when its element is erased.
    bodies.push_back(std::make_unique<entity>(entity_id(unique.c_str()), EFLAG_VISIBLE));
    entity* e = bodies.back().get();
    e->set_rel_po(placed_at(p));
    if (team)
    {
      e->create_ai_ifc()->set_flag(ai_interface::flag_active, true);
      e->ai_ifc()->team = team;
    }
    return e;
  }

  // Counts the scanner's "scanner::ENTER" and "scanner::LEAVE".
  static void listen(scanner& s)
  {
    // The lambdas capture nothing and can therefore only reach static counters. Those outlive a
    // test, so they are cleared whenever a new scanner is listened to.
    enters = leaves = 0;
    s.signal_ptr(scanner::ENTER)->add_callback([](signaller*, const char*) { ++enters; }, nullptr, false);
    s.signal_ptr(scanner::LEAVE)->add_callback([](signaller*, const char*) { ++leaves; }, nullptr, false);
  }

  static inline int enters = 0;
  static inline int leaves = 0;
  std::vector<std::unique_ptr<entity>> bodies;
};

// The beam frame looking along +z from the origin, the fan in the plane x = 0.
const po straight_ahead;
} // namespace

TEST_F(scanner_test, starts_with_its_defaults_visible_active_and_movable)
{
  // The flags argument is 0, so the visible, active, movable and scanner states checked below come
  // from the scanner itself.
  scanner s(entity_id("EYE"), SCANNER, 0);
  EXPECT_TRUE(s.is_a_scanner());
  EXPECT_TRUE(s.is_visible());
  EXPECT_TRUE(s.is_active());
  EXPECT_FALSE(s.is_stationary());
  EXPECT_TRUE(s.get_flag(EFLAG_SCANNER));
  EXPECT_FLOAT_EQ(s.get_aperture(), 1.5707964f);
  EXPECT_FLOAT_EQ(s.get_visual_radius(), 25.0f) << "the beam's length";
  EXPECT_EQ(s.get_beam_color().g, 255);
  EXPECT_EQ(s.get_beam_color().a, 100);
}

TEST_F(scanner_test, the_instance_block_converts_degrees_and_reads_the_colour_from_the_top_byte)
{
  scanner s(entity_id("EYE"), SCANNER, 0);
  parse(s, "lookat 1 2 3\naperture 90\nsweep 360\nspeed 45\nmax_len 12\nflags 4\nthicknes 0.5\n"
           "color 16909060\nwobble\n");
  EXPECT_FLOAT_EQ(s.get_lookat().z, 3.0f);
  EXPECT_FLOAT_EQ(s.get_aperture(), 90 * 0.017453292f);
  EXPECT_FLOAT_EQ(s.get_sweep(), 6.2831855f) << "a full circle exactly";
  // Flag 4 turns the positive speed in the block into a negative one.
  EXPECT_FLOAT_EQ(s.get_speed(), -45 * 0.017453292f) << "flag 4 starts the sweep the other way";
  EXPECT_FLOAT_EQ(s.get_visual_radius(), 12.0f);
  // 0x01020304: blue, green, red, alpha from the top.
  EXPECT_EQ(s.get_beam_color().b, 1);
  EXPECT_EQ(s.get_beam_color().g, 2);
  EXPECT_EQ(s.get_beam_color().r, 3);
  EXPECT_EQ(s.get_beam_color().a, 4);

  // This block names no speed, yet the sweep must turn positive again: it restarts from the size
  // of -45, not from its sign. Settings the block leaves out are kept, as the copy's look-at point
  // and colour show below.
  parse(s, "sweep 90\nflags 0\n");
  EXPECT_FLOAT_EQ(s.get_sweep(), 90 * 0.017453292f);
  EXPECT_FLOAT_EQ(s.get_speed(), 45 * 0.017453292f) << "the reset takes the speed's size";

  // make_instance() returns a plain pointer, which the unique_ptr takes over so that the copy is
  // deleted at the end.
  std::unique_ptr<entity> copy(s.make_instance(entity_id("EYE2"), 0));
  auto* other = dynamic_cast<scanner*>(copy.get());
  ASSERT_NE(other, nullptr);
  EXPECT_FLOAT_EQ(other->get_sweep(), s.get_sweep());
  EXPECT_FLOAT_EQ(other->get_lookat().y, 2.0f);
  EXPECT_EQ(other->get_beam_color().r, 3);
}

TEST_F(scanner_test, the_sweep_swings_between_its_limits_and_a_full_circle_keeps_turning)
{
  struct sweep_case
  {
    const char* block;
    // A sweep of 90 swings between -45 and 45 and the part of a step beyond a limit is reflected.
    // From -22.5 at 90 a second, half a second runs down to -45 and back up to -22.5. A full
    // circle wraps instead: 180 plus 45 becomes -135. A sweep of 359 still reflects, at 179.5, so
    // 90 plus 90 ends at 179.
    std::vector<std::pair<float, float>> steps; // seconds, then the phase in degrees after them
  };
  const sweep_case cases[] = {
      {"sweep 90\nspeed 90\n", {{0.5f, 45}, {1.0f, -45}, {1.0f, 45}, {0.5f, 0}}},
      {"sweep 90\nspeed 90\n", {{0.25f, 22.5f}, {0.25f, 45}, {0.25f, 22.5f}, {0.5f, -22.5f}, {0.5f, -22.5f}}},
      {"sweep 90\nspeed 90\nflags 4\n", {{0.5f, -45}, {1.0f, 45}}},
      {"sweep 360\nspeed 90\n", {{1.0f, 90}, {1.0f, 180}, {0.5f, -135}, {1.0f, -45}, {2.0f, 135}}},
      {"sweep 359\nspeed 90\n", {{1.0f, 90}, {1.0f, 179}, {1.0f, 89}}},
  };
  for (const sweep_case& c : cases)
  {
    scanner s(entity_id("EYE"), SCANNER, 0);
    s.set_lookat({0, 0, 10});
    parse(s, c.block);
    for (size_t i = 0; i < c.steps.size(); ++i)
    {
      s.frame_advance(c.steps[i].first);
      EXPECT_NEAR(s.get_phase() / degrees, c.steps[i].second, 0.01f) << c.block << "step " << i;
    }
    const bool full_circle = std::string(c.block).find("360") != std::string::npos;
    if (full_circle)
    {
      EXPECT_GT(s.get_speed(), 0.0f) << "a full circle never reverses";
    }
  }
}

TEST_F(scanner_test, the_beam_turns_sideways_or_rolls_and_keeps_the_place_and_the_parent)
{
  scanner s(entity_id("EYE"), SCANNER, 0);
  s.set_rel_po(placed_at({0, 2, 0}));
  s.set_lookat({0, 2, 10});
  parse(s, "sweep 180\nspeed 90\n");
  // Half a second at 90 degrees a second gives a phase of 45 degrees, well inside the limits of 90
  // either way.
  s.frame_advance(0.5f);
  const vector3d turned = s.get_abs_po().get_z_facing();
  EXPECT_NEAR(turned.x, -std::sin(45 * degrees), 1e-4f) << "a positive phase turns +z toward -x";
  EXPECT_NEAR(turned.z, std::cos(45 * degrees), 1e-4f);
  EXPECT_NEAR(s.get_abs_po().get_y_facing().y, 1.0f, 1e-4f) << "the fan stays upright";
  EXPECT_NEAR(s.get_abs_position().y, 2.0f, 1e-5f) << "the scanner keeps its place";

  scanner roller(entity_id("ROLL"), SCANNER, 0);
  roller.set_lookat({0, 0, 10});
  // Flag 1 makes the phase roll the beam about its look direction instead of turning it sideways.
  parse(roller, "sweep 180\nspeed 90\nflags 1\n");
  roller.frame_advance(1.0f);
  EXPECT_NEAR(roller.get_abs_po().get_z_facing().z, 1.0f, 1e-4f) << "rolling keeps the look direction";
  // After a quarter roll the fan's up axis lies along x. The check accepts either direction.
  EXPECT_NEAR(std::fabs(roller.get_abs_po().get_y_facing().x), 1.0f, 1e-4f) << "and lays the fan flat";

  // A look-at point on the scanner itself keeps the last direction, never an empty frame.
  roller.set_lookat(roller.get_abs_position());
  roller.frame_advance(0.1f);
  EXPECT_NEAR(roller.get_abs_po().get_z_facing().length(), 1.0f, 1e-4f);

  // Under a turned parent the beam still aims at the look-at point in the world.
  entity holder(entity_id("HOLDER"), EFLAG_VISIBLE);
  po turned_parent;
  turned_parent.set_rotate_y(1.0f);
  turned_parent.set_position({5, 0, 0});
  holder.set_rel_po(turned_parent);
  scanner child(entity_id("CHILD"), SCANNER, 0);
  child.link_ifc()->set_parent(&holder);
  // Under this parent the child stands at (5, 1, 0) in the world, so the look-at point is straight
  // along +z. If the parent's turn of one radian were left in, the facing's z would be only about
  // 0.54.
  child.set_rel_po(placed_at({0, 1, 0}));
  child.set_lookat({5, 1, 20});
  // A step of zero seconds still works out the beam anew, without moving the sweep.
  child.frame_advance(0.0f);
  EXPECT_NEAR(child.get_abs_po().get_z_facing().z, 1.0f, 1e-4f);
  EXPECT_NEAR(child.get_abs_position().y, 1.0f, 1e-4f);
  child.link_ifc()->set_parent(nullptr);
}

TEST_F(scanner_test, an_entity_is_touched_by_the_fan_as_a_vertical_segment)
{
  scanner s(entity_id("EYE"), SCANNER, 0);
  struct touch_case
  {
    const char* what;
    vector3d at;
    float aperture; // degrees
    bool touched;
  };
  // The fan's edges end 25 units out, but its inside has no such end. A body whose ends lie within
  // the angle is touched even at 100 units. One that spans the whole 2-degree fan is found only by
  // crossing an edge, so it counts at 10 units but not at 30.
  const touch_case cases[] = {
      {"100 straight ahead: range limits only the edges", {0, 0, 100}, 90, true},
      {"just beside the plane", {0.4f, 0, 10}, 90, true},
      {"more than half a unit beside it", {0.6f, 0, 10}, 90, false},
      {"behind the scanner", {0, 0, -5}, 90, false},
      {"above a narrow fan, both ends on one side", {0, 5, 10}, 10, false},
      {"across a narrow fan within its edges", {0, 0, 10}, 2, true},
      {"across a narrow fan beyond its edges", {0, 0, 30}, 2, false},
      {"one end inside, the other above", {0, 1.5f, 10}, 20, true},
  };
  for (const touch_case& c : cases)
  {
    entity* e = standing("BODY", c.at);
    const float half = c.aperture * 0.5f * degrees;
    // The last two arguments are the far end of the fan's upper edge in the beam frame, its height
    // and its depth, for a beam 25 long.
    EXPECT_EQ(s.check_scan_collision_ent(e, straight_ahead, half, std::sin(half) * 25, std::cos(half) * 25), c.touched)
        << c.what;
  }
  entity* hidden = standing("HIDDEN", {0, 0, 10});
  // The body stands straight ahead inside the fan, so being hidden is the only reason for the
  // miss.
  hidden->set_visible(false);
  EXPECT_FALSE(s.check_scan_collision_ent(hidden, straight_ahead, 0.7f, 17, 17));
  EXPECT_FALSE(s.check_scan_collision_ent(nullptr, straight_ahead, 0.7f, 17, 17));

  // A fan laid flat: world y is the beam's x, so an upright body passes through it steeply.
  const po flat(0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0);
  struct steep_case
  {
    vector3d at;
    float half; // degrees
    bool touched;
  };
  // In this frame world x is the fan's height. A body at x = 3 and depth 10 is above the edge of a
  // 10-degree half angle, at 1.76, but below that of 20 degrees, at 3.64. At y = 5 it is too far
  // beside the plane. With a half angle of 1 the edge is at 0.17: the piece around -0.6 reaches
  // -0.1 and touches, the one around -0.8 ends at -0.3 and misses.
  const steep_case steep[] = {{{0, 0, 10}, 45, true},  {{3, 0, 10}, 10, false}, {{3, 0, 10}, 20, true},
                              {{0, 5, 10}, 45, false}, {{0, -0.5f, 10}, 45, true},
                              // The piece is one unit long: across a 2-degree fan, half in it, or just past it.
                              {{0, 0, 10}, 1, true},   {{-0.6f, 0, 10}, 1, true}, {{-0.8f, 0, 10}, 1, false}};
  for (const steep_case& c : steep)
  {
    const float half = c.half * degrees;
    EXPECT_EQ(s.check_scan_collision_ent(standing("UPRIGHT", c.at), flat, half, std::sin(half) * 25,
                                         std::cos(half) * 25),
              c.touched)
        << c.at.x << " " << c.at.y << " half " << c.half;
  }
}

TEST_F(scanner_test, segments_of_the_plane_meet_within_both_z_ranges)
{
  struct meet_case
  {
    vector3d a1, a2, b1, b2;
    bool meet;
    float y, z;
  };
  // Only the z ranges decide. In the first case the lines meet at y 2.5, although the vertical
  // segment ends at y 1, while the third misses because the slope stops at z 20 and the vertical
  // stands at 30.
  const meet_case cases[] = {
      {{0, -1, 10}, {0, 1, 10}, {0, 0, 0}, {0, 5, 20}, true, 2.5f, 10},  // vertical against a slope
      {{0, 0, 0}, {0, 5, 20}, {0, -1, 10}, {0, 1, 10}, true, 2.5f, 10},  // the same, swapped
      {{0, -1, 30}, {0, 1, 30}, {0, 0, 0}, {0, 5, 20}, false, 0, 0},     // beyond the edge's end
      {{0, -1, 10}, {0, 1, 10}, {0, -1, 12}, {0, 1, 12}, false, 0, 0},   // two vertical lines
      {{0, 0, 0}, {0, 1, 10}, {0, 1, 0}, {0, 2, 10}, false, 0, 0},       // parallel
      {{0, 0, 0}, {0, 2, 10}, {0, 2, 0}, {0, 0, 10}, true, 1, 5},        // crossing
  };
  for (const meet_case& c : cases)
  {
    // The point starts at 9 in each coordinate, so an x of 0 shows that a hit writes all three.
    // After a miss the point is not looked at.
    vector3d out(9, 9, 9);
    EXPECT_EQ(intersect_yz_segment(c.a1, c.a2, c.b1, c.b2, out), c.meet) << c.a1.z << " " << c.b2.z;
    if (c.meet)
    {
      EXPECT_NEAR(out.y, c.y, 1e-4f);
      EXPECT_NEAR(out.z, c.z, 1e-4f);
      EXPECT_EQ(out.x, 0.0f);
    }
  }
}

TEST_F(scanner_test, a_hero_passing_the_sweep_is_locked_on_followed_and_lost)
{
  scanner s(entity_id("EYE"), SCANNER, 0);
  s.set_lookat({0, 0, 10});
  parse(s, "sweep 90\nspeed 90\naperture 30\n");
  listen(s);
  entity* hero = standing("HERO", {3, 0, 10});
  world->set_hero(0, hero);

  int frames = 0;
  // The bound of 200 frames ends the loop if the beam misses the hero, so the test fails rather
  // than hangs.
  while (!s.has_contact() && frames < 200)
  {
    s.frame_advance(0.02f);
    ++frames;
  }
  ASSERT_TRUE(s.has_contact()) << "the sweep reaches the hero at the side";
  EXPECT_EQ(s.get_target(), hero);
  EXPECT_EQ(enters, 1);
  s.frame_advance(0.02f);
  // The hero is 3 to the side at depth 10, so the angle is atan(0.3), about 16.7 degrees. It is
  // negative because a positive phase turns toward -x.
  EXPECT_NEAR(s.get_phase(), -std::atan(0.3f), 1e-3f) << "locked on the hero";

  hero->set_rel_po(placed_at({-3, 0, 10}));
  s.frame_advance(0.02f);
  // The hero jumped about 33 degrees, while the sweep's own speed covers only 1.8 degrees a frame.
  // A locked beam therefore follows its target without that speed limit.
  s.frame_advance(0.02f);
  EXPECT_TRUE(s.has_contact()) << "the beam follows a target moving within the sweep";
  EXPECT_NEAR(s.get_phase(), std::atan(0.3f), 1e-3f);

  // Now the hero is about 72 degrees to the side, beyond the sweep's 45, so the beam cannot reach
  // it and the contact ends.
  hero->set_rel_po(placed_at({30, 0, 10}));
  s.frame_advance(0.02f);
  EXPECT_FALSE(s.has_contact()) << "the sweep's limit holds the beam back";
  EXPECT_EQ(s.get_target(), nullptr);
  EXPECT_EQ(leaves, 1);

  // Found again, then lost by deactivation: "scanner::LEAVE" once.
  hero->set_rel_po(placed_at({0, 0, 10}));
  s.set_lookat({0, 0, 10});
  for (frames = 0; !s.has_contact() && frames < 200; ++frames)
    s.frame_advance(0.02f);
  ASSERT_TRUE(s.has_contact());
  s.set_active(false);
  // The second call finds the scanner already inactive and must not raise LEAVE again.
  s.set_active(false);
  EXPECT_EQ(leaves, 2);
  s.frame_advance(0.02f);
  EXPECT_FALSE(s.has_contact()) << "an inactive scanner does nothing";

  // A dead or hidden hero is not seen.
  s.set_active(true);
  hero->set_visible(false);
  // The hero stands where it was last found, so visibility is what keeps it from being seen here.
  s.frame_advance(0.0f);
  EXPECT_FALSE(s.has_contact());
  // The hero belongs to the fixture's bodies, so the world must let go of it before they are
  // destroyed.
  world->set_hero(0, nullptr);
  EXPECT_STREQ(s.get_signal_name(scanner::ENTER), "scanner::ENTER");
  EXPECT_STREQ(s.get_signal_name(scanner::LEAVE), "scanner::LEAVE");
  scanner::register_signals();
  EXPECT_EQ(signal_manager::instance->get_id(stringx("scanner::LEAVE")), scanner::LEAVE);
}

TEST_F(scanner_test, a_radar_looks_for_its_owners_enemies_by_side_byte_sum_then_creation_order)
{
  // Team words: the id in the low byte, side bits above; the owner hunts sides 0x02 and 0x04.
  entity* owner = standing("OWNER", {0, 0, 0}, 0x0101);
  // The mask lines up with the side bits of a team word: 0x0600 selects sides 0x02 and 0x04.
  owner->ai_ifc()->enemy_mask = 0x0600;
  entity* small = standing("SMALL", {0, 0, 10}, 0x0202);
  // Its sides 0x06 match the mask and would give the largest sum, but the low byte 1 is the
  // owner's own team, so it must be passed over.
  entity* friend_of_owner = standing("FRIEND", {0, 0, 12}, 0x0601);
  entity* large = standing("LARGE", {0.2f, 0, 14}, 0x0403);
  // Has the same side 0x04 as LARGE. With equal sums the entity created first wins, so this one is
  // chosen only once LARGE is hidden.
  entity* equal = standing("EQUAL", {0, 0, 16}, 0x0404);
  // Given no team word and so no brain, the hero is the nearest body in the beam and still must
  // not be chosen.
  entity* hero = standing("HERO", {0, 0, 8});
  world->set_hero(0, hero);

  scanner s(entity_id("RADAR"), SCANNER, 0);
  s.set_lookat({0, 0, 10});
  s.set_ai_owner(owner->ai_ifc());
  EXPECT_EQ(s.get_ai_owner(), owner->ai_ifc());
  s.frame_advance(0.0f);
  EXPECT_TRUE(s.has_contact());
  EXPECT_EQ(s.get_target(), large) << "the larger sum; the earlier of equal sums";
  large->set_visible(false);
  s.frame_advance(0.0f);
  EXPECT_EQ(s.get_target(), equal);
  equal->set_visible(false);
  s.frame_advance(0.0f);
  EXPECT_EQ(s.get_target(), small) << "never the hero nor a brain of the owner's own team";
  (void)friend_of_owner;

  // The radar runs only while its owner's brain does, and a departed owner stops it.
  owner->ai_ifc()->set_flag(ai_interface::flag_active, false);
  // The scanner follows its owner's brain at its next frame, switching itself off and giving up
  // its contact, and on again once the brain is active.
  s.frame_advance(0.0f);
  EXPECT_FALSE(s.is_active());
  EXPECT_FALSE(s.has_contact());
  owner->ai_ifc()->set_flag(ai_interface::flag_active, true);
  s.frame_advance(0.0f);
  EXPECT_TRUE(s.is_active());
  // The owner was created first, so this erases and destroys it. The scanner's owner must read as
  // null at once, before the next frame switches it off.
  bodies.erase(bodies.begin());
  EXPECT_EQ(s.get_ai_owner(), nullptr);
  s.frame_advance(0.0f);
  EXPECT_FALSE(s.is_active());
  world->set_hero(0, nullptr);
}

TEST_F(scanner_test, copies_keep_the_settings_and_the_phase_but_not_the_contact_or_owner)
{
  entity* owner = standing("OWNER", {0, 0, 0}, 0x0101);
  scanner s(entity_id("EYE"), SCANNER, 0);
  s.set_lookat({0, 0, 10});
  parse(s, "sweep 90\nspeed 90\n");
  s.set_ai_owner(owner->ai_ifc());
  s.set_contact(true);
  s.frame_advance(0.25f);
  std::unique_ptr<entity> copy(s.make_instance(entity_id("EYE2"), 0));
  auto* other = dynamic_cast<scanner*>(copy.get());
  ASSERT_NE(other, nullptr);
  EXPECT_FLOAT_EQ(other->get_phase(), s.get_phase());
  EXPECT_FALSE(other->has_contact());
  EXPECT_EQ(other->get_ai_owner(), nullptr);
  // With no owner to follow, the copy is active on its own account.
  EXPECT_TRUE(other->is_active());
}

TEST_F(scanner_test, bad_numbers_are_reported_with_the_file_name_and_ignored)
{
  scanner s(entity_id("EYE"), SCANNER, 0);
  const std::string reports = reports_of([&] {
    // 1e39 is beyond the range of a float, which ends near 3.4e38. The good sweep among the bad
    // items shows that reading goes on after a refused value.
    parse(s, "max_len -3\naperture 1e39\nsweep 90\nspeed oops\nlookat 1 2 1e39\nthicknes -1\n");
  });
  EXPECT_NE(reports.find("block.ent: scanner EYE: max_len must be a finite number not below 0"), std::string::npos)
      << reports;
  EXPECT_NE(reports.find("block.ent: scanner EYE: aperture"), std::string::npos) << reports;
  EXPECT_NE(reports.find("block.ent: scanner EYE: lookat must be a finite number"), std::string::npos) << reports;
  // This message comes from reading the word itself, so unlike the others it does not name the
  // scanner.
  EXPECT_NE(reports.find("block.ent: Floating point value expected."), std::string::npos) << reports;
  // Refused values leave the earlier settings alone, here the defaults of 25 units and 90 degrees.
  EXPECT_FLOAT_EQ(s.get_max_len(), 25.0f);
  EXPECT_FLOAT_EQ(s.get_aperture(), 90 * degrees);
  EXPECT_FLOAT_EQ(s.get_sweep(), 90 * degrees);
  EXPECT_FLOAT_EQ(s.get_lookat().z, 0.0f);

  disc.write("lv\\eye.ent", "NEWENT\nnode eye\nscanner\nchunkend\n");
  // The first offset has one number out of range and must be reported; the second is good and must
  // still be taken, so z ends at 1.
  disc.write("lv\\eye.enx", "scan_offset 1 1e39 0\nscan_offset 0 0.5 1\n");
  entity* made = nullptr;
  const std::string made_reports = reports_of([&] {
    made = maker.create_entity_or_subclass(stringx("lv\\eye"), entity_id("MADE"), po_identity_matrix, stringx(), 0,
                                           nullptr);
  });
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made_reports.find("eye.enx: scanner MADE: scan_offset must be a finite number"), std::string::npos)
      << made_reports;
  EXPECT_FLOAT_EQ(static_cast<scanner*>(made)->get_scan_offset().z, 1.0f) << "the good item still counts";
}
