#include "console/dvd.h"
#include "ai/ai_interface.h"
#include "entity/entity_placement.h"
#include "entity/anim/scene_anim.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/switch_obj.h"
#include "world/material_set.h"
#include "world/trigger.h"
#include "game/script_functions.h"
#include "platform/input/input_mgr.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "entity/light_source.h"
#include "visual/material.h"
#include "level/entity_pool_set.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
std::string disc_file(const char* name)
{
  std::ifstream in(std::filesystem::path(TARNOK_SAMPLE_DISC) / name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The sample level as the build lays it out, loaded headless with its script.
class sample_scene : public level_fixture
{
protected:
  sample_scene() : level_fixture(disc_file("tk_paths.txt"))
  {
    std::filesystem::copy(TARNOK_SAMPLE_DISC, disc.disc.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    console::dvd::rescan();
    slc_manager::instance = &types;
    register_script_libs();
    types.link_hierarchy();
    input_mgr::instance = &input;
    ai_interface::reset_disable_all();
    entity::register_signals();
    trigger::register_signals();
    reports = reports_of([&] { world->load_scene(stringx("levels\\sample\\sample"), stringx("tarnok")); });
  }
  ~sample_scene() override
  {
    triggers.purge();
    maker.purge_entity_cache();
    world.reset();
    input_mgr::instance = nullptr;
    slc_manager::instance = nullptr;
    script::gso = nullptr;
    script::gsoi = nullptr;
  }

  float static_num(int offset)
  {
    float v = 0;
    std::memcpy(&v, script::gso->get_static_block().at(offset, 4), 4);
    return v;
  }
  std::uint32_t static_word(int offset)
  {
    std::uint32_t v = 0;
    std::memcpy(&v, script::gso->get_static_block().at(offset, 4), 4);
    return v;
  }

  slc_manager types;
  input_mgr input;
  std::string reports;
};
} // namespace

// The script plays the scene a quarter second in: the crate rises 1.5 above the floor and
// comes down, the scripted camera rises and closes in, and the crate's end is heard.
TEST_F(sample_scene, the_level_script_plays_the_crate_scene_and_hears_its_end)
{
  entity* crate = world->get_entity(stringx("CRATE"));
  entity* cam = world->get_jorby_camera_entity();
  ASSERT_TRUE(crate && cam && script::gso) << reports;
  float highest = 0.0f;
  float camera_highest = 0.0f;
  int frames_driven = 0;
  int since_hand_back = -1;
  float fell = 0.0f;
  std::string out;
  for (int frame = 0; frame < 180; ++frame)
  {
    out += reports_of([&] { world->frame_advance(1.0f / 60.0f); });
    if (crate->get_anim_tree(scene_anim::anim_slot))
    {
      ++frames_driven;
      EXPECT_TRUE(crate->physical_ifc()->is_suspended()) << "frame " << frame;
      EXPECT_TRUE(world->is_jorby_cam_on()) << "frame " << frame;
      highest = std::max(highest, crate->get_abs_position().y);
      camera_highest = std::max(camera_highest, cam->get_abs_position().y);
      since_hand_back = 0;
    }
    else if (since_hand_back >= 0 && ++since_hand_back == 4)
      fell = 0.25f - crate->get_abs_position().y;
  }
  EXPECT_NE(out.find("scene animation levels\\sample\\crate_scene started (play 1, 2 entities)\n"), std::string::npos)
    << out;
  EXPECT_NE(out.find("scene animation play 1 handed back\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_NEAR(frames_driven, 90, 2) << "a second and a half at 60 frames a second";
  EXPECT_NEAR(highest, 1.5f, 0.05f);
  EXPECT_GT(camera_highest, 3.3f) << "the scripted camera rises to just below the ceiling";
  EXPECT_EQ(static_word(80), 1u) << "the play id";
  EXPECT_NEAR(static_num(84), 90.0f, 2.0f) << "frames the thread waited while it played";
  EXPECT_FLOAT_EQ(static_num(88), 1.0f) << "SCENE_ANIM_FINISHED heard once";
  EXPECT_FALSE(world->is_scene_anim_playing());
  EXPECT_FALSE(world->is_jorby_cam_on());
  EXPECT_FALSE(crate->physical_ifc()->is_suspended()) << "handed back to physics";
  EXPECT_GT(fell, 0.01f) << "it drops from where the scene left it";
  EXPECT_FALSE(ai_interface::is_all_disabled());
}

// The scene's material group names a set file; the set is found by the name it holds, its
// textures in the level's texture folder.
TEST_F(sample_scene, the_scene_loads_its_material_set_found_by_name)
{
  ASSERT_EQ(world->get_material_sets().size(), 1u) << reports;
  const material_set* walls = world->get_material_set(stringx("SAMPLE_WALLS"));
  ASSERT_NE(walls, nullptr) << reports;
  ASSERT_EQ(walls->materials.size(), 2u);
  EXPECT_EQ(walls->materials[0]->get_layer_file(0), "levels\\sample\\gct\\room.gct");
  EXPECT_EQ(walls->materials[1]->get_layer_file(0), "levels\\sample\\gct\\crate.gct");
  EXPECT_EQ(world->get_material_set(stringx("walls")), nullptr) << "by the set's name, not its file's";
}

// The hero sets off the trigger the script makes, whose thread signals the door: it slides
// and swings open over time, while the lever's state and presser are read each second.
TEST_F(sample_scene, the_door_opens_once_the_hero_sets_off_the_scripts_trigger)
{
  entity* door = world->get_entity(stringx("DOOR"));
  entity* lever = world->get_entity(stringx("LEVER"));
  ASSERT_TRUE(door && lever && script::gso) << reports;
  const vector3d closed_facing = door->get_abs_po().get_z_facing();
  std::string out;
  for (int frame = 0; frame < 150; ++frame)
    out += reports_of([&] { world->frame_advance(1.0f / 60.0f); });
  EXPECT_NE(script_handles::find_as<trigger>(static_word(340)), nullptr) << "the trigger the script made";
  EXPECT_FLOAT_EQ(static_num(344), 3.0f) << "open\n" << out;
  EXPECT_NEAR(dot(door->get_abs_po().get_z_facing(), closed_facing), 0.0f, 1e-4f) << "a quarter turn";
  EXPECT_FLOAT_EQ(static_num(356), static_cast<float>(dynamic_cast<switch_obj*>(lever)->get_state()));
  EXPECT_EQ(static_word(360), 0u) << "nobody pressed the lever";
}

// Beside the cut scene (which needs the game's scripted camera): the script's light fades to
// red, the spinner's animation is waited for to its end, a token comes from its pool, goes
// back and the same one comes again, and the hero set down at the marker wakes its watch.
TEST_F(sample_scene, the_scripts_light_fades_its_token_comes_from_its_pool_and_the_marker_is_neared)
{
  ASSERT_TRUE(script::gso) << reports;
  EXPECT_EQ(reports.find("ERROR"), std::string::npos) << reports;
  for (int frame = 0; frame < 300; ++frame)
    world->frame_advance(1.0f / 60.0f);
  auto* light = dynamic_cast<light_source*>(script_handles::find_as<entity>(static_word(632)));
  ASSERT_NE(light, nullptr);
  EXPECT_FLOAT_EQ(static_num(636), 1.0f) << "the fade ended";
  EXPECT_FLOAT_EQ(light->get_color().r, 1.0f);
  EXPECT_FLOAT_EQ(light->get_color().g, 0.3f);
  EXPECT_FLOAT_EQ(light->get_color().b, 0.1f);
  EXPECT_FLOAT_EQ(light->get_additive_color().r, 0.1f);
  EXPECT_GE(static_num(640), 0.0f) << "the wait ended with the tree's run past its end";
  EXPECT_EQ(world->get_entity(stringx("SPINNER"))->get_anim_tree(0), nullptr) << "the tree went at its end";
  entity* token = script_handles::find_as<entity>(static_word(644));
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(static_word(648), static_word(644));
  EXPECT_FLOAT_EQ(static_num(652), 1.0f);
  const entity_pool& tokens = *maker.get_pools().find(stringx("TOKEN"));
  EXPECT_EQ(tokens.get_entities().size(), 1u) << "precached at the start, never copied again";
  EXPECT_EQ(tokens.get_free_count(), 1u) << "back in its pool";
  // The pad walks the hero in the game; here he is set down at the marker.
  EXPECT_FLOAT_EQ(static_num(672), 0.0f) << "the hero stands at his start";
  entity* hero = world->get_entity(stringx("HERO"));
  ASSERT_NE(hero, nullptr);
  entity_set_abs_position(hero, world->get_entity(stringx("WAY_MARK"))->get_abs_position());
  for (int frame = 0; frame < 5; ++frame)
    world->frame_advance(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(static_num(672), 1.0f) << "the marker neared";
}

// The hero's web-shot animations are on the disc in all three forms and play.
TEST_F(sample_scene, the_heros_web_shot_animations_load_in_their_three_forms)
{
  entity* hero = world->get_entity(stringx("HERO"));
  ASSERT_TRUE(hero && hero->ai_ifc()) << reports;
  for (const char* form : {"", "CROUCH_", "HANG_"})
    for (const char* step : {"WEB_TIE_FIRE", "WEB_TIE_LOOP", "WEB_TIE_RETURN"})
    {
      const std::string name = std::string(form) + step;
      std::string out = reports_of([&] {
        EXPECT_TRUE(hero->ai_ifc()->play_animation(name.c_str(), 7, 0xa01, nullptr, true)) << name;
      });
      EXPECT_NE(hero->get_anim_tree(7), nullptr) << name;
      EXPECT_EQ(out, "") << name;
    }
  hero->kill_anim(7);
}
