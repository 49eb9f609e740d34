/*
 * Exercises beams from aiming and per-frame collision to hero signals, file words, copying,
 * regions and pooling. The fixtures build a small level; aimed() places a beam and works out its
 * sectors, and frames() then steps it, after which the tests read its length and flags. Collision
 * results stay on a beam between frames, so the tests alternate between changing one thing and
 * stepping. A test that moves a prop or a hero also refreshes that entity's collision geometry
 * before the next step. Expected lengths come from the coordinates of the rooms, boxes and
 * capsules.
 */
#include "items/beam.h"

#include "core/chunk_file.h"
#include "entity/entity_id.h"
#include "items/beam_effect.h"
#include "support/collision_level.h"
#include "support/world_fixture.h"
#include "geometry/region.h"
#include "entity/world_hooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Counts a beam's "beam::ENTER" and "beam::LEAVE".
struct signal_count
{
  int enters = 0;
  int leaves = 0;
};

// The counter travels as the callback's data pointer, because the lambdas capture nothing, and is
// cast back inside them. It is held by address, so it has to stay alive through every frame in
// which the beam may signal.
void listen(beam& b, signal_count& count)
{
  b.signal_ptr(beam::ENTER)->add_callback(
      [](signaller*, const char* c) { ++reinterpret_cast<signal_count*>(const_cast<char*>(c))->enters; },
      reinterpret_cast<char*>(&count), false);
  b.signal_ptr(beam::LEAVE)->add_callback(
      [](signaller*, const char* c) { ++reinterpret_cast<signal_count*>(const_cast<char*>(c))->leaves; },
      reinterpret_cast<char*>(&count), false);
}

// Compares component by component, so the tolerance bounds the error on each axis and not the
// distance between the points.
void expect_near(const vector3d& a, const vector3d& b, const char* what, float tolerance = 1e-4f)
{
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Beams, beamable props and capsule heroes in a fixture level.
class beam_fixture : public collision_level
{
protected:
  beam_fixture() : collision_level("[.ENT]\n\\\n[.ENX]\n\\\n") {}

  // A beam of the world at the point aimed along the direction for that length.
  beam* aimed(const vector3d& from, const vector3d& dir, float len)
  {
    // A fresh id on each call lets one test keep several beams in the same world.
    beam* b = add_beam(*world, entity_id::make_unique_id(), EFLAG_MAY_MOVE);
    // The direction is used as given, so len is the true length only for a unit vector such as
    // ZVEC. Aiming also sets the beam's maximum length to the distance between the two points.
    b->set_point_to_point(from, from + dir * len);
    // The regions depend on the segment, so they are computed after aiming; the room tests read
    // them without running a frame.
    b->compute_sector(*world->get_the_terrain(), false);
    return b;
  }

  // Steps this beam directly instead of running the world, so a test decides exactly what changes
  // between two of its frames.
  static void frames(beam* b, int n, float dt = 1.0f / 30.0f)
  {
    for (int i = 0; i < n; ++i)
      b->frame_advance(dt);
  }

  // The position is the centre and the extents are halves: a prop at z 1 spans z 0.5 to 1.5, so a
  // beam coming from z -4 meets it after 4.5.
  entity* beamable_prop(const char* name, const vector3d& at)
  {
    entity* e = add_prop(name, at, {0.5f, 0.5f, 0.5f});
    e->set_ext_flag(EXFLAG_BEAMABLE, true);
    return e;
  }

  // The body counts as a hero through its world slot. With a radius of 0.4, a beam along z through
  // its axis meets it 0.4 before the centre: a hero at z 4 is touched at z 3.6.
  collision_body* hero_at(int slot, const char* name, const vector3d& at)
  {
    collision_body* h = add_body(name, at, 0.4f, 1.8f);
    world->set_hero(slot, h);
    return h;
  }

  // Hands the words to the beam as its entity file does, or as a scene's "beam:" block.
  void read_words(beam& b, const std::string& words, bool scene_block)
  {
    // The file name matters beyond this helper, since the tests look for "words.ent" at the head
    // of the reports. The added "chunkend" closes the scene block or ends the loop below.
    disc.write("words.ent", words + "chunkend\n");
    chunk_file f;
    f.open(stringx("words.ent"), 1);
    if (scene_block)
    {
      // ASSERT_TRUE returns from this helper alone, so after a failure the calling test still goes
      // on to its own expectations.
      ASSERT_TRUE(b.parse_instance(stringx("beam:"), f));
      return;
    }
    stringx w;
    // The handler consumes a word's operands, which leaves the file at the next keyword. An empty
    // word ends the loop as well, so it cannot spin when reading yields nothing.
    for (serial_in(f, &w); w != "chunkend" && w.length(); serial_in(f, &w))
      ASSERT_TRUE(b.handle_enx_chunk(f, w)) << w.c_str();
  }
};

// A room ([-5, 5] x [0, 4] x [-5, 5]) with a wall block across z in [3, 3.5] for |x| < 2.
class beam_level : public beam_fixture
{
protected:
  // A beam along z at x 0 and height 1 meets the block at z 3. One at x 3 or -3 passes beside it
  // and has room up to the wall at z 5.
  beam_level() { load(blocked_room_terrain({{{-2, -1, 3}, {2, 3, 3.5f}}})); }
};

// The room of box_room_terrain loaded from a scene that places the entities of its lines.
class beam_scene : public beam_fixture
{
protected:
  // Returns the reports made during loading, so a test can print them when an entity is missing.
  // The "entity_info:" section is written only when there are lines for it.
  std::string load_scene(const std::string& entity_lines, const std::string& entity_info = "")
  {
    disc.write("levels\\ray.ent", "BEAM\n");
    // These values differ from a beam's defaults on purpose: length 6 can be told from a scene's
    // 8, NO_HERO shows whether flags are copied, and the alpha effect starts at 0 where a plain
    // beam has 128.
    disc.write("levels\\ray.enx", "length 6\nwidth 0.2\ncollision: NO_HERO chunkend\n"
                                   "effects: alpha: start 0 end 200 chunkend width: start 0.1 end 0.3 chunkend chunkend\n");
    disc.write("levels\\room.terx", box_room_terrain().items().as_text());
    disc.write("levels\\room.scn", "room\nroom.terx\nno_script\nentities:\n" + entity_lines + "chunkend\n" +
                                        (entity_info.empty() ? "" : "entity_info:\n" + entity_info + "chunkend\n") +
                                        "chunkend\n");
    disc.write("levels\\room.sin", "");
    return reports_of([&] { world->load_scene(stringx("levels\\room"), stringx("hero")); });
  }
  // Gives null when the entity of that name is not a beam, so the pointer is asserted before use.
  beam* named(const char* name) const { return dynamic_cast<beam*>(world->get_entity(stringx(name))); }
};

// Rooms "west" and "east" joined by an open door at x = 0.
class beam_rooms : public beam_fixture
{
protected:
  beam_rooms() { load(two_room_terrain()); }
};

} // namespace

