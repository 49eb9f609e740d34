/*
 * Loads a small two-room level from files written to a test disc and checks what follows when
 * entities in it take damage. The fixture's constructor writes the sounds, entity files and scene,
 * loads the scene and keeps pointers to its crate, guard and hero. The tests strike through hit(),
 * which calls a target's damage interface directly, then look at signals, sounds, effects, rumble,
 * the brain's record or slow motion. Script callbacks run in a later script pass, so their
 * counters are read only after a frame_advance. Random reactions are pinned by calling seed_for()
 * just before the hit.
 */
#include "ai/ai_interface.h"
#include "camera/camera.h"
#include "console/dvd.h"
#include "core/random.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/sound_interface.h"
#include "entity/time_interface.h"
#include "game/game.h"
#include "game/scene_anim_hooks.h"
#include "entity/item.h"
#include "platform/input/input_mgr.h"
#include "platform/input/rumble_manager.h"
#include "platform/sound/sox_emitter.h"
#include "platform/sound/sox_sound.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "support/level_fixture.h"
#include "support/sound_fixture.h"
#include "support/world_fixture.h"
#include "tools/entity_section_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
const char search_paths[] = "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n[.ENX]\n\\\n"
                            "[.SX]\n\\\n[.SXB]\n\\\n";

// Counts the crate's DAMAGED and DESTROYED signals and the runs of its destruction
// function in statics 0, 4 and 8.
const char counting_script[] = R"sx(object _rooms global
static 12
function _rooms()
psh obj entity CRATE
psh objsig entity::DAMAGED
sevt func _rooms 1
psh obj entity CRATE
psh objsig entity::DESTROYED
sevt func _rooms 2
ret
end
function on_damaged()
psh static _rooms 0
psh imm 1
add
pop static _rooms 0
ret
end
function on_destroyed()
psh static _rooms 4
psh imm 1
add
pop static _rooms 4
ret
end
function crate_broken(entity)
psh static _rooms 8
psh imm 1
add
pop static _rooms 8
ret
end
function numbers_init()
psh imm 0
pop static _rooms 0
psh imm 0
pop static _rooms 4
psh imm 0
pop static _rooms 8
ret
end
)sx";

// The game object comes first, so that the level's world is the one made last.
struct game_first
{
  // Bases are built in the order they are listed, so the pointer is set before level_fixture's
  // constructor runs and is cleared only after level_fixture has been torn down.
  game_first() { g_game_ptr = &the_game; }
  ~game_first() { g_game_ptr = nullptr; }
  game the_game;
};

