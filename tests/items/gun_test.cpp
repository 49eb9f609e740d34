/*
 * Builds guns from small entity files written by each test, fires them in a two-room level and
 * checks the parsed fields, the damage dealt, the clip and reload state, the sounds and the beams.
 * Most tests take a gun from held_gun(), place capsule targets with target(), pull the trigger
 * with apply_effects() and then read hit points back; frame_advance() drives whatever takes time,
 * such as reloading, streams and flying bolts. The shooter stands at z -4 looking along +z, so
 * distances in the tests are measured from there. The beam hooks are global, and the fixture
 * clears them after each test.
 */
#include "items/gun.h"

#include "ai/ai_interface.h"
#include "core/script_handle.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/sound_interface.h"
#include "game/world_summary.h"
#include "entity/visual_item.h"
#include "support/collision_level.h"
#include "support/world_fixture.h"
#include "tools/entity_section_writer.h"
#include "tools/gun_file_writer.h"
#include "tools/item_file_writer.h"
#include "level/entity_maker.h"
#include "entity/sound_group.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float gun_test_dt = 1.0f / 60.0f;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Rows looking along +z, standing upright at p.
po standing_at(const vector3d& p)
{
  po m;
  m.set_position(p);
  return m;
}

// The two-room level with a shooter in the west room looking along +z, and entity files
// in "levels\": the effect "levels\flash" and guns written by the test.
class gun_test : public collision_level
{
protected:
  gun_test() : collision_level("[.ENT]\n\\\n[.ENX]\n\\\n") {}

  void SetUp() override
  {
    load(two_room_terrain());
    disc.write("levels\\flash.ent", "NEWENT\nnode flash\nentity\nchunkend\n");
    shooter = add_body("SHOOTER", {-3, 1, -4}, 0.3f, 1.8f);
  }

  // The hooks outlive the fixture, so a pool maker installed by one test would otherwise serve the
  // guns of the next.
  void TearDown() override { g_gun_beam_hooks = gun_beam_hooks{}; }

  // The gun file "levels\NAME" with the item section and these further sections.
  gun* make_gun(const char* name, const std::string& sections, std::string* reports = nullptr)
  {
    // The .ent file picks the class through its "gun" line and the .enx file carries the sections.
    // Both are written before the maker is asked for the path, and the node takes the same name as
    // the file.
    disc.write(std::string("levels\\") + name + ".ent", std::string("NEWENT\nnode ") + name + "\ngun\nchunkend\n");
    disc.write(std::string("levels\\") + name + ".enx", write_item_section({"GUN", 1}) + sections);
    entity* e = nullptr;
    const std::string said = reports_of([&] {
      e = maker.create_entity_or_subclass(stringx((std::string("levels\\") + name).c_str()),
                                          entity_id::make_unique_id(), po_identity_matrix, stringx(), 0, nullptr);
    });
    if (reports)
      *reports = said;
    // The cast is made after is_a_gun() has confirmed the class. A failed creation or another kind
    // of entity gives null, which callers assert on before using the gun.
    return e && e->is_a_gun() ? static_cast<gun*>(e) : nullptr;
  }

  // A gun of the sections (file "levels\NAME") in the shooter's hands, loose (no model),
  // cocked and aiming along the shooter's facing.
  gun* held_gun(const std::string& sections, const char* name = "held")
  {
    // A test that needs two guns with different sections passes a different name for each, so that
    // the second is read from its own file instead of replacing or copying the first.
    gun* g = make_gun(name, write_gun_effects_section(sections));
    if (g)
    {
      g->set_owner(shooter);
      g->safety_on = false;
      g->set_self_targeting(true);
    }
    return g;
  }

  // A capsule target standing at p with that many hit points, and a brain of that team
  // word when team is not 0.
  entity* target(const char* name, const vector3d& p, int points = 1000, uint32_t team = 0)
  {
    entity* e = add_body(name, p, 0.4f, 2.0f);
    // The damage interface has to exist before points() or last_kind() is used on the entity, as
    // both follow its pointer unchecked. The maximum is set before the current count, so the limit
    // is already in place.
    e->create_damage_ifc();
    e->damage_ifc()->set_max_hit_points(points);
    e->damage_ifc()->set_hit_points(points);
    // With team 0 the target gets no AI interface from here. The mask 0x0600 shares a bit with
    // team word 0x0202 and none with 0x0101, the two words the friend-or-enemy test switches
    // between.
    if (team)
    {
      e->create_ai_ifc()->team = team;
      e->ai_ifc()->enemy_mask = 0x0600;
    }
    return e;
  }

  static int points(const entity* e) { return e->damage_ifc()->get_hit_points().current; }
  static int last_kind(const entity* e) { return e->damage_ifc()->get_last_hit().type; }