TEST_F(beam_level, a_beam_starts_with_its_defaults_and_keeps_its_lengths_in_range)
{
  beam* b = add_beam(*world, entity_id("RAY"), 0);
  EXPECT_TRUE(b->is_a_beam());
  EXPECT_EQ(b->get_flavor(), BEAM);
  EXPECT_TRUE(b->is_visible());
  EXPECT_TRUE(b->get_flag(EFLAG_HAS_VISUAL));
  EXPECT_FLOAT_EQ(b->get_thickness(), 0.05f);
  EXPECT_FLOAT_EQ(b->get_max_length(), 30.0f);
  EXPECT_EQ(b->get_beam_color().r, 255);
  EXPECT_EQ(b->get_beam_color().a, 128);
  EXPECT_STREQ(b->get_signal_name(beam::ENTER), "beam::ENTER");
  EXPECT_STREQ(b->get_signal_name(beam::LEAVE), "beam::LEAVE");
  // An id that is no signal of the beam yields an empty string and not null.
  EXPECT_STREQ(b->get_signal_name(40), "");
  EXPECT_EQ(b->render_passes_needed() & 0x2u, 0x2u) << "alpha 128 draws translucent";

  // The start distance is held between 0 and the maximum length, so 50 becomes 30.
  b->set_start_dist(50.0f);
  EXPECT_FLOAT_EQ(b->get_start_dist(), 30.0f);
  b->set_max_length(-1.0f);
  EXPECT_FLOAT_EQ(b->get_max_length(), 0.0f);
  // The maximum is 0 by now, which leaves 0 as the one value in range.
  b->set_start_dist(-3.0f);
  EXPECT_FLOAT_EQ(b->get_start_dist(), 0.0f);
}

