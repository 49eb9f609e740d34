/*
 * Checks how the hero picks up and throws objects, and the launch velocity a throw is given. An
 * action is taken from the goal's pool, given its object by setup, started by going_into_service,
 * run by frame_advance and ended by going_out_of_service. What get_object returns decides the
 * ending: an action that still holds its object smashes it, while one that has handed it over or
 * released it leaves it whole. A pickup therefore has to pass its event point before the throw can
 * take over the object in the hand.
 */
#include "hero/manip_actions.h"

#include "ai/ai_hooks.h"
#include "ai/voice_groups.h"

#include "entity/conglomerate.h"
#include "entity/damage_interface.h"
#include "entity/entity_placement.h"
#include "entity/manip_obj.h"
#include "entity/physical_interface.h"
#include "support/brain_files.h"
#include "support/goal_fixture.h"
#include "support/level_fixture.h"
#include "tools/conglomerate_writer.h"
#include "tools/world_writer.h"
#include "geometry/terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Thrown objects are expected to fall at this reduced gravity, and the expected arcs below are
// built from it.
constexpr float g = 0.45f * g_gravity;

// The hero: a conglomerate whose right hand is a member 1 to its right and 0.5 up.
class manip_actions_test : public level_fixture
{
protected:
  // The sections of the level are left empty, so the room's terrain, the hero and the objects are
  // all supplied by the fixture and the tests.
  manip_actions_test() : level_fixture("[.TERX]\n\\\n[.TXTMESH]\n\\\n[.ENT]\n\\\n[.ENX]\n\\\n[.TXT]\n\\\n")
  {
    disc.write("lv\\room.terx", box_room_terrain().items().as_text());
    world->set_the_terrain(std::make_unique<terrain>(stringx("lv\\room.scn")));
    node_source hand{"\"Bip01 R Hand\""};
    hand.has_po = true;
    // Row 3 of the matrix is the position, relative to the hero: with him at (0, 1, 0) the hand is
    // at (1, 1.5, 0).
    hand.po[3] = {1.0f, 0.5f, 0.0f};
    disc.write("lv\\hero.ent", write_conglomerate_file("hero", "conglom", "", {hand}));
    write_brain_files(disc);
  }
  // An action from its pool, of a goal of the hero's brain.
  template <class T>
  T& take(entity* hero)
  {
    // The driver is made on the first call and kept for the whole test. Later calls reuse it
    // whatever hero they pass, so a test should stay with one hero.
    if (!hero_goal)
      hero_goal = std::make_unique<goal_driver>(hero);
    return *hero_goal->take<T>();
  }

  entity* make(const char* file, const char* id, const vector3d& at)
  {
    po p = po_identity_matrix;
    p.set_position(at);
    entity* e = maker.create_entity_or_subclass(stringx(file), entity_id(id), p, stringx(), 0, nullptr);
    EXPECT_NE(e, nullptr) << file;
    return e;
  }

  entity* make_hero(const vector3d& at = {0, 1, 0}) { return make("lv\\hero", "HERO", at); }

  // Each file is read once: a second object of other settings needs a file of its own.
  manip_obj* make_crate(const std::string& enx = "", const vector3d& at = {0, 1, 2}, const std::string& file = "crate",
                        const char* id = "CRATE")
  {
    disc.write("lv\\" + file + ".ent", "NEWENT\nnode " + file + "\nmanip\nchunkend\n");
    // With no settings given no settings file is written, and the object keeps its defaults.
    if (!enx.empty())
      disc.write("lv\\" + file + ".enx", "manip_obj:\n" + enx + "\nchunkend\n");
    entity* e = make(("lv\\" + file).c_str(), id, at);
    // The flavor is checked before the cast, so a file that did not yield a manip object gives
    // null, which the callers assert on.
    return e && e->get_flavor() == MANIP ? static_cast<manip_obj*>(e) : nullptr;
  }

  std::unique_ptr<goal_driver> hero_goal;