  entity* shooter = nullptr;
};
} // namespace

TEST_F(gun_test, every_keyword_of_every_section_is_read)
{
  std::string reports;
  gun* g = make_gun("full", full_gun_effects_section("levels\\flash"), &reports);
  ASSERT_NE(g, nullptr) << reports;
  EXPECT_TRUE(g->is_a_gun());
  const uint32_t flags = g->get_weapon_flags();
  for (uint32_t f : {gun::HAS_TARGET_BEAM, gun::HAS_BEAM, gun::BLASTER, gun::CONTINUOUS_FIRE, gun::SELF_TARGETING,
                     gun::HIT_ENEMY_ONLY})
    EXPECT_TRUE(flags & f) << std::hex << f;
  // These two bits are running state, set by activate_targeting() and by pulling a continuous-fire
  // trigger, so a gun fresh from its file must not have them.
  EXPECT_FALSE(flags & (gun::TARGETING_ACTIVE | gun::ACTIVATED));
  const gun_beam& sight = g->targeting_beam;
  EXPECT_FLOAT_EQ(sight.offset.z, 0.2f);
  EXPECT_FLOAT_EQ(sight.width, 0.02f);
  EXPECT_EQ(sight.beam_color.a, 128) << "the alpha stays when the colour follows";
  EXPECT_EQ(sight.beam_color.r, 250);
  EXPECT_EQ(sight.beam_color.g, 10);
  EXPECT_EQ(sight.beam_color.b, 20);
  EXPECT_TRUE(sight.additive);
  EXPECT_EQ(std::string(sight.texture.c_str()), "laser");
  EXPECT_FLOAT_EQ(g->max_fire_range, 40.0f);
  // The angle is kept in radians: 90 degrees is 1.5707963. Both keywords write the same field, so
  // the later one wins.
  EXPECT_NEAR(g->spread, 1.5707963f, 1e-6f) << "spread_deg after spread";
  EXPECT_EQ(std::string(g->ricochet.effect_name.c_str()), "levels\\flash");
  EXPECT_EQ(std::string(g->ricochet.script_name.c_str()), "gunfx(item,entity,vector3d,vector3d)");
  EXPECT_FLOAT_EQ(g->ricochet.lifetime, 0.5f);
  EXPECT_EQ(g->ricochet.cache_size, 3);
  EXPECT_EQ(g->ricochet.sound_skip, 2);
  EXPECT_EQ(std::string(g->bullet_hole.script_name.c_str()), "gunfx(item,entity,vector3d,vector3d)");
  EXPECT_FLOAT_EQ(g->bullet_hole.lifetime, 4.0f);
  EXPECT_FLOAT_EQ(g->bullet_hole.alpha_percent, 0.5f);
  EXPECT_FLOAT_EQ(g->bullet_hole.scale_variance, 0.1f);
  EXPECT_EQ(g->bullet_hole.cache_size, 2);
  EXPECT_FLOAT_EQ(g->bodyhit.lifetime, 0.25f);
  EXPECT_EQ(g->bodyhit.cache_size, 4);
  EXPECT_EQ(g->bodyhit.sound_skip, 1);
  EXPECT_FLOAT_EQ(g->muzzle_offset.z, 0.5f);
  EXPECT_FLOAT_EQ(g->muzzle_flash.lifetime, 0.1f);
  EXPECT_EQ(g->muzzle_flash.sound_skip, 3);
  for (const cached_special_effect* fx : {&g->ricochet, &g->bullet_hole, &g->bodyhit, &g->muzzle_flash})
    ASSERT_NE(fx->get_cache(), nullptr) << "each effect's cache filled";
  // The number of entries follows the cache size read from the file, so the ricochet's cache of 3
  // holds three effects as soon as the gun is loaded.
  EXPECT_EQ(g->ricochet.get_cache()->entries.size(), 3u);
  EXPECT_EQ(g->muzzle_flash.get_cache()->entries.size(), 2u);
  const gun_beam& shot = g->shot_beam;
  EXPECT_FLOAT_EQ(shot.offset.z, 0.3f);
  EXPECT_FLOAT_EQ(shot.velocity, 20.0f);
  EXPECT_FLOAT_EQ(shot.length, 1.5f);
  EXPECT_FLOAT_EQ(shot.lifetime, 0.2f);
  EXPECT_FLOAT_EQ(shot.width, 0.1f);
  EXPECT_TRUE(shot.additive);
  EXPECT_FLOAT_EQ(shot.tiles_per_meter, 2.0f);
  EXPECT_EQ(shot.beam_color.a, 64);
  EXPECT_EQ(shot.beam_color.g, 255);
  EXPECT_EQ(shot.beam_color.r, 0);
  EXPECT_EQ(std::string(shot.texture.c_str()), "bolt");
  EXPECT_EQ(g->ammo_per_clip, 6);
  EXPECT_EQ(g->ammo_in_clip, 6) << "the clip is full at once";
  EXPECT_FLOAT_EQ(g->reload_time, 0.5f);
  EXPECT_EQ(g->pellets, 3);
  EXPECT_EQ(g->pellets_for_explosive, 2);
  EXPECT_EQ(g->damage, 12);
  EXPECT_FLOAT_EQ(g->damage_radius, 2.5f);
  EXPECT_FLOAT_EQ(g->direct_hit_modifier, 1.5f);
  EXPECT_EQ(std::string(g->drawn_limb.c_str()), "LHAND");
  EXPECT_TRUE(g->ai_flags & handheld_item::AI_SHOTGUN);
  EXPECT_EQ(std::string(g->fire_script.c_str()), "shoot(item,entity,vector3d,vector3d)");
  EXPECT_NE(world->find_template(stringx("FLASH")), nullptr) << "preloaded";
  EXPECT_FALSE(contains(reports, "unknown keyword")) << reports;
}

