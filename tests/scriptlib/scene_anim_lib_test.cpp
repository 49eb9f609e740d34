/*
 * Plays a one-second scene animation in a small level built on a test disc, and checks what the
 * scene takes over and gives back: entity positions, the camera, physics, AI and time dilation.
 * The level's script starts the scene in the first frame and leaves play ids and results in its
 * static block, which the tests read back. Time passes only through frames(), so what a thread
 * started with run() does is checked after a later frames() call.
 */
#include "ai/ai_interface.h"
#include "entity/anim/entity_anim.h"
#include "entity/anim/scene_anim.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "game/script_functions.h"
#include "platform/input/input_mgr.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "scriptlib/scene_anim_lib.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/scene_anim_writer.h"
#include "tools/script_assembler.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
const char search_paths[] = "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n[.SX]\n\\\n[.SXB]\n\\\n"
                            "[.SNMB]\n\\\n";

// The crate slides 2 along x in a second while the camera rises; GHOST is in no level.
const char scene_text[] = R"(entity CRATE
duration 1
node -
  position 0 0 0 0
  position 1 2 0 0
end
endentity
entity Camera
duration 1
node -
  position 0 0 1 0
  position 1 0 3 0
end
pad 3
endentity
entity GHOST
duration 1
node -
  position 0 0 0 0
end
endentity
)";

// Statics: 0 the play id, 4 is_scene_anim_playing() heard at ENDING, 8 the null scene
// animation stored at FINISHED, 12 the id of a play of a name never loaded.
const char scene_script[] = R"sx(object _scene global
static 16
function _scene()
psh str "crate_cam"
bsl _global_slc "load_scene_anim(str)"
psh str "crate_cam"
bsl _global_slc "play_scene_anim(str)"
pop static _scene 0
psh obj entity CRATE
psh objsig entity::SCENE_ANIM_ENDING
sevt _scene on_ending
psh obj entity CRATE
psh objsig entity::SCENE_ANIM_FINISHED
sevt _scene on_finished
ret
end
function on_ending()
bsl _global_slc "is_scene_anim_playing()"
pop static _scene 4
ret
end
function on_finished()
bsl _global_slc "get_null_scene_anim()"
pop static _scene 8
ret
end
function loop_it()
psh str "crate_cam"
bsl _global_slc "loop_scene_anim(str)"
pop static _scene 0
ret
end
function reverse_it()
psh str "crate_cam"
bsl _global_slc "play_scene_anim_reverse(str)"
pop static _scene 0
ret
end
function kill_it()
psh static _scene 0
bsl scene_anim "kill_anim()"
ret
end
function kill_it_reverse()
psh static _scene 0
bsl scene_anim "kill_scene_anim_reverse()"
ret
end
function slow_it()
psh static _scene 0
psh imm 0.5
bsl scene_anim "set_timescale_factor(num)"
ret
end
function play_unknown()
psh str "nothing"
bsl _global_slc "play_scene_anim(str)"
pop static _scene 12
ret
end
)sx";

// A failed load leaves crate or script::gso null, so each test first asserts both and prints the
// load reports.
class scene_anims : public level_fixture
{
protected:
  scene_anims() : level_fixture(search_paths)
  {
    // The globals point at members of this fixture, already built when the body runs, and are set
    // before load_scene brings in the level's script.
    slc_manager::instance = &types;
    register_script_libs();
    types.link_hierarchy();
    input_mgr::instance = &input;
    ai_interface::reset_disable_all();
    entity::register_signals();
    const script_assembly a = assemble_script(scene_script);
    EXPECT_EQ(a.error, "");
    disc.write("levels\\scene.sx", a.sx);
    disc.write("levels\\scene.sxb", a.code);
    disc.write("levels\\room.terx", box_room_terrain().items().as_text());
    disc.write("levels\\prop.ent", "ENTITY\n");
    const std::vector<unsigned char> snmb = write_scene_anim(*parse_scene_anim_desc(scene_text));
    disc.write("CRATE_CAM.snmb", std::string(snmb.begin(), snmb.end()));
    disc.write("levels\\room.scn", "room\nroom.terx\nscript_file: scene.sx\n"
                                   "entities:\nentity CRATE levels\\prop pos 1 0 1 chunkend\nchunkend\n");
    disc.write("levels\\room.sin", "chunkend\n");
    reports = reports_of([&] { world->load_scene(stringx("levels\\room"), stringx("nobody")); });
    crate = world->get_entity(stringx("CRATE"));
    if (crate)
      crate->create_physical_ifc();
  }
  ~scene_anims() override
  {
    // The world goes first: it is not a member of this class, so it would otherwise outlive types
    // and input, which are destroyed right after this body.
    world.reset();
    input_mgr::instance = nullptr;
    slc_manager::instance = nullptr;
    script::gso = nullptr;
    script::gsoi = nullptr;
  }