  static bool near(const vector3d& a, const vector3d& b, float tolerance = 1e-4f)
  {
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
  }
};
} // namespace

// The horizontal speed is 10, so the flight time is the horizontal distance over 10. A level throw
// needs half of g times that time upward; a higher aim adds its height over the time. Below the
// band of 2 the upward speed is fixed at 0.375 g, and with no horizontal distance at all the
// sideways speed is zero.
TEST(manip_throw_velocity, flies_ten_a_second_with_an_arc_by_the_aim_points_height)
{
  struct throw_case
  {
    const char* what;
    vector3d aim;
    vector3d expected;
  };
  // From the origin; L = 10 gives a flight time of 1.
  const throw_case cases[] = {
      {"level", {10, 1.5f, 0}, {10, 0.5f * g, 0}},
      {"a band of 2 counts as level", {0, -2, 10}, {0, 0.5f * g, 10}},
      {"higher reaches the aim's height", {0, 3, -10}, {0, 3 + 0.5f * g, -10}},
      {"well below gets a fixed speed", {-10, -2.5f, 0}, {-10, 0.375f * g, 0}},
      {"far below whatever the distance", {-1, -50, 0}, {-10, 0.375f * g, 0}},
      {"straight up stays finite", {0, 4, 0}, {0, std::sqrt(2 * g * 4), 0}},
      {"straight ahead on the spot", {0, 0, 0}, {0, 0, 0}},
  };
  for (const throw_case& c : cases)
  {
    const vector3d v = manip_throw_velocity({0, 0, 0}, c.aim);
    EXPECT_NEAR(v.x, c.expected.x, 1e-4f) << c.what;
    EXPECT_NEAR(v.y, c.expected.y, 1e-4f) << c.what;
    EXPECT_NEAR(v.z, c.expected.z, 1e-4f) << c.what;
  }
  // A level throw comes back to its height after the flight time: v - g t / 2 ... = 0.
  const vector3d level = manip_throw_velocity({0, 0, 0}, {20, 0, 0});
  // At a distance of 20 the time is 2 and the upward speed 0.5 * g * 2 = g, so the height at the
  // end is 2g - 2g = 0.
  EXPECT_NEAR(level.y * 2.0f - 0.5f * g * 2.0f * 2.0f, 0.0f, 1e-4f);
}

TEST_F(manip_actions_test, the_pickup_puts_the_object_in_the_right_hand_at_its_event_point)
{
  entity* hero = make_hero();
  manip_obj* crate = make_crate("offset 0 0.25 0");
  ASSERT_TRUE(hero && crate);
  entity* hand = manip_hand_of(hero);
  ASSERT_NE(hand, hero) << "the hand member is found by its upper-case name";
  EXPECT_EQ(hand, static_cast<conglomerate*>(hero)->get_member(stringx("BIP01 R HAND")));

  manip_pickup_ai_action& pickup = take<manip_pickup_ai_action>(hero);
  pickup.setup(crate);
  pickup.going_into_service();
  EXPECT_TRUE(crate->get_ext_flag(EXFLAG_INVULNERABLE)) << "frozen while handled";
  EXPECT_EQ(pickup.get_object(), crate);

  // The event is set beforehand to show that the action clears it; the other tests never set it,
  // and the pickup completes without it.
  hero->set_anim_event(0, true);
  EXPECT_TRUE(pickup.frame_advance(0.1f)) << "without a pickup animation the action ends at once";
  EXPECT_FALSE(hero->get_anim_event(0)) << "the action takes its event";
  // Having handed the object over, the action no longer holds it, and this is what keeps
  // going_out_of_service from smashing it.
  EXPECT_EQ(pickup.get_object(), nullptr);
  ASSERT_TRUE(crate->link_ifc() && crate->link_ifc()->get_parent() == hand);
  EXPECT_FALSE(crate->are_collisions_active());
  EXPECT_FALSE(crate->physical_ifc()->is_enabled());
  // The hand at (1, 1.5, 0) plus the offset of 0.25 up gives (1, 1.75, 0).
  EXPECT_TRUE(near(crate->get_abs_position(), {1, 1.75f, 0})) << "at the hand plus the carry offset";

  pickup.going_out_of_service();
  EXPECT_TRUE(crate->is_visible()) << "an object in the hand is not smashed at the end";

  // It is carried with the hero.
  entity_set_abs_position(hero, {-1, 1, -1});
  // orient brings the carried object to where the hand is now: (-1, 1, -1) plus (1, 0.5, 0) plus
  // the offset is (0, 1.75, -1).
  crate->orient(0.0f);
  EXPECT_TRUE(near(crate->get_abs_position(), {0, 1.75f, -1}));
}