TEST_F(gun_test, unknown_words_are_reported_with_the_file_and_section_and_reading_goes_on)
{
  // Each body puts the unknown word directly before a good one. If the reader skipped too much
  // after the bad word, or gave up on the section, the good value would be lost and the test would
  // notice.
  const struct
  {
    const char* section;
    const char* body;
  } cases[] = {
      {"gun_effects", "bogus\nfire_script later\n"},
      {"targeting", "targeting:\nbogus\nmax_range 9\nchunkend\n"},
      {"ricochet", "ricochet:\nbogus\nlifetime 9\nchunkend\n"},
      {"bodyhit", "bodyhit:\nbogus\nlifetime 9\nchunkend\n"},
      {"muzzle_flash", "muzzle_flash:\nbogus\nlifetime 9\nchunkend\n"},
      {"beam", "beam:\nbogus\nlifetime 9\nchunkend\n"},
      {"ammo", "ammo:\nbogus\nreload_time 9\nchunkend\n"},
      {"damage", "damage:\nbogus\ndamage 9\nchunkend\n"},
  };
  int n = 0;
  for (const auto& c : cases)
  {
    std::string reports;
    // A new name for each round, odd0 to odd7, means each gun is read from a file of its own and
    // the report can be matched to that file.
    const std::string name = "odd" + std::to_string(n++);
    gun* g = make_gun(name.c_str(), write_gun_effects_section(c.body), &reports);
    ASSERT_NE(g, nullptr) << c.section;
    EXPECT_TRUE(contains(reports, name + ".enx: unknown keyword 'bogus' in " + c.section + " section")) << reports;
    // One expression serves all the cases: each body sets a single one of these fields, to 9 or,
    // for the script, to a non-empty name, so one true term shows that reading went on.
    const bool read_on = g->fire_script.length() || g->max_fire_range == 9.0f || g->ricochet.lifetime == 9.0f ||
                         g->bodyhit.lifetime == 9.0f || g->muzzle_flash.lifetime == 9.0f ||
                         g->shot_beam.lifetime == 9.0f || g->reload_time == 9.0f || g->damage == 9;
    EXPECT_TRUE(read_on) << c.section << ": the word after it is still read";
  }
}