TEST_F(beam_level, aiming_turns_the_forward_axis_along_the_direction)
{
  // Both +z and -z lie on the unturned forward axis, where a cross product gives no axis to turn
  // about, so they need cases of their own beside the general directions.
  const struct
  {
    vector3d dir;
    const char* what;
  } cases[] = {{{0, 0, 1}, "+z"}, {{0, 0, -1}, "-z"}, {{0, -1, 0}, "down"}, {{1, 2, 3}, "general"},
               {{-4, 0.5f, -1}, "general, behind"}};
  for (const auto& c : cases)
  {
    beam b(entity_id::make_unique_id(), 0);
    const vector3d from(1, 2, 3);
    // The target lies two direction vectors away, so the maximum length is twice the vector's
    // length: (1, 2, 3) measures about 3.742 and gives 7.483.
    b.set_point_to_point(from, from + c.dir * 2.0f);
    const vector3d n = c.dir / c.dir.length();
    expect_near(b.get_abs_po().get_z_facing(), n, c.what);
    expect_near(b.get_abs_position(), from, c.what);
    EXPECT_NEAR(b.get_max_length(), 2.0f * c.dir.length(), 1e-4f) << c.what;
    // A unit side axis shows that the length of the aim has not leaked into the matrix as scale.
    EXPECT_NEAR(b.get_abs_po().get_x_facing().length(), 1.0f, 1e-4f) << c.what << ": a rotation";
  }
  // The forward axis alone leaves the roll about it open, so the side axes are pinned for the two
  // parallel directions.
  beam plus(entity_id::make_unique_id(), 0);
  plus.set_point_to_point({0, 0, 0}, {0, 0, 4});
  expect_near(plus.get_abs_po().get_x_facing(), XVEC, "+z keeps the identity");
  beam minus(entity_id::make_unique_id(), 0);
  minus.set_point_to_point({0, 0, 0}, {0, 0, -4});
  expect_near(minus.get_abs_po().get_x_facing(), -XVEC, "-z turns half round about y");
  expect_near(minus.get_abs_po().get_y_facing(), YVEC, "-z turns half round about y");

  beam still(entity_id::make_unique_id(), 0);
  // Equal points give no direction to turn to. The length becomes 0 and the beam stays at the
  // origin; it does not even move to (1, 1, 1).
  still.set_point_to_point({1, 1, 1}, {1, 1, 1});
  EXPECT_FLOAT_EQ(still.get_max_length(), 0.0f);
  expect_near(still.get_abs_position(), ZEROVEC, "a degenerate aim leaves the placement");
}

TEST_F(beam_level, the_terrain_cuts_the_beam_and_stays_cut_until_it_moves)
{
  // Ten units from z 0 would end at z 10, but the block's face at z 3 leaves a length of 3.
  beam* b = aimed({0, 1, 0}, ZVEC, 10.0f);
  frames(b, 1);
  EXPECT_NEAR(b->get_end_point().z, 3.0f, 1e-3f);
  EXPECT_NEAR(b->get_length(), 3.0f, 1e-3f);
  EXPECT_TRUE(b->get_collision_flags() & beam::HIT_TERRAIN);
  EXPECT_TRUE(b->get_collision_flags() & beam::COLLISIONS_TESTED);
  frames(b, 3);
  EXPECT_NEAR(b->get_length(), 3.0f, 1e-3f) << "no test is due, the last cut holds";
  EXPECT_TRUE(b->get_collision_flags() & beam::HIT_TERRAIN);

  // At x 3 the segment clears the block and ends at z 4, one short of the room's wall, so nothing
  // cuts it.
  b->set_point_to_point({3, 1, 0}, {3, 1, 4});
  EXPECT_FALSE(b->get_collision_flags() & beam::COLLISIONS_TESTED) << "moving makes the test due";
  frames(b, 2);
  EXPECT_NEAR(b->get_length(), 4.0f, 1e-3f) << "beside the wall, the full length";
  EXPECT_FALSE(b->get_collision_flags() & beam::HIT_TERRAIN);
  // Placing keeps the direction and the maximum of 4: from z 1 the beam would reach z 5, and the
  // block at z 3 leaves 2.
  place(b, {0, 1, 1});
  EXPECT_FALSE(b->get_collision_flags() & beam::COLLISIONS_TESTED) << "any move of its placement too";
  frames(b, 2);
  EXPECT_NEAR(b->get_length(), 2.0f, 1e-3f) << "in front of the wall again";

  beam* through = aimed({0, 1, 0}, ZVEC, 10.0f);
  // With this flag the beam ignores the block at z 3 as well as the room's wall at z 5.
  through->set_collision_flag(beam::NO_WORLD, true);
  frames(through, 2);
  EXPECT_NEAR(through->get_length(), 10.0f, 1e-3f) << "NO_WORLD";
}