namespace
{
// Kept outside the test because the hook below is a lambda without captures and can reach only
// such a variable.
std::vector<std::string> said_lines;
} // namespace

TEST_F(manip_actions_test, the_hero_names_the_weight_of_what_he_lifts_and_throws)
{
  entity* hero = make_hero();
  ASSERT_NE(hero, nullptr);
  // Taking an action creates the goal driver, and the hero's AI interface is expected to exist
  // from then on. The action itself is not wanted and is let go at once.
  take<manip_pickup_ai_action>(hero).release();
  ASSERT_NE(hero->ai_ifc(), nullptr);
  give_sounds(disc, hero, {"PICKUP_LIGHT", "PICKUP_HEAVY", "THROW_LIGHT", "THROW_HEAVY"});
  g_ai_service_hooks.event_line = [](const char* text) {
    // Tests for a prefix: rfind from position 0 can match at the very start alone, so event lines
    // of other kinds are passed over.
    if (std::string(text).rfind("voice:", 0) == 0)
      said_lines.push_back(text);
  };
  const struct
  {
    const char* file;
    const char* enx;
    const char* pickup;
    const char* thrown;
  } cases[] = {
      {"light", "light_obj", "voice: HERO says pickup_light", "voice: HERO says throw_light"},
      {"heavy", "heavy_obj", "voice: HERO says pickup_heavy", "voice: HERO says throw_heavy"},
  };
  // Each line is the only one of its moment: the last one is cut first.
  ai_voice_box& voice = hero->ai_ifc()->get_voice_box();
  const auto quiet = [&voice] {
    voice.shut_up(true);
    voice.priority = -1.0f;
  };
  for (const auto& c : cases)
  {
    said_lines.clear();
    quiet();
    manip_obj* crate = make_crate(c.enx, {0, 1, 2}, c.file, c.file);
    ASSERT_NE(crate, nullptr);
    manip_pickup_ai_action& pickup = take<manip_pickup_ai_action>(hero);
    pickup.setup(crate);
    pickup.going_into_service();
    pickup.frame_advance(0.0f);
    pickup.going_out_of_service();
    quiet();
    manip_throw_ai_action& throw_it = take<manip_throw_ai_action>(hero);
    // The last argument asks for a fast throw, which takes the object in hand by itself. It is
    // false here because the pickup has already put it there.
    throw_it.setup(nullptr, crate, false);
    throw_it.going_into_service();
    throw_it.frame_advance(0.1f);
    throw_it.going_out_of_service();
    EXPECT_EQ(said_lines, (std::vector<std::string>{c.pickup, c.thrown})) << c.file;
    crate->set_thrower(nullptr);
  }
  // The hook is global, so it is taken out before the next test.
  g_ai_service_hooks.event_line = nullptr;
}