TEST_F(gun_test, counts_from_the_file_are_bounded_and_a_gun_without_beam_still_shows_plain_shots)
{
  std::string reports;
  // The counts are far over their limits on purpose: 100000 pellets come down to 100 and each
  // cache to 64, with a report that names the file, the keyword and the number given.
  gun* g = make_gun("huge",
                    write_gun_effects_section("ammo:\npellets 100000\nchunkend\n"
                                              "ricochet:\neffect levels\\flash\ncache 5000\n"
                                              "bullet_hole levels\\flash\nbullet_hole_cache 900000\nchunkend\n"
                                              "muzzle_flash:\ncache 99999\nchunkend\n"),
                    &reports);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->pellets, gun::max_pellets);
  EXPECT_TRUE(contains(reports, "huge.enx: pellets 100000 is more than 100")) << reports;
  EXPECT_EQ(g->ricochet.cache_size, gun::max_effect_cache);
  EXPECT_EQ(g->bullet_hole.cache_size, gun::max_effect_cache);
  EXPECT_EQ(g->muzzle_flash.cache_size, gun::max_effect_cache);
  EXPECT_TRUE(contains(reports, "huge.enx: cache 5000 is more than 64")) << reports;
  EXPECT_TRUE(contains(reports, "huge.enx: bullet_hole_cache 900000 is more than 64")) << reports;
  EXPECT_EQ(g->ricochet.get_cache()->entries.size(), 64u);
  // The hit list must not be sized from the pellet count while loading, so its capacity stays
  // under even the bounded 100.
  EXPECT_TRUE(g->get_hits().capacity() < 100u) << "nothing reserved from the file's count";

  std::string low_reports;
  gun* low = make_gun("low", write_gun_effects_section("ammo:\npellets -4\nammo_per_clip -6\nchunkend\n"
                                                              "damage:\ndamage -30\nchunkend\n"),
                      &low_reports);
  ASSERT_NE(low, nullptr);
  // The low end is treated in two ways: a pellet count of -4 is raised to 1, while a negative
  // damage or a clip below -1 is dropped and the field keeps its default, 10 and -1.
  EXPECT_EQ(low->pellets, 1);
  EXPECT_EQ(low->ammo_per_clip, -1) << "a clip below -1 is not taken";
  EXPECT_TRUE(contains(low_reports, "low.enx: ammo_per_clip below -1; it is not taken")) << low_reports;
  EXPECT_EQ(low->damage, 10) << "damage below 0 is not taken";
  EXPECT_TRUE(contains(low_reports, "low.enx: damage below 0; it is not taken")) << low_reports;
  EXPECT_FALSE(low->get_weapon_flags() & gun::HAS_BEAM);
}

TEST_F(gun_test, copies_share_the_effect_caches_and_start_with_a_full_clip_ready_and_safe)
{
  gun* templ = make_gun("rifle", full_gun_effects_section("levels\\flash"));
  ASSERT_NE(templ, nullptr);
  // The first gun's clip and timer are spoiled before copying. A copy that merely took over the
  // fields would start with 1 round and 3 seconds to wait, not with 6 rounds and ready.
  templ->ammo_in_clip = 1;
  templ->reload_timer = 3.0f;
  // Asking for the same path again gives a second gun made from the first one, with an id of its
  // own.
  entity* made = maker.create_entity_or_subclass(stringx("levels\\rifle"), entity_id("RIFLE_COPY"),
                                                 po_identity_matrix, stringx(), 0, nullptr);
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->is_a_gun());
  auto* copy = static_cast<gun*>(made);
  EXPECT_NE(copy, templ);
  for (auto [a, b] : {std::pair{&templ->muzzle_flash, &copy->muzzle_flash}, {&templ->ricochet, &copy->ricochet},
                      {&templ->bullet_hole, &copy->bullet_hole}, {&templ->bodyhit, &copy->bodyhit}})
  {
    EXPECT_EQ(a->get_cache(), b->get_cache()) << "one cache";
    // The count is of guns sharing the cache, here the first gun and its copy. Destroying the copy
    // must bring it back to 1 and leave the cache with the first gun.
    EXPECT_EQ(b->cache_users(), 2);
  }
  EXPECT_EQ(copy->ammo_in_clip, 6);
  EXPECT_TRUE(copy->is_reloaded());
  EXPECT_TRUE(copy->safety_on);
  EXPECT_EQ(copy->pellets, 3);
  EXPECT_FLOAT_EQ(copy->shot_beam.velocity, 20.0f);
  EXPECT_EQ(std::string(copy->targeting_beam.texture.c_str()), "laser");
  EXPECT_EQ(copy->get_weapon_flags(), templ->get_weapon_flags()) << "the flags come with the handheld copy";
  world->destroy_entity(copy);
  // From here on the copy is gone and its pointer must not be used; the first gun alone is asked.
  EXPECT_EQ(templ->muzzle_flash.cache_users(), 1) << "the copy let go of its share";
}