  // For ids, which the script stores as raw words. Script numbers, such as the result of
  // is_scene_anim_playing(), are floats and need static_num().
  std::uint32_t static_word(int offset)
  {
    std::uint32_t v = 0;
    std::memcpy(&v, script::gso->get_static_block().at(offset, 4), 4);
    return v;
  }
  float static_num(int offset)
  {
    float v = 0;
    std::memcpy(&v, script::gso->get_static_block().at(offset, 4), 4);
    return v;
  }
  // A failed ASSERT in here returns from run() only, so the calling test carries on to its next
  // line.
  void run(const char* function)
  {
    const int index = script::gso->find_func(stringx((std::string(function) + "()").c_str()));
    ASSERT_GE(index, 0) << function;
    ASSERT_NE(script::gso->add_thread(script::gsoi, index), nullptr) << function;
  }
  void frames(int n)
  {
    for (int i = 0; i < n; ++i)
      world->frame_advance(1.0f / 30.0f);
  }

  slc_manager types;
  input_mgr input;
  entity* crate = nullptr;
  std::string reports;
};
} // namespace

TEST_F(scene_anims, a_scene_drives_its_entities_and_the_camera_then_hands_them_back)
{
  ASSERT_TRUE(crate && script::gso) << reports;
  // Set before the first frame, because the scene starts there: the start saves 0.5 and sets the
  // dilation to 1, and the end restores 0.5.
  world->set_global_time_dilation(0.5f);
  std::string out = reports_of([&] { frames(1); });
  EXPECT_EQ(out, "scene animation crate_cam started (play 1, 2 entities)\n") << "unknown names are skipped quietly";
  ASSERT_NE(world->get_scene_anim(stringx("crate_cam")), nullptr);
  // All three trees of the file are kept, GHOST's included, though the report counts only the two
  // entities found.
  EXPECT_EQ(world->get_scene_anim(stringx("crate_cam"))->get_trees().size(), 3u);
  EXPECT_EQ(static_word(0), 1u) << "play ids count from 1";

  entity* cam = world->get_jorby_camera_entity();
  ASSERT_NE(crate->get_anim_tree(13), nullptr);
  ASSERT_NE(cam->get_anim_tree(13), nullptr);
  EXPECT_TRUE(cam->get_flag(EFLAG_EXTERNALLY_CONTROLLED));
  EXPECT_TRUE(world->is_jorby_cam_on());
  EXPECT_TRUE(crate->physical_ifc()->is_suspended());
  EXPECT_TRUE(crate->get_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN));
  EXPECT_TRUE(world->is_scene_anim_playing());
  EXPECT_TRUE(ai_interface::is_all_disabled());
  EXPECT_FLOAT_EQ(world->get_global_time_dilation(), 1.0f);

  EXPECT_EQ(world->get_scene_anims_playing().size(), 2u);
  // Forty steps of 1/30 are 1.33 seconds, enough for the one-second scene to end and both signals
  // to reach the script.
  out = reports_of([&] { frames(40); });
  EXPECT_NE(out.find("scene animation play 1 handed back"), std::string::npos) << out;
  EXPECT_EQ(crate->get_anim_tree(13), nullptr);
  EXPECT_NEAR(crate->get_abs_position().x, 2.0f, 0.05f) << "left where the track ends";
  EXPECT_FALSE(crate->physical_ifc()->is_suspended());
  EXPECT_FALSE(crate->get_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN));
  EXPECT_FALSE(cam->get_flag(EFLAG_EXTERNALLY_CONTROLLED));
  EXPECT_FALSE(world->is_jorby_cam_on());
  EXPECT_FALSE(world->is_scene_anim_playing());
  EXPECT_FALSE(ai_interface::is_all_disabled());
  EXPECT_FLOAT_EQ(world->get_global_time_dilation(), 0.5f) << "the dilation saved at the start";
  EXPECT_FLOAT_EQ(static_num(4), 1.0f) << "ENDING heard while the scene still played";
  EXPECT_EQ(static_word(8), slc_scene_anim_t::null_id) << "then FINISHED";
  frames(1);
  EXPECT_TRUE(world->get_scene_anims_playing().empty()) << "one more update empties the list";
}