TEST_F(manip_actions_test, an_action_interrupted_before_its_event_point_smashes_the_object)
{
  entity* hero = make_hero();
  manip_obj* crate = make_crate();
  ASSERT_TRUE(hero && crate);
  manip_pickup_ai_action& pickup = take<manip_pickup_ai_action>(hero);
  pickup.setup(crate);
  pickup.going_into_service();
  // No frame_advance came between, so the event point was never reached and the action still holds
  // the crate.
  pickup.going_out_of_service();
  EXPECT_FALSE(crate->is_visible());
  EXPECT_EQ(pickup.get_object(), nullptr);

  manip_obj* other = nullptr;
  disc.write("lv\\barrel.ent", "NEWENT\nnode barrel\nmanip\nchunkend\n");
  other = static_cast<manip_obj*>(make("lv\\barrel", "BARREL", {0, 1, 2}));
  manip_throw_ai_action& throw_it = take<manip_throw_ai_action>(hero);
  throw_it.setup(nullptr, other, true);
  throw_it.going_into_service();
  EXPECT_EQ(other->link_ifc()->get_parent(), manip_hand_of(hero)) << "a fast throw takes it in hand at once";
  // A fast throw has the object in hand from the start, but until it is released an interruption
  // smashes it just the same.
  throw_it.going_out_of_service();
  EXPECT_FALSE(other->is_visible());
  EXPECT_FALSE(throw_it.is_thrown());
}

TEST_F(manip_actions_test, a_throw_releases_the_object_toward_its_target_or_five_ahead)
{
  entity* hero = make_hero();
  ASSERT_NE(hero, nullptr);
  struct release_case
  {
    const char* what;
    bool with_target;
    const char* enx;
    bool spins;
  };
  const release_case cases[] = {
      {"no target, spinning", false, "", true},
      {"at a target, without spin", true, "non_throw_rotate", false},
  };
  for (const release_case& c : cases)
  {
    // The two cases use different file names, since a file read once would give the second crate
    // the first one's settings.
    manip_obj* crate = make_crate(c.enx, {0, 1, 2}, c.with_target ? "aimed" : "ahead", c.with_target ? "AIMED" : "AHEAD");
    ASSERT_NE(crate, nullptr);
    std::unique_ptr<entity> target;
    if (c.with_target)
    {
      target = std::make_unique<entity>(entity_id("TARGET"), EFLAG_VISIBLE);
      entity_set_abs_position(target.get(), {1, 4.0f, -3});
    }
    manip_pickup_ai_action& pickup = take<manip_pickup_ai_action>(hero);
    pickup.setup(crate);
    pickup.going_into_service();
    pickup.frame_advance(0.0f);
    pickup.going_out_of_service();

    manip_throw_ai_action& throw_it = take<manip_throw_ai_action>(hero);
    throw_it.setup(target.get(), crate, false);
    throw_it.going_into_service();
    const vector3d from = crate->get_abs_position();
    EXPECT_TRUE(throw_it.frame_advance(0.1f)) << c.what;
    EXPECT_TRUE(throw_it.is_thrown()) << c.what;
    EXPECT_EQ(throw_it.get_object(), nullptr) << c.what;
    EXPECT_FALSE(crate->link_ifc() && crate->link_ifc()->get_parent()) << c.what << ": out of the hand";
    EXPECT_TRUE(crate->physical_ifc()->is_enabled()) << c.what;
    EXPECT_EQ(crate->get_thrower(), hero) << c.what;
    EXPECT_TRUE(crate->is_visible()) << c.what << ": nothing in the way";
    // Without a target the aim is five ahead of the hero himself, (0, 1, 5), not of the hand. From
    // the hand at (1, 1.5, 0) that is 0.5 down and counts as level, while the target at height 4
    // is 2.5 up, beyond the band of 2.
    const vector3d aim = c.with_target ? vector3d(1, 4.0f, -3) : vector3d(0, 1, 5);
    // The launch velocity is read back from the acceleration factor, which is where the throw puts
    // it.
    EXPECT_TRUE(near(crate->physical_ifc()->get_acceleration_factor(), manip_throw_velocity(from, aim)))
        << c.what;
    const vector3d spin = crate->physical_ifc()->get_angular_velocity();
    EXPECT_EQ(spin.x != 0.0f || spin.y != 0.0f || spin.z != 0.0f, c.spins) << c.what;
    EXPECT_LE(std::fabs(spin.x), 3.1416f) << c.what;

    throw_it.frame_advance(0.25f);
    // The clock starts at the release: the 0.1 of the frame that threw the object is not counted.
    EXPECT_FLOAT_EQ(throw_it.get_time_since_throw(), 0.25f) << c.what;
    throw_it.going_out_of_service();
    EXPECT_TRUE(crate->is_visible()) << c.what << ": a released object is not smashed at the end";
    crate->set_thrower(nullptr);
  }
}