TEST_F(gun_test, a_shot_hits_the_first_target_along_the_owners_facing_and_counts_the_clip)
{
  entity* near_one = target("NEAR", {-3, 0, 0});
  entity* far_one = target("FAR", {-3, 0, 3});
  // Two rounds and three pulls: the first two each take 10 points from the nearer target and the
  // third finds the clip empty. FAR stands in the same line behind NEAR and must stay untouched.
  gun* g = held_gun("ammo:\nammo_per_clip 2\nreload_time 0.25\nchunkend\n");
  ASSERT_NE(g, nullptr);
  g->apply_effects(shooter);
  EXPECT_EQ(points(near_one), 990) << "10 of direct gun damage";
  EXPECT_EQ(last_kind(near_one), DAMAGE_GUN);
  EXPECT_EQ(near_one->damage_ifc()->get_last_hit().get_weapon(), g);
  EXPECT_EQ(points(far_one), 1000);
  EXPECT_EQ(g->ammo_in_clip, 1);
  EXPECT_EQ(g->shots_fired, 1);
  EXPECT_FALSE(g->is_reloaded());
  EXPECT_FLOAT_EQ(g->reload_timer, 0.25f);
  // This pull fires although the reload timer still stands at 0.25, so apply_effects() itself does
  // not wait for the timer; a caller that wants the delay has to ask is_reloaded().
  g->apply_effects(shooter);
  g->apply_effects(shooter);
  EXPECT_EQ(points(near_one), 980) << "the empty clip fires nothing";
  EXPECT_TRUE(g->clicked_empty);
  EXPECT_EQ(g->shots_fired, 2);
  EXPECT_EQ(g->ammo_in_clip, 0);

  // Reloading fills the clip, clears the empty click and puts the safety back on, so
  // remove_safety() has to follow it to make the gun ready again.
  g->reload_clip();
  EXPECT_EQ(g->ammo_in_clip, 2);
  EXPECT_TRUE(g->safety_on);
  EXPECT_FALSE(g->clicked_empty);
  g->remove_safety();
  EXPECT_FALSE(g->safety_on);
  // Twenty frames of 1/60 s are about 0.33 s, longer than the 0.25 s reload. The surplus shows
  // that the timer stops at 0.
  for (int i = 0; i < 20; ++i)
    g->frame_advance(gun_test_dt);
  EXPECT_TRUE(g->is_reloaded());
  EXPECT_FLOAT_EQ(g->reload_timer, 0.0f) << "not below 0";

  // A miss ends at the range, its normal back at the origin.
  near_one->set_collisions_active(false, false);
  far_one->set_collisions_active(false, false);
  // With both targets out of the way the ray runs its full length: from z -4 a range of 3 ends at
  // z -1.
  g->max_fire_range = 3.0f;
  g->calculate_target(0.0f, true, ZEROVEC);
  EXPECT_FALSE(g->target_hit);
  EXPECT_EQ(g->get_target_entity(), nullptr);
  EXPECT_NEAR(g->target_point.z, -1.0f, 1e-4f);
  EXPECT_NEAR(g->target_normal.z, -1.0f, 1e-4f);
}

// Each single-shot fire action starts its gun's count again, so a run's watch goes by the
// shots the gun has ever fired.
TEST_F(gun_test, the_runs_gun_watch_names_every_shot_though_each_fire_action_counts_from_0)
{
  entity* near_one = target("NEAR", {-3, 0, 0});
  gun* g = held_gun("");
  ASSERT_NE(g, nullptr);
  shooter->add_item(g);
  gun_event_watch watch;
  // The first poll takes the gun's present state as the starting point, so it reports nothing and
  // must come before the shots.
  EXPECT_TRUE(watch.poll(*world).empty()) << "the first look";
  for (int left : {990, 980})
  {
    // Setting the count back makes it read 1 after both shots, and the clip stays at -1, which is
    // not counted down. A watch comparing either of these would miss the second shot.
    g->shots_fired = 0;
    g->apply_effects(shooter);
    EXPECT_EQ(watch.poll(*world), std::vector<std::string>{"SHOOTER fires HELD at nothing: clip -1"});
    EXPECT_EQ(points(near_one), left);
  }
  EXPECT_TRUE(watch.poll(*world).empty());
}

TEST_F(gun_test, pellets_on_one_entity_merge_into_one_hit_whose_kind_follows_their_count)
{
  entity* victim = target("VICTIM", {-3, 0, 0});
  gun* g = held_gun("ammo:\npellets 6\nchunkend\ndamage:\ndamage 7\nchunkend\n");
  ASSERT_NE(g, nullptr);
  g->apply_effects(shooter);
  // Six pellets strike the same body and become one entry with a count of 6. The damage is dealt
  // once for the entry, 6 times 7 or 42 points, so the last hit describes the whole group.
  ASSERT_EQ(g->get_hits().size(), 1u);
  EXPECT_EQ(g->get_hits()[0].count, 6);
  EXPECT_EQ(points(victim), 1000 - 42) << "one hit of six pellets";
  EXPECT_EQ(last_kind(victim), DAMAGE_GUN);
  // The threshold is compared with the merged count: 6 pellets reach 4 and the hit turns into
  // blast damage, but they do not reach 7. The amount stays 42 either way.
  g->pellets_for_explosive = 4;
  g->apply_effects(shooter);
  EXPECT_EQ(points(victim), 1000 - 84);
  EXPECT_EQ(last_kind(victim), DAMAGE_BLAST) << "enough pellets make it blast damage";
  g->pellets_for_explosive = 7;
  g->apply_effects(shooter);
  EXPECT_EQ(last_kind(victim), DAMAGE_GUN);
}

