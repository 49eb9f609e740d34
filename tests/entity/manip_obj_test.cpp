/*
 * Checks a manip_obj from its text section, through being carried and thrown, to its smash. The
 * fixture writes small files to a test disc, builds a two-room terrain and has the entity maker
 * create each crate, so parsing and templates are covered along with the behaviour. throw_it
 * starts a flight by setting thrower, origin and the physics flag; frames then move the crate
 * until a living entity or a bounce smashes it. Results are read from hit points, signal 0, the
 * spawn count and the style moves caught by a hook.
 */
#include "entity/manip_obj.h"

#include "entity/damage_interface.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "world/motion_object.h"
#include "geometry/terrain.h"
#include "entity/world_hooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The hook that fills this is a lambda without captures, so the list has to live at namespace
// scope. It outlives each test, and the fixture constructor empties it.
std::vector<std::pair<unsigned, int>> style_moves;

class manip_obj_test : public level_fixture
{
protected:
  manip_obj_test() : level_fixture("[.TERX]\n\\\n[.TXTMESH]\n\\\n[.ENT]\n\\\n[.ENX]\n\\\n")
  {
    disc.write("lv\\rooms.terx", two_room_terrain().items().as_text());
    disc.write("lv\\door.txtmesh", two_room_portal_mesh());
    world->set_the_terrain(std::make_unique<terrain>(stringx("lv\\rooms.scn")));
    disc.write("lv\\crate.ent", "NEWENT\nnode crate\nmanip\nchunkend\n");
    style_moves.clear();
    g_world_hooks.style_add_move = [](unsigned move, int amount) { style_moves.emplace_back(move, amount); };
  }

  // Writes the entity file and, when enx has text, its settings section, then creates the object
  // from that path. With an empty enx no section is written, so a second object of the same file
  // name takes the settings already in force for it. A test that needs two sets of settings passes
  // two file names. A wrong kind of entity fails the expectation and yields null, which callers
  // assert on.
  manip_obj* make(const char* id, const std::string& enx, const vector3d& at = {-2, 1, 0},
                  const std::string& file = "crate")
  {
    disc.write("lv\\" + file + ".ent", "NEWENT\nnode " + file + "\nmanip\nchunkend\n");
    if (!enx.empty())
      disc.write("lv\\" + file + ".enx", "manip_obj:\n" + enx + "\nchunkend\n");
    po p = po_identity_matrix;
    p.set_position(at);
    entity* e = maker.create_entity_or_subclass(stringx(("lv\\" + file).c_str()), entity_id(id), p, stringx(), 0,
                                                nullptr);
    EXPECT_TRUE(e && e->get_flavor() == MANIP);
    return e && e->get_flavor() == MANIP ? static_cast<manip_obj*>(e) : nullptr;
  }

  // A living entity with that many hit points, in its region.
  std::unique_ptr<entity> living(const char* name, const vector3d& at, int hit_points = 100)
  {
    auto e = std::make_unique<entity>(entity_id(name), EFLAG_VISIBLE);
    e->create_damage_ifc()->set_hit_points(hit_points);
    e->set_radius(0.5f);
    entity_set_abs_position(e.get(), at);
    e->compute_sector(*world->get_the_terrain(), true);
    return e;
  }

  // Enabling the physics interface is what sets the object flying; thrower and origin are in place
  // before that. With no thrower the origin is the object's own position.
  static void throw_it(manip_obj& m, entity* by)
  {
    m.set_thrower(by);
    m.set_throw_origin(by ? by->get_abs_position() : m.get_abs_position());
    m.physical_ifc()->set_flag(physical_interface::ENABLED, true);
  }
};
} // namespace