// The two rooms with a breakable crate, a guard and the hero, their scripts linked and
// their sounds loaded.
class destruction_test : public game_first, public level_fixture
{
protected:
  // The members sound and types are already built when this body uses them. The files that the
  // scene names must be on the disc before load_scene.
  destruction_test() : level_fixture(search_paths)
  {
    // The level fixture clears the world's hooks; the game's view camera and cheats go back in.
    install_scene_anim_hooks(the_game);
    console::dvd::set_root(disc.disc.path());
    sound.write_bank({tone_source("CRATE_HIT", 600.0f, 0.2f), tone_source("CRATE_DESTROY", 200.0f, 0.5f)}, disc.disc);
    sound.reset();
    write_rooms_level(types, counting_script, "levels\\rooms");
    disc.write("levels\\crate.ent", "NEWENT\nnode crate\nentity\nchunkend\n");
    // The crate breaks after 20 points of damage: one hit of 20 does it, and so do hits of 10 and
    // 15 together.
    damage_section_source breakable{20, 20};
    breakable.effect = "fx\\spark";
    // Half a second is 30 frames at the tests' step of 1/60 s.
    breakable.lifetime = 0.5f;
    // The script declares crate_broken in lower case, so the count in static 8 also depends on the
    // name being matched whatever its case.
    breakable.script = "Crate_Broken";
    breakable.destroy_sound = "CRATE_DESTROY";
    disc.write("levels\\crate.enx", write_sound_interface_section(0, {{"HIT", 0, false, {{"CRATE_HIT"}}}}) +
                                        write_damage_interface_section(breakable));
    disc.write("levels\\guard.ent", "NEWENT\nnode guard\nentity\nchunkend\n");
    disc.write("levels\\guard.enx", write_damage_interface_section({100, 100}));
    disc.write("fx\\spark.ent", "NEWENT\nnode spark\nentity\nchunkend\n");
    disc.write("levels\\rooms.scn", "rooms\nrooms.terx\nscript_file: rooms.sx\nentities:\n"
                                    "entity HERO_START levels\\start pos -2 0 0 chunkend\n"
                                    "entity CRATE levels\\crate pos -3 0 2 status 129 chunkend\n"
                                    "entity GUARD levels\\guard pos 2 0 2 status 129 chunkend\n"
                                    "chunkend\n");
    disc.write("levels\\rooms.sin", "chunkend\n");
    // The reports are kept so that a test which finds an entity missing can print why the load
    // went wrong.
    loading = reports_of([&] { world->load_scene(stringx("levels\\rooms"), stringx("walker")); });
    crate = world->get_entity(stringx("CRATE"));
    guard = world->get_entity(stringx("GUARD"));
    hero = world->get_hero_ptr(0);
  }
  ~destruction_test() override
  {
    // This body runs before the members are destroyed, so the world goes while the sounds and
    // script types still exist.
    maker.purge_entity_cache();
    world.reset();
    // These globals and the slow-motion emulator outlast the fixture. Left as they are, they would
    // carry script pointers, the cheat or a running effect into the next test.
    slc_manager::instance = nullptr;
    script::gso = nullptr;
    script::gsoi = nullptr;
    g_matrix_emulator.set_cheat_enabled(false);
    g_matrix_emulator.exit_the_matrix();
  }

  // The offset is in bytes: the script's 12-byte static block holds three 4-byte floats. Copying
  // the bytes avoids any assumption about the block's alignment.
  float counted(int offset) const
  {
    float v = 0.0f;
    std::memcpy(&v, script::gso->get_static_block().at(offset, 4), 4);
    return v;
  }
  // Gives back what apply_damage returns, the amount taken, which is 0 for a crate already at
  // zero. The target must have its damage interface by now. The attacker may be a weapon instead
  // of the one holding it.
  static int hit(entity* target, int amount, eDamageType type = DAMAGE_DIRECTED, entity* attacker = nullptr)
  {
    return target->damage_ifc()->apply_damage(attacker, amount, type, {0, 0, 0}, {0, 0, 1}, 0, empty_pstring,
                                              {0, 0, 0});
  }
  // Brains for the hero and the guard, on opposing sides; the hero holds a gun.
  void arm_the_hero()
  {
    // The guard's team 0x01000002 meets the hero's mask 0xFF000000 in bit 0x01000000 and shares no
    // bit with the hero's own team 0x00008001, which makes the guard an enemy.
    hero->create_ai_ifc()->enemy_mask = 0xFF000000u;
    hero->ai_ifc()->team = 0x00008001u;
    guard->create_ai_ifc()->team = 0x01000002u;
    guard->ai_ifc()->set_locomotion(std::make_unique<ai_locomotion>(guard->ai_ifc(), ai_locomotion::WALK));
    gun = std::make_unique<handheld_item>(entity_id("GUN"), ITEM, 0);
    gun->set_owner(hero);
  }
  // Seeds the generator so that the next draws run as the damage feedback wants them.
  static void seed_for(float taunt_below, float slow_below, bool slow)
  {
    // Tries seeds from 1 upwards until the first draw is below taunt_below and the second falls on
    // the wanted side of slow_below. With (1.0, 0.15, false) the first draw is left free and the
    // second must be at least 0.15. The loop has no other exit, so the bounds must be ones that
    // draws can meet.
    for (unsigned seed = 1;; ++seed)
    {
      tarnok::srand(seed);
      const float a = tarnok::rand_fraction();
      const float b = tarnok::rand_fraction();
      if (a < taunt_below && (b < slow_below) == slow)
      {
        // The two trial draws moved the generator on, so it is seeded again. A draw made between
        // this call and the hit would shift the results.
        tarnok::srand(seed);
        return;
      }
    }
  }