TEST_F(gun_test, hit_enemy_only_spares_the_owners_friends)
{
  shooter->create_ai_ifc()->team = 0x0101;
  shooter->ai_ifc()->enemy_mask = 0x0600;
  entity* pal = target("PAL", {-3, 0, 0}, 1000, 0x0101);
  // One pellet and several are both tried, since sparing a friend has to hold for a lone hit as
  // well as for merged ones.
  for (const char* pellets : {"1", "4"})
  {
    gun* g = held_gun(std::string("damage:\nhit_enemy_only\nchunkend\nammo:\npellets ") + pellets + "\nchunkend\n",
                      pellets[0] == '1' ? "single" : "scatter");
    ASSERT_NE(g, nullptr);
    g->apply_effects(shooter);
    EXPECT_EQ(points(pal), 1000) << pellets << " pellets: a friend is not hurt";
    // Changing the team word alone turns the friend into an enemy: 0x0202 has the bit 0x0200 in
    // common with the shooter's mask 0x0600, and 0x0101 has none.
    pal->ai_ifc()->team = 0x0202;
    g->apply_effects(shooter);
    EXPECT_LT(points(pal), 1000) << pellets << " pellets: an enemy is";
    // Points and team are put back so that the second gun starts from the same state as the first.
    pal->damage_ifc()->set_hit_points(1000);
    pal->ai_ifc()->team = 0x0101;
  }
}

TEST_F(gun_test, a_blast_hurts_all_in_its_radius_the_struck_one_most_and_never_the_owner)
{
  entity* struck = target("STRUCK", {-3, 0, -2});
  entity* beside = target("BESIDE", {-1.5f, 0, -2});
  entity* beyond = target("BEYOND", {-3, 0, 2});
  shooter->create_damage_ifc();
  shooter->damage_ifc()->set_max_hit_points(100);
  shooter->damage_ifc()->set_hit_points(100);
  // The shot lands on STRUCK's near side, about z -2.4. BESIDE, 1.5 to the side, lies within the
  // radius of 3; BEYOND, at z 2, lies outside it; the shooter at z -4 lies inside and must be
  // spared.
  gun* g = held_gun("damage:\ndamage 10\ndamage_radius 3\ndirect_hit_modifier 2.5\nchunkend\n");
  ASSERT_NE(g, nullptr);
  g->apply_effects(shooter);
  // The entity hit directly takes 10 times 2.5, or 25 points. BESIDE takes the plain 10, with
  // nothing taken off for its distance.
  EXPECT_EQ(points(struck), 975);
  EXPECT_EQ(last_kind(struck), DAMAGE_BLAST);
  EXPECT_EQ(points(beside), 990);
  EXPECT_EQ(points(beyond), 1000);
  EXPECT_EQ(points(shooter), 100) << "the owner stood within the radius";
}

TEST_F(gun_test, a_stream_deals_a_pellet_every_reload_time_until_pulled_again_or_empty)
{
  // A sixteenth of a second is exact in binary, so four steps add up to precisely the 0.25 s
  // reload time and the shot count cannot shift through rounding.
  constexpr float step = 0.0625f;
  entity* victim = target("VICTIM", {-3, 0, 0});
  gun* g = held_gun("ammo:\ncontinuous_fire\nreload_time 0.25\nammo_per_clip 20\nchunkend\n"
                    "targeting:\nself_targeting\nchunkend\n");
  ASSERT_NE(g, nullptr);
  g->apply_effects(shooter);
  EXPECT_TRUE(g->is_activated());
  EXPECT_EQ(points(victim), 990) << "the pull's own shot";
  // Eight steps make 0.5 s, room for two more pellets. With the pull's own shot that is three
  // fired, 30 points lost and 17 of 20 rounds left.
  for (int i = 0; i < 8; ++i)
    g->frame_advance(step);
  EXPECT_EQ(points(victim), 970) << "two more in half a second";
  EXPECT_EQ(g->shots_fired, 3);
  EXPECT_EQ(g->ammo_in_clip, 17);
  // On a continuous-fire gun the pull works as a switch: one starts the stream and the next stops
  // it without firing.
  g->apply_effects(shooter);
  EXPECT_FALSE(g->is_activated()) << "the second pull stops it";
  EXPECT_EQ(g->shots_fired, 3);
  for (int i = 0; i < 8; ++i)
    g->frame_advance(step);
  EXPECT_EQ(points(victim), 970);

  // The pull spends one of the two rounds and the stream spends the other 0.25 s later. The next
  // one due finds the clip empty, which sets the click and ends the stream, 20 points further down
  // at 950.
  g->ammo_in_clip = 2;
  g->apply_effects(shooter);
  for (int i = 0; i < 8; ++i)
    g->frame_advance(step);
  EXPECT_FALSE(g->is_activated()) << "an empty clip stops it";
  EXPECT_TRUE(g->clicked_empty);
  EXPECT_EQ(points(victim), 950);
  g->reload_clip();
  // The stream starts even though reload_clip() has just put the safety on, so apply_effects()
  // does not look at the safety.
  g->apply_effects(shooter);
  EXPECT_TRUE(g->is_activated());
  g->holster(false);
  EXPECT_FALSE(g->is_activated()) << "holstering stops it";
}