TEST_F(beam_level, a_beam_made_longer_reaches_further_unless_something_cut_it)
{
  beam* open = aimed({3, 1, 0}, ZVEC, 2.0f);
  frames(open, 1);
  // Nothing cut the beam at 2, so its end was just its maximum and has to move out to the new one.
  open->set_max_length(4.0f);
  frames(open, 1);
  EXPECT_NEAR(open->get_length(), 4.0f, 1e-3f);
  beam* cut = aimed({0, 1, 0}, ZVEC, 10.0f);
  frames(cut, 1);
  cut->set_max_length(2.0f);
  frames(cut, 1);
  EXPECT_NEAR(cut->get_length(), 2.0f, 1e-3f) << "shorter than the cut";
  // The maximum fell below the cut and now rises far above it. The block still decides, so the
  // result is 3 and neither the earlier 2 nor the new 20.
  cut->set_max_length(20.0f);
  frames(cut, 1);
  EXPECT_NEAR(cut->get_length(), 3.0f, 1e-3f);
}

TEST_F(beam_level, beamable_entities_cut_the_nearest_and_others_do_not)
{
  // The farther prop is added first, so a beam that stopped at the first entity found would end at
  // z 2.5 and not at 0.5.
  beamable_prop("FAR", {3, 1, 3});
  beamable_prop("NEAR", {3, 1, 1});
  add_prop("PLAIN", {-3, 1, 1}, {0.5f, 0.5f, 0.5f});
  beam* b = aimed({3, 1, -4}, ZVEC, 9.0f);
  frames(b, 1);
  EXPECT_NEAR(b->get_end_point().z, 0.5f, 1e-3f) << "the nearer face";
  EXPECT_FALSE(b->get_collision_flags() & beam::HIT_TERRAIN);

  // Nine units from z -4 end exactly on the room's wall at z 5, so a full 9 means that nothing on
  // the way cut the beam.
  beam* plain = aimed({-3, 1, -4}, ZVEC, 9.0f);
  frames(plain, 1);
  EXPECT_NEAR(plain->get_length(), 9.0f, 1e-3f) << "not beamable";

  beam* blind = aimed({3, 1, -4}, ZVEC, 9.0f);
  blind->set_collision_flag(beam::NO_BEAMABLE, true);
  frames(blind, 1);
  EXPECT_NEAR(blind->get_length(), 9.0f, 1e-3f) << "NO_BEAMABLE";
}

TEST_F(beam_level, dynamic_collision_follows_a_moving_entity_and_static_collision_does_not)
{
  entity* box = beamable_prop("BOX", {3, 1, 1});
  // Both beams run along the same line and differ only in the DYNAMIC_COLLISION flag.
  beam* still = aimed({3, 1, -4}, ZVEC, 9.0f);
  beam* dynamic = aimed({3, 1, -4}, ZVEC, 9.0f);
  dynamic->set_collision_flag(beam::DYNAMIC_COLLISION, true);
  frames(still, 1);
  frames(dynamic, 1);
  place(box, {-3, 1, 1});
  // Refreshes the box's collision geometry at its new placement, so that the dynamic beam tests it
  // where it now stands.
  box->update_colgeom(&box->get_abs_po());
  frames(still, 1);
  frames(dynamic, 1);
  EXPECT_NEAR(still->get_length(), 4.5f, 1e-3f) << "no test is due for an unmoved static beam";
  EXPECT_NEAR(dynamic->get_length(), 9.0f, 1e-3f) << "tested every frame";
}