  sound_fixture sound;
  slc_manager types;
  pad_input_mgr pads;
  input_mgr input;
  std::string loading;
  entity* crate = nullptr;
  entity* guard = nullptr;
  entity* hero = nullptr;
  std::unique_ptr<handheld_item> gun;
};
} // namespace

TEST_F(destruction_test, damaged_and_destroyed_reach_the_scripts_once_per_fall_to_zero)
{
  ASSERT_TRUE(crate && guard && hero && script::gso) << loading;
  EXPECT_EQ(loading, "");
  world->frame_advance(1.0f / 60.0f);  // the global function attaches the callbacks
  // A callback runs in the next script pass, one hit a frame.
  const int hits[] = {10, 15, 5, 5};
  // From 20 points, 10 leaves 10. The hit of 15 reports its full 15 though only 10 were left, the
  // third finds nothing to take, and the fourth takes the 5 put back.
  const int taken[] = {10, 15, 0, 5};
  // The hit that empties the crate raises DAMAGED as well as DESTROYED; a hit that takes nothing
  // raises neither.
  const float damaged[] = {1, 2, 2, 3};
  const float destroyed[] = {0, 1, 1, 2};
  for (int i = 0; i < 4; ++i)
  {
    if (i == 3)
      crate->set_ifc_num("HIT_POINTS", 5.0f);  // raised again, the crate can fall once more
    EXPECT_EQ(hit(crate, hits[i]), taken[i]) << i;
    world->frame_advance(1.0f / 60.0f);
    EXPECT_EQ(counted(0), damaged[i]) << i;
    EXPECT_EQ(counted(4), destroyed[i]) << i;
    EXPECT_EQ(counted(8), destroyed[i]) << "the destruction function ran, " << i;
  }
}

TEST_F(destruction_test, the_destruction_effect_appears_and_expires_and_the_destroy_sound_plays)
{
  ASSERT_TRUE(crate) << loading;
  const vector3d at = crate->get_abs_position();
  crate->sound_ifc()->play_3d_sound_grp("HIT", 1, 1);
  EXPECT_NE(world->find_template(stringx("SPARK")), nullptr) << "preloaded by the section";
  // Switched on first, so that the inactive state checked below can only come from the
  // destruction.
  crate->set_active(true);
  EXPECT_EQ(hit(crate, 20), 20);
  EXPECT_FALSE(crate->is_visible());
  EXPECT_FALSE(crate->are_collisions_active());
  EXPECT_FALSE(crate->is_active());

  ASSERT_EQ(world->get_time_limited().size(), 1u);
  entity* spark = world->get_time_limited()[0].ent;
  EXPECT_EQ((spark->get_abs_position() - at).length2(), 0.0f);
  EXPECT_TRUE(spark->is_time_limited());
  EXPECT_TRUE(world->is_entity_valid(spark));

  const unsigned int destroy = crate->damage_ifc()->get_destroy_sound();
  EXPECT_EQ(soxGetSoundStatus(destroy), SOX_STATUS_PLAYING);
  EXPECT_EQ(soxGetSoundEmitter(destroy), crate->sound_ifc()->get_current_emitter());
  EXPECT_NE(soxGetSoundEmitter(destroy), 0u);

  // 40 frames are about 0.67 s, past the effect's 0.5 s.
  for (int frame = 0; frame < 40; ++frame)
    world->frame_advance(1.0f / 60.0f);
  EXPECT_TRUE(world->get_time_limited().empty()) << "gone after its half second";
  // The spark should be gone by now, so its pointer is only passed to the validity check and must
  // not be followed.
  EXPECT_FALSE(world->is_entity_valid(spark));
}