TEST_F(scene_anims, kills_end_a_looping_scene_within_the_call_and_ids_keep_counting)
{
  ASSERT_TRUE(crate && script::gso) << reports;
  // Lets the play started by the script's constructor run out, so the cases below begin with
  // nothing playing.
  frames(41);
  struct kill_case
  {
    unsigned short flags;
    const char* kill;
    float end_x;
  };
  // The two plays differ in where their kill leaves the crate: x 2 is the end of its track, x 0
  // the start.
  for (const kill_case& c : {kill_case{0x2204, "kill_it", 2.0f}, kill_case{0x2206, "kill_it_reverse", 0.0f}})
  {
    if (c.flags == 0x2204)
      run("loop_it");
    else
      world->play_scene_anim(stringx("crate_cam"), c.flags);
    // Fifty frames are 1.67 seconds, longer than one pass, so a play that did not loop would
    // already have been handed back.
    frames(50);
    ASSERT_NE(crate->get_anim_tree(13), nullptr) << c.kill << ": still looping";
    const std::uint32_t id = world->get_scene_anim_play_counter();
    // The kill functions take the id from static 0. Calling play_scene_anim() on the world does
    // not store it there, so the test does.
    std::memcpy(script::gso->get_static_block().at(0, 4), &id, 4);
    run(c.kill);
    frames(1);
    EXPECT_EQ(crate->get_anim_tree(13), nullptr) << c.kill << ": handed back within the call";
    EXPECT_NEAR(crate->get_abs_position().x, c.end_x, 0.05f) << c.kill;
    EXPECT_FALSE(world->is_scene_anim_playing()) << c.kill;
    EXPECT_FALSE(ai_interface::is_all_disabled()) << c.kill;
  }
  // One play from the constructor and one for each case make 3.
  EXPECT_EQ(world->get_scene_anim_play_counter(), 3u);
}

TEST_F(scene_anims, overlapping_plays_disable_ai_once)
{
  ASSERT_TRUE(crate && script::gso) << reports;
  frames(1);
  // A second play starts on the same entities while play 1 still holds them and AI is already
  // disabled. A disable counted once for each play would leave AI off after the single kill below.
  world->play_scene_anim(stringx("crate_cam"), 0x2204);
  EXPECT_EQ(world->get_scene_anim_play_counter(), 2u);
  world->kill_scene_anim(2, false);
  EXPECT_FALSE(ai_interface::is_all_disabled());
}

TEST_F(scene_anims, the_timescale_factor_slows_a_play_and_an_unknown_name_starts_nothing)
{
  ASSERT_TRUE(crate && script::gso) << reports;
  frames(1);
  run("slow_it");
  frames(16);
  const float slowed = crate->get_abs_position().x;
  // One full step and sixteen half steps make 9 steps of 1/30, so x is 2 * 9 / 30 = 0.6. At full
  // speed it would be about 1.13, far outside the tolerance.
  EXPECT_NEAR(slowed, 2.0f * (1.0f + 16.0f / 2.0f) / 30.0f, 0.05f) << "half speed after the first frame";

  // The remaining 0.7 of the track takes 42 frames at half speed, so the play is over before the
  // unknown name is tried and cannot be what keeps AI disabled.
  frames(60);
  std::string out = reports_of([&] {
    run("play_unknown");
    frames(1);
  });
  EXPECT_NE(out.find("world_dynamics_system::play_scene_anim() : Invalid filename"), std::string::npos) << out;
  // The id is the same as that of the earlier play, so a script cannot tell from it that nothing
  // started.
  EXPECT_EQ(static_word(12), 1u) << "the last play id";
  EXPECT_FALSE(ai_interface::is_all_disabled());
}

TEST_F(scene_anims, a_reloaded_scene_frees_the_old_one_and_a_destroyed_entity_is_forgotten)
{
  ASSERT_TRUE(crate && script::gso) << reports;
  frames(1);
  ASSERT_NE(crate->get_anim_tree(13), nullptr);
  // The reload comes while play 1 is still running on the old trees, so the crate must be off them
  // before the call returns.
  world->load_scene_anim(stringx("crate_cam"));
  EXPECT_EQ(crate->get_anim_tree(13), nullptr) << "nothing is left on the freed trees";
  frames(1);
  EXPECT_FALSE(world->is_scene_anim_playing());
  EXPECT_FALSE(ai_interface::is_all_disabled());

  world->play_scene_anim(stringx("crate_cam"), 0x2204);
  world->destroy_entity(crate);
  crate = nullptr;
  EXPECT_NO_FATAL_FAILURE(frames(5));
  // The play has lost the crate but still holds the camera, so the kill has to work with one of
  // its entities gone.
  world->kill_scene_anim(world->get_scene_anim_play_counter(), false);
  EXPECT_FALSE(ai_interface::is_all_disabled()) << "the camera, handed back last, re-enables AI";
}