TEST_F(beam_level, a_hero_stepping_in_and_out_raises_enter_and_leave_once_each)
{
  collision_body* hero = hero_at(0, "HERO", {-3, 0, 4});
  beam* b = aimed({-3, 1, -4}, ZVEC, 9.0f);
  signal_count count;
  // Listening starts before the first frame, as the one ENTER comes within the first frames and
  // would otherwise go uncounted.
  listen(*b, count);
  frames(b, 3);
  EXPECT_EQ(count.enters, 1);
  EXPECT_TRUE(b->is_hero_inside());
  // The capsule's near side is at z 3.6, which is 7.6 from the start at z -4.
  EXPECT_NEAR(b->get_length(), 7.6f, 1e-2f) << "cut at the hero's capsule";
  frames(b, 5);
  EXPECT_EQ(count.enters, 1) << "standing in it raises nothing more";
  EXPECT_EQ(count.leaves, 0);

  // At x -1 the hero stands 2 away from the beam's line at x -3, well beyond the radius of 0.4.
  place(hero, {-1, 0, 4});
  hero->update_colgeom(&hero->get_abs_po());
  frames(b, 4);
  EXPECT_EQ(count.leaves, 1);
  EXPECT_FALSE(b->is_hero_inside());
  EXPECT_NEAR(b->get_length(), 9.0f, 1e-3f);
  // More frames with nobody inside show that LEAVE marks the change and is not repeated while the
  // beam stays empty.
  frames(b, 4);
  EXPECT_EQ(count.enters, 1);
  EXPECT_EQ(count.leaves, 1);
}

TEST_F(beam_level, no_hero_passes_through_the_hero_and_still_signals)
{
  hero_at(0, "HERO", {-3, 0, 4});
  beam* b = aimed({-3, 1, -4}, ZVEC, 9.0f);
  // The flag stops a hero from cutting the beam but does not turn off the test for one, so ENTER
  // still comes.
  b->set_collision_flag(beam::NO_HERO, true);
  signal_count count;
  listen(*b, count);
  frames(b, 4);
  EXPECT_EQ(count.enters, 1);
  EXPECT_NEAR(b->get_length(), 9.0f, 1e-3f) << "drawn through the hero";
}

TEST_F(beam_level, a_beam_too_short_to_see_tests_no_hero)
{
  hero_at(0, "HERO", {-3, 0, -4});
  // The start lies 0.3 from the capsule's axis, inside its radius of 0.4, so the hero would be
  // found if it were tested. Only the length of 0.005 prevents that.
  beam* b = aimed({-3, 1, -4.3f}, ZVEC, 0.005f);
  signal_count count;
  listen(*b, count);
  frames(b, 4);
  EXPECT_EQ(count.enters, 0);
  EXPECT_FALSE(b->is_hero_inside());
}

TEST_F(beam_level, the_in_beam_flag_is_one_for_every_hero)
{
  collision_body* first = hero_at(0, "ONE", {-3, 0, 4});
  collision_body* second = hero_at(1, "TWO", {-3, 0, 2});
  beam* b = aimed({-3, 1, -4}, ZVEC, 9.0f);
  // With NO_HERO the nearer hero at z 2 cannot shorten the beam before it reaches the other at z
  // 4, so both are in it at once.
  b->set_collision_flag(beam::NO_HERO, true);
  signal_count count;
  listen(*b, count);
  frames(b, 4);
  EXPECT_EQ(count.enters, 1) << "two heroes in the beam enter it once";
  // At x 0 the second hero is 3 away from the beam, which leaves the first one alone in it.
  place(second, {0, 0, -4});
  second->update_colgeom(&second->get_abs_po());
  frames(b, 4);
  EXPECT_EQ(count.leaves, 0) << "one hero is still in it";
  EXPECT_EQ(count.enters, 1) << "and the other's miss does not toggle the flag every frame";

  // Only the second hero stands in it now, in the later slot.
  place(first, {0, 0, 4});
  first->update_colgeom(&first->get_abs_po());
  // Both heroes are moved before another frame runs. A frame with neither in the beam would raise
  // LEAVE, and the next one a second ENTER.
  place(second, {-3, 0, 1});
  second->update_colgeom(&second->get_abs_po());
  frames(b, 4);
  EXPECT_EQ(count.enters, 1);
  EXPECT_EQ(count.leaves, 0);

  // A hero who leaves the world while in the beam: the slot is read afresh every frame.
  world->set_hero(1, nullptr);
  // The body still stands where it was, but its slot is empty, and that alone counts as leaving.
  frames(b, 2);
  EXPECT_EQ(count.leaves, 1);
  EXPECT_EQ(count.enters, 1);
}