TEST_F(gun_test, a_self_targeting_sight_follows_the_gun_and_an_aimed_gun_fires_at_its_target)
{
  entity* ahead = target("AHEAD", {-3, 0, 0});
  entity* aside = target("ASIDE", {-1, 0, -4});
  gun* g = held_gun("targeting:\ntarget_beam\nself_targeting\nchunkend\n");
  ASSERT_NE(g, nullptr);
  g->activate_targeting();
  EXPECT_TRUE(g->get_weapon_flags() & gun::TARGETING_ACTIVE);
  // With targeting active, the target record is worked out again on each frame, so a frame has to
  // pass before it can be read. The point found is the near side of the capsule, its radius of 0.4
  // in front of z 0.
  g->frame_advance(gun_test_dt);
  EXPECT_EQ(g->get_target_entity(), ahead);
  EXPECT_NEAR(g->target_point.z, -0.4f, 0.05f);
  // Turned to face +x the sight finds the other target.
  shooter->set_rel_po(po(vector3d{0, 0, -1}, vector3d{0, 1, 0}, vector3d{1, 0, 0}, vector3d{-3, 1, -4}));
  shooter->dirty_family(false);
  g->frame_advance(gun_test_dt);
  EXPECT_EQ(g->get_target_entity(), aside);
  g->deactivate_targeting();
  EXPECT_FALSE(g->get_weapon_flags() & gun::TARGETING_ACTIVE);

  // Not self-targeting: the shot goes where the target was set, whatever the facing.
  gun* aimed = held_gun("", "aimed");
  ASSERT_NE(aimed, nullptr);
  // held_gun() turns self-targeting on, so it is turned off again here. The shooter still faces
  // ASIDE, which means a shot along the facing would hurt the wrong target and be noticed.
  aimed->set_self_targeting(false);
  aimed->set_target(nullptr, ahead->get_abs_position() + vector3d{0, 1, 0}, ZEROVEC);
  aimed->apply_effects(shooter);
  EXPECT_EQ(points(ahead), 990);
  EXPECT_EQ(points(aside), 1000);
  // The shot hits the capsule's surface in front of this point, yet the record keeps the z of 0
  // that was set, so a later pull aims the same way.
  EXPECT_NEAR(aimed->target_point.z, 0.0f, 1e-4f) << "every pull aims at the same point";
}

namespace
{
// How often the group of the gun's own table played: each play uses one of its sounds.
int gun_played(const gun& g, const char* group)
{
  // Plays are counted as the sounds no longer waiting to be picked, so the result cannot exceed
  // the size of the group; eight sounds are plenty for the two plays expected at most. A missing
  // group or sound interface gives -1, which keeps it apart from a group that has not played.
  const sound_interface* s = g.sound_ifc();
  sound_group* found = s && s->get_sound_groups() ? s->get_sound_groups()->find(pstring(group)) : nullptr;
  return found ? static_cast<int>(found->entries.size() - found->get_candidate_count()) : -1;
}
} // namespace

TEST_F(gun_test, the_gun_says_empty_reload_and_cock_once_each_and_only_when_held)
{
  std::vector<sound_group_source> groups;
  for (const char* name : {"EMPTY", "RELOAD", "COCK"})
  {
    sound_group_source group{name, 16};
    for (int i = 0; i < 8; ++i)
      group.sounds.push_back({std::string(name) + "_" + std::to_string(i)});
    groups.push_back(group);
  }
  gun* g = make_gun("loud", write_sound_interface_section(0, groups) +
                                write_gun_effects_section("ammo:\nammo_per_clip 1\nchunkend\n"));
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(gun_played(*g, "COCK"), 0);
  // Without an owner both calls still change the gun's state but stay silent, so the counts below
  // must remain 0.
  g->reload_clip();
  g->remove_safety();
  EXPECT_EQ(gun_played(*g, "COCK"), 0) << "no owner, no sound";
  EXPECT_EQ(gun_played(*g, "RELOAD"), 0);
  EXPECT_FALSE(g->safety_on) << "but the safety still came off";
  g->set_owner(shooter);
  // This reload puts the safety on again, which gives the first remove_safety() something to take
  // off and a reason to sound. The second finds it already off and does nothing.
  g->reload_clip();
  EXPECT_TRUE(g->safety_on);
  g->remove_safety();
  g->remove_safety();
  EXPECT_EQ(gun_played(*g, "RELOAD"), 1);
  EXPECT_EQ(gun_played(*g, "COCK"), 1) << "cocked once, however often asked";
  // The clip holds one round, so this pull fires and the two after it click.
  g->apply_effects(shooter);
  EXPECT_EQ(gun_played(*g, "EMPTY"), 0);
  g->apply_effects(shooter);
  g->apply_effects(shooter);
  EXPECT_EQ(gun_played(*g, "EMPTY"), 2) << "each pull on the empty clip";
}