TEST_F(manip_actions_test, an_object_released_inside_a_wall_smashes_at_the_wall)
{
  // The room's wall is at x = 5; the hand reaches past it.
  entity* hero = make_hero({4.5f, 1, 0});
  manip_obj* crate = make_crate("", {4.5f, 1, 2});
  ASSERT_TRUE(hero && crate);
  const bool hero_collides = hero->are_collisions_active();
  manip_throw_ai_action& throw_it = take<manip_throw_ai_action>(hero);
  throw_it.setup(nullptr, crate, true);
  throw_it.going_into_service();
  throw_it.frame_advance(0.1f);
  EXPECT_TRUE(throw_it.is_thrown());
  EXPECT_FALSE(crate->is_visible()) << "smashed";
  EXPECT_NEAR(crate->get_abs_position().x, 4.85f, 1e-3f) << "just off the wall";
  EXPECT_EQ(crate->get_thrower(), nullptr) << "the smash forgets the thrower";
  EXPECT_EQ(hero->are_collisions_active(), hero_collides) << "the hero's collisions come back after the test";
}

// Picked up, thrown at a living target ahead at its height: it flies there through the
// world's frames and smashes on the target with the direct damage.
TEST_F(manip_actions_test, a_thrown_object_flies_to_its_target_and_smashes_on_it)
{
  entity* hero = make_hero();
  manip_obj* crate = make_crate("damage 25");
  ASSERT_TRUE(hero && crate);
  crate->set_radius(0.5f);
  auto target = std::make_unique<entity>(entity_id("TARGET"), EFLAG_VISIBLE);
  target->create_damage_ifc()->set_hit_points(100);
  target->set_radius(0.5f);
  // In line with the hand at (1, 1.5, 0) and 5 away, so the throw is a level one straight ahead.
  entity_set_abs_position(target.get(), {1, 1.5f, 5});
  // The target is built directly and not by the maker, so its sector is worked out here, after it
  // has been placed.
  target->compute_sector(*world->get_the_terrain(), true);

  manip_pickup_ai_action& pickup = take<manip_pickup_ai_action>(hero);
  pickup.setup(crate);
  pickup.going_into_service();
  pickup.frame_advance(0.0f);
  pickup.going_out_of_service();
  manip_throw_ai_action& throw_it = take<manip_throw_ai_action>(hero);
  throw_it.setup(target.get(), crate, false);
  throw_it.going_into_service();
  throw_it.frame_advance(1.0f / 60.0f);
  ASSERT_TRUE(throw_it.is_thrown());
  // The throw ends before the flight begins, so from here the world's frames alone carry the
  // object.
  throw_it.going_out_of_service();

  int frames = 0;
  // At 10 a second the 5 units take half a second, 30 frames, and about 24 if the two radii of 0.5
  // meet first. The bound of 120 ends the loop if nothing is hit.
  while (crate->is_visible() && frames < 120)
  {
    world->frame_advance(1.0f / 60.0f);
    ++frames;
  }
  EXPECT_FALSE(crate->is_visible());
  // 100 hit points less the crate's damage of 25, so the hit is counted once.
  EXPECT_EQ(target->get_hit_points(), 75.0f);
  EXPECT_GT(frames, 5) << "it flew there";
  EXPECT_LT(frames, 40);
}