TEST_F(beam_level, words_from_files_set_the_beam_and_bad_values_are_reported)
{
  beam b(entity_id("READ"), 0);
  // Collision words are accepted in either case. The unknown "sideways" sets no flag and does not
  // keep the words around it from being read.
  read_words(b,
             "length 12\nwidth 0.3\ncolor 1 0.5 0 0.25\nadditive\ntiles_per_meter 2\ndynamic_collision\n"
             "collision: no_hero NO_BEAMABLE sideways chunkend\n",
             false);
  EXPECT_FLOAT_EQ(b.get_max_length(), 12.0f);
  EXPECT_FLOAT_EQ(b.get_thickness(), 0.3f);
  EXPECT_EQ(b.get_beam_color().r, 255);
  // Colour parts are scaled to 255 and cut down to whole numbers: 0.5 gives 127.5 and so 127, and
  // 0.25 gives 63.75 and so 63.
  EXPECT_EQ(b.get_beam_color().g, 127);
  EXPECT_EQ(b.get_beam_color().b, 0);
  EXPECT_EQ(b.get_beam_color().a, 63);
  EXPECT_TRUE(b.is_additive());
  EXPECT_EQ(b.get_collision_flags(), beam::DYNAMIC_COLLISION | beam::NO_HERO | beam::NO_BEAMABLE);

  // ALL clears the NO_ flags and static_collision clears DYNAMIC_COLLISION, so nothing is left of
  // the flags read before.
  read_words(b, "static_collision\ncollision: ALL chunkend\n", false);
  EXPECT_EQ(b.get_collision_flags(), 0u);
  read_words(b, "collision: NONE chunkend\n", false);
  EXPECT_EQ(b.get_collision_flags(), beam::NO_HERO | beam::NO_BEAMABLE | beam::NO_WORLD);

  // The length is too large for a float, so it is reported and the 12 read earlier stays. The
  // colour after it is still read: 2 is held to 255 and -1 to 0.
  const std::string reports = reports_of([&] { read_words(b, "length 10000000000000000000000000000000000000000\ncolor 2 -1 0.5 1\n", false); });
  EXPECT_NE(reports.find("words.ent: beam READ: length must be a finite number"), std::string::npos) << reports;
  EXPECT_FLOAT_EQ(b.get_max_length(), 12.0f);
  EXPECT_EQ(b.get_beam_color().r, 255) << "colour values outside 0 .. 1 are held to the byte";
  EXPECT_EQ(b.get_beam_color().g, 0);
}

TEST_F(beam_level, dir_aims_from_the_placed_position_and_a_scene_block_finds_the_regions)
{
  beam* b = add_beam(*world, entity_id("AIMED"), 0);
  // The beam is placed before its words are read, because "dir" aims from wherever it stands at
  // that moment.
  place(b, {-3, 1, -4});
  // The direction has length 2, yet the maximum stays at 6: "dir" turns the beam and leaves its
  // length alone. Reading the block also finds the regions, with no call to compute_sector here.
  read_words(*b, "length 6\ndir 0 0 2\n", true);
  expect_near(b->get_abs_po().get_z_facing(), ZVEC, "dir");
  expect_near(b->get_abs_position(), {-3, 1, -4}, "dir");
  EXPECT_FLOAT_EQ(b->get_max_length(), 6.0f);
  EXPECT_EQ(b->get_regions().size(), 1u);
}