namespace
{
// A pool of plain entities standing in for bolt beams, counting what the guns ask of it.
struct fake_pool : gun_beam_pool
{
  static inline int fills = 0, shots = 0, returned = 0, frames = 0;
  static inline std::vector<std::unique_ptr<entity>> bolts;
  void fill(const gun_beam&, int, bool) override { ++fills; }
  void show_shot(const gun_beam&, const vector3d&, const vector3d&) override { ++shots; }
  entity* take_bolt(const gun_beam&, const vector3d& start, const vector3d&) override
  {
    bolts.push_back(std::make_unique<entity>(entity_id::make_unique_id(), EFLAG_VISIBLE));
    entity* b = bolts.back().get();
    b->set_rel_po(standing_at(start));
    b->dirty_family(false);
    b->set_primary_region(g_world_ptr->get_the_terrain()->find_sector_node(start));
    return b;
  }
  void return_bolt(entity*) override { ++returned; }
  void frame_advance(float) override { ++frames; }
  static void reset() { fills = shots = returned = frames = 0; }
};
} // namespace

TEST_F(gun_test, bolts_wait_two_frames_fly_and_deal_their_damage_where_they_land)
{
  fake_pool::reset();
  // The hook has to be in place before the gun is made, because the pool is created and filled
  // while the beam section is being read.
  g_gun_beam_hooks.make_pool = [] { return std::unique_ptr<gun_beam_pool>(new fake_pool); };
  entity* victim = target("VICTIM", {-3, 0, 0});
  // At 60 metres a second and 60 frames a second the bolt moves 1 metre a frame, which makes its
  // positions easy to check.
  gun* g = held_gun("beam:\nblaster\nbeam_vel 60\nbeam_length 0.5\nchunkend\n");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(fake_pool::fills, 1) << "the pool filled after the section";
  g->apply_effects(shooter);
  EXPECT_EQ(points(victim), 1000) << "no damage on the pull";
  entity* bolt = g->get_blaster_beam();
  ASSERT_NE(bolt, nullptr);
  const float start_z = bolt->get_abs_position().z;
  g->frame_advance(gun_test_dt);
  g->frame_advance(gun_test_dt);
  EXPECT_FLOAT_EQ(bolt->get_abs_position().z, start_z) << "waits where it was fired";
  g->frame_advance(gun_test_dt);
  EXPECT_NEAR(bolt->get_abs_position().z, start_z + 1.0f, 1e-4f) << "a metre a frame";
  // The target's near side, at z -0.4, is less than 4 metres from the shooter, so six more frames
  // are ample. The limit keeps a bolt that never lands from looping forever, and the check below
  // then fails instead.
  for (int i = 0; i < 6 && g->get_blaster_beam(); ++i)
    g->frame_advance(gun_test_dt);
  EXPECT_EQ(g->get_blaster_beam(), nullptr);
  EXPECT_EQ(points(victim), 990) << "the bolt's hit";
  EXPECT_EQ(fake_pool::returned, 1) << "back to the pool";
  EXPECT_EQ(fake_pool::shots, 0);

  // The pool advances once a world frame, however many guns share it.
  entity* copy = maker.create_entity_or_subclass(stringx("levels\\held"), entity_id("HELD_COPY"), po_identity_matrix,
                                                 stringx(), 0, nullptr);
  ASSERT_NE(copy, nullptr);
  const int before = fake_pool::frames;
  // A new frame number stands for the next world frame. Both guns advance in it, but the pool they
  // share must move once, so the count rises by 1 and not by 2.
  ++global_frame_counter;
  g->frame_advance(gun_test_dt);
  copy->frame_advance(gun_test_dt);
  EXPECT_EQ(fake_pool::frames, before + 1);
  EXPECT_EQ(static_cast<gun*>(copy)->shot_beam.get_pool(), g->shot_beam.get_pool());
  world->destroy_entity(copy);
  // The list is static and would outlive the level, so the bolts are freed here while the world
  // still exists.
  fake_pool::bolts.clear();
}