TEST_F(destruction_test, a_missing_effect_or_script_is_reported_and_the_rest_goes_on)
{
  // The guard takes no part here; finding it shows that the scene loaded.
  ASSERT_TRUE(guard) << loading;
  damage_section_source broken{10, 10};
  broken.effect = "no_such_effect";
  broken.script = "no_such_function";
  disc.write("levels\\broken.ent", "NEWENT\nnode broken\nentity\nchunkend\n");
  disc.write("levels\\broken.enx", write_damage_interface_section(broken));
  entity* e = nullptr;
  std::string out = reports_of([&] {
    e = maker.create_entity_or_subclass(stringx("levels\\broken"), entity_id("BROKEN"), po_identity_matrix, stringx(),
                                        0x81, nullptr);
  });
  ASSERT_NE(e, nullptr) << out;
  EXPECT_NE(out.find("BROKEN (levels\\broken.enx): destruction effect 'no_such_effect' could not be loaded"),
            std::string::npos)
      << out;
  // Made visible first, so that being hidden at the end proves the destruction went on after both
  // failures.
  e->set_visible(true);
  // The missing effect is reported a second time here, when the destruction tries to make it, and
  // the missing function is reported along with it.
  out = reports_of([&] { EXPECT_EQ(hit(e, 10), 10); });
  EXPECT_NE(out.find("destruction effect 'no_such_effect' could not be made"), std::string::npos) << out;
  EXPECT_NE(out.find("destruction script function 'no_such_function(entity)' not found"), std::string::npos) << out;
  EXPECT_FALSE(e->is_visible()) << "the rest of the destruction";
}

TEST_F(destruction_test, the_hero_rumbles_by_the_share_of_its_hit_points_a_hit_takes)
{
  ASSERT_TRUE(hero) << loading;
  // The hero's new damage interface holds 1000 points: 100, 850 and 10 leave 40, which the later
  // hit of 40 uses up.
  hero->create_damage_ifc();
  rumble_manager& rumble = *input.get_rumble_manager();
  EXPECT_EQ(hit(hero, 100), 100);
  ASSERT_TRUE(rumble.is_playing());
  EXPECT_EQ(rumble.get_current().intensity, 0.5f) << "a tenth, raised to a half";
  EXPECT_EQ(rumble.get_current().duration, 0.6f);
  EXPECT_EQ(rumble.get_current().repeat_count, 1);
  EXPECT_EQ(rumble.get_current().pause, 0.3f);
  // 850 of 1000 is a share of 0.85, above the floor of a half, so it is used as it stands.
  EXPECT_EQ(hit(hero, 850, DAMAGE_BLAST), 850);
  EXPECT_EQ(rumble.get_current().intensity, 0.85f);
  EXPECT_FLOAT_EQ(rumble.get_current().duration, 1.8f) << "long, and longer for a blast";
  EXPECT_EQ(hit(hero, 10, DAMAGE_EXPLOSIVE), 10);
  EXPECT_EQ(rumble.get_current().intensity, 0.85f) << "a stronger rumble runs";
  // Stopped by hand, so that a rumble found after the next hit could not be this old one.
  rumble.stop_vibration();
  EXPECT_EQ(hit(hero, 40), 40);
  EXPECT_FALSE(rumble.is_playing()) << "no hit points left: no rumble";
  // With 1000 points again the hit of 100 is not fatal, which leaves the switched-off vibration as
  // the reason for silence.
  hero->set_ifc_num("HIT_POINTS", 1000);
  rumble.set_vibration_allowed(false);
  EXPECT_EQ(hit(hero, 100), 100);
  EXPECT_FALSE(rumble.is_playing()) << "requests ignored while resuming is off";
}