TEST_F(manip_obj_test, the_section_sets_the_object_and_copies_share_its_effect)
{
  disc.write("fx\\burst.ent", "NEWENT\nnode burst\nentity\nchunkend\n");
  manip_obj* crate = make("CRATE", "rotation 0 0 0\noffset 0 1 0\ndamage 12\nheavy_obj\ndamage_radius 2\n"
                                   "non_throw_rotate\nsmash_effect fx\\burst\nsmash_script boom\nsmash_cache 3\n"
                                   "smash_lifetime 2\nstackable\nwobble 3");
  ASSERT_NE(crate, nullptr);
  EXPECT_FALSE(crate->keeps_facing()) << "rotation, even of zeros, drops the facing";
  EXPECT_FLOAT_EQ(crate->get_offset().y, 1.0f);
  EXPECT_EQ(crate->get_damage(), 12);
  EXPECT_FALSE(crate->is_light());
  EXPECT_FLOAT_EQ(crate->get_damage_radius(), 2.0f);
  EXPECT_FALSE(crate->get_throw_spin());
  EXPECT_TRUE(crate->is_stackable());
  EXPECT_STREQ(crate->get_smash_effect().script_name.c_str(), "boom(entity,vector3d,vector3d)");
  EXPECT_EQ(crate->get_smash_effect().cache_size, 3);
  EXPECT_FLOAT_EQ(crate->get_smash_effect().lifetime, 2.0f);
  ASSERT_NE(crate->physical_ifc(), nullptr);
  EXPECT_FALSE(crate->physical_ifc()->is_enabled());
  EXPECT_TRUE(crate->physical_ifc()->is_flagged(physical_interface::BOUNCY));
  EXPECT_FLOAT_EQ(crate->physical_ifc()->get_bounce_factor(), 0.75f);
  EXPECT_TRUE(crate->is_stationary());
  EXPECT_TRUE(crate->get_ext_flag(EXFLAG_SPECIAL_TARGET));
  EXPECT_NE(world->find_template(stringx("BURST")), nullptr) << "the effect is preloaded";

  // COPY passes no settings but shares the file name crate, so its 12 damage comes from CRATE's
  // section.
  manip_obj* copy = make("COPY", "");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->get_damage(), 12);
  EXPECT_FALSE(copy->keeps_facing());
  EXPECT_STREQ(copy->get_smash_effect().effect_name.c_str(), "fx\\burst");
  EXPECT_EQ(copy->get_smash_effect().cache_users(), 2) << "copies share the template's effect cache";
}

TEST_F(manip_obj_test, a_carried_object_follows_the_hand_and_turns_with_its_carrier)
{
  manip_obj* crate = make("CRATE", "offset 0 1 0");
  ASSERT_NE(crate, nullptr);
  entity carrier(entity_id("CARRIER"), 0);
  entity hand(entity_id("HAND"), 0);
  entity_set_abs_position(&carrier, {-2, 0, 0});
  po h = po_identity_matrix;
  h.set_position({0.5f, 1, 0});
  hand.set_rel_po(h);
  hand.link_ifc()->set_parent(&carrier);
  hand.set_ext_flag(EXFLAG_CONGLOM_MEMBER, true);
  carrier.set_render_scale({2, 2, 2});
  crate->link_ifc()->set_parent(&hand);
  // The hand lies 0.5 across and 1 up from the carrier, doubled to 1 and 2 by its scale, and the
  // carry offset of 1 doubles too: x is -2 + 1 = -1 and y is 0 + 2 + 2 = 4.
  crate->orient(0.0f);
  EXPECT_NEAR(crate->get_abs_position().x, -1.0f, 1e-5f) << "the hand's offset doubles with the carrier's scale";
  EXPECT_NEAR(crate->get_abs_position().y, 4.0f, 1e-5f) << "2 for the hand, 2 for the carry offset";

  crate->frame_advance(0.0f);
  po turned = carrier.get_rel_po();
  turned.set_rotate_y(3.14159265f / 2);
  turned.set_position({-2, 0, 0});
  carrier.set_rel_po(turned);
  crate->frame_advance(0.0f);
  const vector3d z = carrier.get_abs_po().get_z_facing();
  EXPECT_NEAR(crate->get_facing().x, z.x, 1e-4f);
  EXPECT_NEAR(crate->get_facing().z, z.z, 1e-4f);
  // The hand and the carrier are locals, so the crate is unlinked before they are destroyed at the
  // end of the scope.
  crate->link_ifc()->set_parent(nullptr);
}