TEST_F(beam_level, copies_take_the_look_and_the_effects_but_not_the_collision_settings)
{
  beam templ(entity_id("TEMPLATE"), 0);
  read_words(templ,
             "length 7\nwidth 0.2\nadditive\ntiles_per_meter 3\ndynamic_collision\n"
             "effects: alpha: start 10 end 20 chunkend width: chunkend chunkend\n",
             false);
  templ.set_start_dist(2.0f);
  EXPECT_EQ(templ.get_num_file_effects(), 2u);
  ASSERT_EQ(templ.get_num_effects(), 2u) << "the beam read from the file runs its effects too";
  EXPECT_EQ(templ.get_effect(0)->get_beam(), &templ);

  // The instance belongs to this pointer and is never added to the world.
  std::unique_ptr<entity> made(templ.make_instance(entity_id("COPY"), 0));
  auto* copy = dynamic_cast<beam*>(made.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_FLOAT_EQ(copy->get_max_length(), 7.0f);
  EXPECT_FLOAT_EQ(copy->get_thickness(), 0.2f);
  EXPECT_FLOAT_EQ(copy->get_start_dist(), 2.0f);
  EXPECT_TRUE(copy->is_additive());
  EXPECT_EQ(copy->get_collision_flags(), 0u) << "collision flags are not copied";
  ASSERT_EQ(copy->get_num_effects(), 2u);
  // An effect has to point at the beam that runs it; one still bound to the template would change
  // the template instead.
  EXPECT_EQ(copy->get_effect(0)->get_beam(), copy);
  EXPECT_EQ(copy->get_effect(0)->get_id(), 0);
  EXPECT_EQ(copy->get_effect(1)->get_id(), 1);
  // The copied effects hold ids 0 and 1, so the next one given out is 2.
  EXPECT_EQ(copy->add_width_effect(0, 1, 1, 0, -1, false), 2) << "a later effect takes no copied id";

  // The template now has two effects from its file and three running. Copying both lists would
  // give five, so three shows that the file's effects are not taken twice.
  templ.add_alpha_effect(0, 9, 1, 0, -1, false);
  std::unique_ptr<entity> again(templ.make_instance(entity_id("COPY2"), 0));
  EXPECT_EQ(static_cast<beam*>(again.get())->get_num_effects(), 3u) << "the file's two and the one added since";
}

TEST_F(beam_level, a_file_gives_a_beam_no_more_than_the_bounded_number_of_effects)
{
  std::string sections;
  // With a bound of 64 this writes 67 sections. The three extra ones must still be read to their
  // end, or the "length 5" after them would not be found.
  for (std::size_t i = 0; i < beam::max_file_effects + 3; ++i)
    sections += "width: start 0.1 chunkend\n";
  beam b(entity_id("MANY"), 0);
  const std::string reports = reports_of([&] {
    read_words(b, "effects: " + sections + "chunkend\nlength 5\n", false);
  });
  EXPECT_EQ(b.get_num_file_effects(), beam::max_file_effects);
  EXPECT_NE(reports.find("words.ent: beam MANY: more than 64 effects; the rest are skipped"), std::string::npos)
      << reports;
  EXPECT_FLOAT_EQ(b.get_max_length(), 5.0f) << "reading goes on after the section";
}

TEST_F(beam_rooms, the_regions_follow_the_segment_through_open_portals)
{
  // From x -3 this one ends at x 3, beyond the door at x 0. The next runs away from the door to x
  // -4.5, and the third stops at x -1, so both stay in the west room.
  beam* across = aimed({-3, 1, 0}, XVEC, 6.0f);
  beam* inside = aimed({-3, 1, 0}, -XVEC, 1.5f);
  beam* short_of_the_door = aimed({-3, 1, 0}, XVEC, 2.0f);
  EXPECT_EQ(across->get_regions().size(), 2u) << "west and east";
  EXPECT_EQ(inside->get_regions().size(), 1u);
  EXPECT_EQ(short_of_the_door->get_regions().size(), 1u);
  const region* west = region_of(across->get_region());
  ASSERT_NE(west, nullptr);
  EXPECT_EQ(region_of(*short_of_the_door->get_regions().begin()), west);

  across->set_point_to_point({-3, 1, 0}, {-3, 1, 3});
  // Computing the sectors again replaces the region list and does not add to it, so the count
  // drops from 2 to 1.
  across->compute_sector(*world->get_the_terrain(), false);
  EXPECT_EQ(across->get_regions().size(), 1u) << "it leaves the region it no longer reaches";

  // A start outside both rooms is allowed and simply leaves the beam without a region.
  beam* outside = aimed({20, 1, 0}, XVEC, 2.0f);
  EXPECT_EQ(outside->get_region(), nullptr);
}

TEST_F(beam_level, the_world_advances_visible_beams)
{
  beam* b = aimed({0, 1, 0}, ZVEC, 10.0f);
  // The beam is not stepped by hand here; its cut at the block comes from the world's own frames.
  run(2, 1.0f / 30.0f);
  EXPECT_NEAR(b->get_length(), 3.0f, 1e-3f);
  b->set_visible(false);
  EXPECT_FALSE(b->possibly_active());
}

TEST_F(beam_level, the_pool_hands_out_beams_with_the_defaults_and_takes_them_back)
{
  auto* first = dynamic_cast<beam*>(maker.acquire_beam(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->get_flavor(), BEAM);
  // The beam is changed in several ways before its release, so that leftovers would show when it
  // is handed out again.
  first->set_max_length(3.0f);
  first->set_collision_flag(beam::NO_WORLD, true);
  first->add_width_effect(0.1f, 0.2f, 1.0f, 0.0f, -1.0f, false);
  auto* second = dynamic_cast<beam*>(maker.acquire_beam(0));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first) << "the first is still in use";
  maker.release_entity(first);
  // The pointer can still be read after the release, because the pool keeps the beam and does not
  // destroy it.
  EXPECT_FALSE(first->is_visible());
  EXPECT_EQ(first->get_num_effects(), 0u) << "released with no effects";
  auto* again = dynamic_cast<beam*>(maker.acquire_beam(0));
  EXPECT_EQ(again, first) << "a released beam is handed out again";
  EXPECT_FLOAT_EQ(again->get_max_length(), 30.0f);
  EXPECT_EQ(again->get_collision_flags(), 0u);
  EXPECT_TRUE(again->is_visible());
  EXPECT_EQ(again->add_width_effect(0.1f, 0.2f, 1.0f, 0.0f, -1.0f, false), 0) << "ids start again";
}

TEST_F(beam_level, scrolling_keeps_the_texture_coordinates_within_one)
{
  beam* b = aimed({3, 1, 0}, ZVEC, 2.0f);
  b->set_scroll(0.7f, -1.3f, true);
  // Forty steps of 0.25 carry both rates far past 1, one upwards and one downwards, if nothing
  // wraps them.
  for (int i = 0; i < 40; ++i)
  {
    b->frame_advance(0.25f);
    EXPECT_GT(b->get_near_uv().x, -1.0f);
    EXPECT_LT(b->get_near_uv().x, 1.0f);
    EXPECT_GT(b->get_near_uv().y, -1.0f);
    EXPECT_LT(b->get_near_uv().y, 1.0f);
    // Both ends have to wrap in the same step. If one wrapped alone, the difference would jump by
    // 1 and the texture would squeeze or stretch.
    EXPECT_NEAR(b->get_far_uv().x - b->get_near_uv().x, 1.0f, 1e-4f) << "both move alike";
  }
}

TEST_F(beam_scene, the_entity_maker_makes_beams_from_their_files_and_the_scene_blocks)
{
  const std::string reports =
      load_scene("entity RAY levels\\ray pos -4 1 0 beam: dir 1 0 0 length 8 chunkend chunkend\n"
                 "entity RAY_TWO levels\\ray pos 0 1 -4 status 4 chunkend\n",
                 "RAY_TWO beam: dir 0 0 1 color 0 1 0 1 chunkend chunkend\n");
  beam* first = named("RAY");
  beam* second = named("RAY_TWO");
  ASSERT_NE(first, nullptr) << reports;
  ASSERT_NE(second, nullptr) << reports;
  EXPECT_EQ(first->get_flavor(), BEAM);
  EXPECT_FLOAT_EQ(first->get_max_length(), 8.0f) << "the scene's words after the file's";
  EXPECT_FLOAT_EQ(first->get_thickness(), 0.2f);
  expect_near(first->get_abs_po().get_z_facing(), XVEC, "the scene block aims from the placed position");
  expect_near(first->get_abs_position(), {-4, 1, 0}, "the scene block aims from the placed position");
  EXPECT_TRUE(first->get_collision_flags() & beam::NO_HERO);
  EXPECT_EQ(first->get_num_effects(), 2u);
  EXPECT_EQ(first->get_region() != nullptr, true);

  EXPECT_FALSE(second->is_visible()) << "status 4";
  EXPECT_FLOAT_EQ(second->get_max_length(), 8.0f) << "a copy of the first placed, which is the template";
  EXPECT_FLOAT_EQ(second->get_thickness(), 0.2f);
  EXPECT_EQ(second->get_beam_color().g, 255);
  ASSERT_EQ(second->get_num_effects(), 2u);
  EXPECT_EQ(second->get_effect(0)->get_beam(), second) << "the copy runs bound copies of the file's effects";
  EXPECT_EQ(second->get_collision_flags(), 0u) << "collision flags are not copied";

  // A step of no time still runs the effects, which put the alpha at its starting value of 0 in
  // place of the default 128.
  first->frame_advance(0.0f);
  EXPECT_EQ(first->get_beam_color().a, 0) << "the file's beam runs its effects as well";
}