TEST_F(destruction_test, the_brain_records_hits_and_the_hero_taunts_an_enemy_it_shoots)
{
  ASSERT_TRUE(guard && hero) << loading;
  arm_the_hero();
  seed_for(0.3f, 1.0f, true);
  // The gun is passed as the attacker, yet the record names its owner, the hero, as attacker and
  // the gun as weapon.
  EXPECT_EQ(hit(guard, 10, DAMAGE_GUN, gun.get()), 10);
  ASSERT_TRUE(guard->ai_ifc()->was_hit_received());
  const damage_info& record = guard->ai_ifc()->get_hit_info();
  EXPECT_EQ(record.amount, 10);
  EXPECT_EQ(record.get_attacker(), hero);
  EXPECT_EQ(record.get_weapon(), gun.get());
  ai_voice_box& voice = hero->ai_ifc()->get_voice_box();
  EXPECT_FALSE(voice.queued) << "a hero without a TAUNT group says nothing";
  // The hero takes over the crate's sound setup, then gets a TAUNT group built on a sound that the
  // bank holds.
  hero->create_sound_ifc()->copy(crate->sound_ifc());
  hero->sound_ifc()->add_sound_group("TAUNT", "CRATE_HIT", 1.0f, true, -1.0f, -1.0f, 1.0f, 0.0f);
  // Cleared so that waiting time cannot hold back the taunt; the seeded draw is to decide.
  voice.cooldown = 0.0f;
  seed_for(0.3f, 1.0f, true);
  hit(guard, 10, DAMAGE_GUN, gun.get());
  ASSERT_TRUE(voice.queued);
  EXPECT_EQ(voice.command, VOICE_TAUNT);
  EXPECT_EQ(voice.priority, 0.9f);
  EXPECT_EQ(voice.line_silence, 0.0f) << "the taunt's own draw decided; no silence roll drops it";
  // Set above the taunt's 0.9, so that a second taunt would show by overwriting it.
  voice.priority = 0.95f;
  seed_for(0.3f, 1.0f, true);
  hit(guard, 10, DAMAGE_GUN, gun.get());
  EXPECT_EQ(voice.priority, 0.95f) << "not while speaking";

  // A friend is not taunted; a plain hit draws no reaction.
  guard->ai_ifc()->team = 0x01000001u;
  // Team 0x01000001 still meets the hero's enemy mask but shares bit 1 with the hero's team, and
  // the shared bit wins.
  EXPECT_FALSE(hero->ai_ifc()->is_enemy(guard->ai_ifc()));
  guard->ai_ifc()->team = 0x00000000u;
  EXPECT_FALSE(hero->ai_ifc()->is_enemy(guard->ai_ifc())) << "no side bits met";
  entity plain(entity_id("PLAIN"), 0);
  plain.create_damage_ifc();
  plain.create_ai_ifc();
  hit(&plain, 5, DAMAGE_PLAIN);
  EXPECT_FALSE(plain.ai_ifc()->was_hit_received());
}

TEST_F(destruction_test, a_weapon_hit_in_view_starts_slow_motion_only_under_its_cheat)
{
  ASSERT_TRUE(guard && hero) << loading;
  arm_the_hero();
  station_camera camera(nullptr, entity_id("VIEW"), CAMERA);
  // The camera stands 5 units behind the guard along z and is not turned, so the guard is in view.
  entity_set_abs_position(&camera, guard->get_abs_position() - vector3d{0, 0, 5});
  the_game.set_current_camera(&camera, false);

  // This draw would allow slow motion, so the missing cheat alone holds it back.
  seed_for(1.0f, 0.15f, true);
  hit(guard, 5, DAMAGE_GUN, gun.get());
  EXPECT_EQ(world->get_global_time_dilation(), 1.0f) << "no cheat, no slow motion";
  EXPECT_FALSE(g_matrix_emulator.is_running());

  the_game.set_matrix_mode_cheat(true);
  seed_for(1.0f, 0.15f, false);
  hit(guard, 5, DAMAGE_GUN, gun.get());
  EXPECT_FALSE(g_matrix_emulator.is_running()) << "the draw missed";
  seed_for(1.0f, 0.15f, true);
  hit(guard, 5, DAMAGE_GUN, gun.get());
  EXPECT_TRUE(g_matrix_emulator.is_running());
  EXPECT_EQ(g_matrix_emulator.get_remaining_time(), 0.75f);
  EXPECT_EQ(world->get_global_time_dilation(), 0.075f);
  // Ended here, so that the check after the next hit cannot see this run.
  g_matrix_emulator.exit_the_matrix();

  // Looking away, nothing starts.
  po away = camera.get_rel_po();
  // Half a turn about the vertical axis puts the guard behind the camera.
  away.set_rot({0, 1, 0}, 3.14159265f);
  camera.set_rel_po(away);
  // The bound is 0.35 here for a blast, against 0.15 for the gun hits above.
  seed_for(1.0f, 0.35f, true);
  hit(guard, 5, DAMAGE_BLAST, gun.get());
  EXPECT_FALSE(g_matrix_emulator.is_running());
  // The camera is a local object, so the game must let go of it before the test returns.
  the_game.set_current_camera(nullptr, false);
}