TEST_F(manip_obj_test, a_thrown_object_smashes_on_the_first_living_entity_but_not_its_thrower)
{
  manip_obj* crate = make("CRATE", "damage 20");
  ASSERT_NE(crate, nullptr);
  crate->set_radius(0.5f);
  // Both bodies lie 0.2 from the crate with radii of 0.5, so they overlap it from the start and
  // only the smash rules keep it whole.
  auto thrower = living("THROWER", {-2, 1, 0.2f});
  auto dead = living("DEAD", {-2, 1, -0.2f}, 0);
  throw_it(*crate, thrower.get());
  crate->frame_advance(1.0f / 60.0f);
  EXPECT_TRUE(crate->is_visible()) << "neither the thrower nor a dead entity stops it";
  EXPECT_TRUE(crate->get_ext_flag(EXFLAG_INVULNERABLE));

  auto victim = living("VICTIM", crate->get_abs_position() + vector3d{0.3f, 0, 0});
  crate->frame_advance(1.0f / 60.0f);
  EXPECT_FALSE(crate->is_visible());
  EXPECT_EQ(victim->get_hit_points(), 80.0f);
  EXPECT_EQ(thrower->get_hit_points(), 100.0f);
  EXPECT_EQ(crate->get_smash_effect().spawn_count, 1);
  EXPECT_TRUE(crate->signal_raised(0));
  EXPECT_EQ(crate->get_thrower(), nullptr);
  EXPECT_FALSE(crate->physical_ifc()->is_enabled());
  EXPECT_EQ(style_moves, (std::vector<std::pair<unsigned, int>>{{51, 20}}));

  // The signal is cleared so that a second smash, had it any effect, would show by raising it
  // again.
  crate->clear_signal_raised(0);
  crate->smash(victim.get(), true, true);
  EXPECT_FALSE(crate->signal_raised(0)) << "a hidden object smashes no more";
  EXPECT_EQ(crate->get_smash_effect().spawn_count, 1);
  EXPECT_EQ(victim->get_hit_points(), 80.0f);
}

TEST_F(manip_obj_test, radius_damage_spares_the_thrower_most_and_counts_only_others)
{
  manip_obj* crate = make("CRATE", "damage 20\ndamage_radius 3");
  ASSERT_NE(crate, nullptr);
  // From the crate at x = -2, the hero is 0.5 away and NEAR is 1 away, inside the radius of 3,
  // while FAR is 3.5 away along z.
  auto hero = living("THROWER", {-2.5f, 1, 0});
  world->set_hero(0, hero.get());
  auto near = living("NEAR", {-1, 1, 0});
  auto far = living("FAR", {-2, 1, 3.5f});
  throw_it(*crate, hero.get());
  // At 30 units a second and 30 frames a second the crate drops one unit a frame, so the limit of
  // ten frames merely bounds the loop.
  crate->physical_ifc()->set_velocity({0, -30, 0});
  for (int i = 0; i < 10 && crate->is_visible(); ++i)
    crate->frame_advance(1.0f / 30.0f);
  EXPECT_FALSE(crate->is_visible()) << "the first bounce on the floor smashes it";
  EXPECT_EQ(near->get_hit_points(), 80.0f);
  EXPECT_EQ(far->get_hit_points(), 100.0f);
  EXPECT_EQ(hero->get_hit_points(), 95.0f) << "a quarter of the damage";
  ASSERT_EQ(style_moves.size(), 1u);
  EXPECT_EQ(style_moves[0].first, 50u);
  EXPECT_EQ(style_moves[0].second, 20) << "the thrower's share is not counted";
  // The hero is a local and dies before the fixture's world does, so the world must not go on
  // pointing at it.
  world->set_hero(0, nullptr);
}

TEST_F(manip_obj_test, a_pitching_carrier_leaves_the_facing_and_no_facing_carries_upright)
{
  struct carry_case
  {
    const char* enx;
    bool keeps;
  };
  // Each case has its own entity file, as a shared one would carry the first case's settings into
  // the second.
  for (const carry_case& c : {carry_case{"damage 5", true}, carry_case{"rotation 0 0 0", false}})
  {
    SCOPED_TRACE(c.enx);
    manip_obj* crate = make(c.keeps ? "KEEPS" : "UPRIGHT", c.enx, {-2, 1, 0}, c.keeps ? "keeps" : "upright");
    EXPECT_EQ(crate && crate->keeps_facing(), c.keeps);
    ASSERT_NE(crate, nullptr);
    entity carrier(entity_id(c.keeps ? "C1" : "C2"), 0);
    entity_set_abs_position(&carrier, {-2, 0, 0});
    crate->link_ifc()->set_parent(&carrier);
    crate->frame_advance(0.0f);
    po pitched = po_identity_matrix;
    pitched.set_rotate_x(0.5f);
    pitched.set_position({-2, 0, 0});
    carrier.set_rel_po(pitched);
    crate->frame_advance(0.0f);
    // Turned by 0.5 about x, a facing that followed the carrier would have z = cos 0.5, about
    // 0.88.
    EXPECT_NEAR(crate->get_facing().z, 1.0f, 1e-4f) << "a pitch does not turn the facing";
    crate->orient(0.0f);
    // orient places both kinds level: the forward and up axes keep their full 1, where the
    // carrier's own have 0.88.
    const po& placed = crate->get_abs_po();
    EXPECT_NEAR(placed.get_z_facing().z, 1.0f, 1e-4f);
    EXPECT_NEAR(placed.get_y_facing().y, 1.0f, 1e-4f);
    crate->link_ifc()->set_parent(nullptr);
  }
}

// Thrown sideways through the world's frames, with the world's gravity: it falls ever
// faster and smashes once, on the floor.
TEST_F(manip_obj_test, a_thrown_object_falls_under_the_worlds_gravity_and_smashes_on_its_first_bounce)
{
  auto* gravity = new gravity_generator();
  gravity->set_active(true);
  world->add_generator(gravity);
  manip_obj* crate = make("CRATE", "damage 20", {-3, 2.5f, 0});
  ASSERT_NE(crate, nullptr);
  crate->set_radius(0.25f);
  throw_it(*crate, nullptr);
  crate->physical_ifc()->set_velocity({2, 0, 0});

  std::vector<float> heights, falls;
  while (crate->is_visible() && heights.size() < 240)
  {
    world->frame_advance(1.0f / 60.0f);
    heights.push_back(crate->get_abs_position().y);
    falls.push_back(crate->physical_ifc()->get_velocity().y);
  }
  EXPECT_FALSE(crate->is_visible()) << "smashed on the floor";
  ASSERT_GT(heights.size(), 10u);
  // Index 29 is the thirtieth frame, 30 / 60 = 0.5 seconds into the fall.
  EXPECT_NEAR(falls[29], -g_gravity * 0.5f, g_gravity * 0.1f) << "half a second of gravity";
  // The last height is left out, since it is taken in the frame of the smash, where the bounce can
  // lift the crate.
  for (size_t i = 1; i + 1 < heights.size(); ++i)
    EXPECT_LT(heights[i], heights[i - 1]) << "frame " << i << ": it only falls until it smashes";
  EXPECT_GT(crate->get_abs_position().x, -3.0f) << "and keeps its sideways speed";
  EXPECT_EQ(crate->get_smash_effect().spawn_count, 1);
  EXPECT_EQ(style_moves.size(), 0u) << "nobody threw it, so no style points";
}

TEST_F(manip_obj_test, a_thrower_that_leaves_the_world_mid_flight_is_forgotten)
{
  manip_obj* crate = make("CRATE", "damage 20\ndamage_radius 3");
  ASSERT_NE(crate, nullptr);
  crate->set_radius(0.5f);
  auto thrower = living("THROWER", {-2, 1, 0.2f});
  world->set_hero(0, thrower.get());
  throw_it(*crate, thrower.get());
  crate->frame_advance(1.0f / 60.0f);
  ASSERT_EQ(crate->get_thrower(), thrower.get());
  world->set_hero(0, nullptr);
  // The crate is still in flight when its thrower is destroyed; get_thrower has to give null from
  // here on, not the old address.
  thrower.reset();
  EXPECT_EQ(crate->get_thrower(), nullptr);

  auto victim = living("VICTIM", crate->get_abs_position() + vector3d{0.3f, 0, 0});
  crate->frame_advance(1.0f / 60.0f);
  EXPECT_FALSE(crate->is_visible()) << "it still smashes on the living";
  EXPECT_EQ(victim->get_hit_points(), 80.0f);
  EXPECT_EQ(crate->get_smash_effect().spawn_count, 1);
}
