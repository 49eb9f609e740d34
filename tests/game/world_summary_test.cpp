/*
 * Checks the texts, hashes and event lists drawn from a running world, and the hash of a widget
 * tree. A test builds a small world, takes a summary, changes one thing and takes another, so
 * expected values often rest on what the lines before left behind. The two watches keep what they
 * last saw between polls, and their first poll only fills that memory. The game and the managers
 * are reached through global pointers, which a test sets to its own objects and clears before
 * these are destroyed.
 */
#include "game/world_summary.h"

#include "ai/ai_cue.h"
#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "camera/tarnok_camera.h"
#include "core/path_graph.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "game/game.h"
#include "platform/input/input_mgr.h"
#include "platform/input/joypad_device.h"
#include "support/brain_files.h"
#include "support/goal_fixture.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/light_writer.h"
#include "ui/widget.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
class world_summary_test : public level_fixture
{
protected:
  world_summary_test() : level_fixture("[.ENT]\n\\\n") {}

  // Writes the text to the disc under lv and creates the entity from the same path without its
  // extension: "glow" is written as lv\glow.ent and made from lv\glow. Whatever the creation
  // reports fails the test.
  void make(const char* name, const std::string& file)
  {
    disc.write(std::string("lv\\") + name + ".ent", file);
    const std::string heard = reports_of([&] {
      maker.create_entity_or_subclass(stringx((std::string("lv\\") + name).c_str()), entity_id(name),
                                      po_identity_matrix, stringx(), 0, nullptr);
    });
    EXPECT_EQ(heard, "");
  }
};
} // namespace

// The summary gives a flare fade of -1 while no flare exists, and the line then leaves that part
// out; 0 is a real fade and is printed as 0.00. With neither kind in the world the whole line is
// empty.
TEST_F(world_summary_test, the_lights_line_shows_the_neolight_fade_and_the_flare_occlusion_fade)
{
  EXPECT_EQ(lights_line(summarize_world(*world)), "") << "a level without neolights or flares";

  make("glow", neolight_entity_file("glow", neolight_section_source{}));
  world_summary s = summarize_world(*world);
  EXPECT_FLOAT_EQ(s.neolight_fade, 0.0f);
  EXPECT_FLOAT_EQ(s.flare_fade, -1.0f);
  EXPECT_EQ(lights_line(s), "lights: neolight fade 0.00");

  make("lamp", lensflare_entity_file("lamp", lensflare_section_source{}));
  s = summarize_world(*world);
  EXPECT_FLOAT_EQ(s.flare_fade, 0.0f) << "not drawn yet";
  EXPECT_EQ(lights_line(s), "lights: neolight fade 0.00  lens flare occlusion fade 0.00");
}

TEST_F(world_summary_test, the_ai_line_shows_the_brains_the_token_the_cues_the_actions_and_the_goals)
{
  EXPECT_EQ(ai_line(summarize_world(*world)), "") << "a level without brains";
  write_brain_files(disc);
  disc.write("lv\\guard.ent", "NEWENT\nnode guard\nentity\nchunkend\nchunkend\n");
  entity* guard = maker.create_entity_or_subclass(stringx("lv\\guard"), entity_id("GUARD"), po_identity_matrix,
                                                  stringx(), 0, nullptr);
  ASSERT_NE(guard, nullptr);
  ai_interface* ai = guard->create_ai_ifc();
  ai->set_flag(ai_interface::flag_active, true);
  const world_summary before = summarize_world(*world);
  EXPECT_EQ(ai_line(before), "ai: brains 1  token none  cues 0  actions 0  goals GUARD=NONE");
  // One frame of 0.1 s is enough for the brain to take the token and settle on DISABLE, so the
  // line and the hash must both move.
  ai_interface::frame_advance_ai_interfaces(0.1f);
  const world_summary voted = summarize_world(*world);
  EXPECT_EQ(ai_line(voted), "ai: brains 1  token GUARD  cues 0  actions 0  goals GUARD=DISABLE");
  EXPECT_NE(voted.hash, before.hash);
  // Popping what was pushed must bring back the very same hash, so it has to be worked out from
  // the present state and not from how many changes there were.
  ai->push_disable();
  EXPECT_NE(summarize_world(*world).hash, voted.hash) << "the disable count counts";
  ai->pop_disable();
  EXPECT_EQ(summarize_world(*world).hash, voted.hash);
  ai->set_flag(ai_interface::flag_new_cue, true);
  EXPECT_NE(summarize_world(*world).hash, voted.hash) << "the brain's flags count";
  ai->set_flag(ai_interface::flag_new_cue, false);
  ai->get_current_cue().position = {1, 2, 3};
  EXPECT_NE(summarize_world(*world).hash, voted.hash) << "and its cue";

  ai_cue_manager cues;
  ai_cue_manager::instance = &cues;
  // The two cues differ only in their last argument, so a count of 1 shows that the dead one is
  // passed over.
  cues.add_cue({0, 0, 0}, nullptr, 10, 0, 0, -1, stringx(), ai_cue::flag_audible);
  cues.add_cue({0, 0, 0}, nullptr, 10, 0, 0, -1, stringx(), ai_cue::flag_dead);
  goal_driver g(guard);
  g.start(g.take<search_ai_action>());
  EXPECT_EQ(ai_line(summarize_world(*world)), "ai: brains 1  token GUARD  cues 1  actions 1  goals GUARD=DISABLE")
      << "live cues only";
  ai_cue_manager::instance = nullptr;
}

TEST_F(world_summary_test, the_brain_watch_names_threat_changes_once_and_looks_first_at_new_brains)
{
  write_brain_files(disc);
  // Makes a named entity with a brain from a file of its own. The null check is an EXPECT because
  // the ASSERT macros return from the function without a value, which a lambda returning a pointer
  // can't do.
  const auto brain = [&](const char* name) {
    disc.write(std::string("lv\\") + name + ".ent", std::string("NEWENT\nnode ") + name + "\nentity\nchunkend\nchunkend\n");
    entity* e = maker.create_entity_or_subclass(stringx((std::string("lv\\") + name).c_str()), entity_id(name),
                                                po_identity_matrix, stringx(), 0, nullptr);
    EXPECT_NE(e, nullptr) << name;
    return e->create_ai_ifc();
  };
  ai_interface* guard = brain("guard");
  ai_interface* scout = brain("scout");
  brain_event_watch watch;
  EXPECT_TRUE(watch.poll().empty()) << "the first call only looks";
  scout->set_current_threat(guard->get_my_entity());
  EXPECT_EQ(watch.poll(), std::vector<std::string>{"scout threat none -> guard"});
  EXPECT_TRUE(watch.poll().empty()) << "told once";
  // This brain gets its threat before the watch has ever seen it, so the next poll takes scout as
  // its starting point and reports nothing for it; only the later change is told, as scout ->
  // guard.
  ai_interface* late = brain("late");
  late->set_current_threat(scout->get_my_entity());
  guard->set_current_threat(scout->get_my_entity());
  scout->set_current_threat(nullptr);
  EXPECT_EQ(watch.poll(), (std::vector<std::string>{"guard threat none -> scout", "scout threat guard -> none"}))
      << "a brain first seen is only looked at";
  late->set_current_threat(guard->get_my_entity());
  EXPECT_EQ(watch.poll(), std::vector<std::string>{"late threat scout -> guard"});
}

TEST(interface_hash, equal_trees_hash_alike_and_any_change_shows)
{
  // Builds the same small tree anew for each call and lets the caller alter it before hashing.
  // Equal results across calls need a hash of the widgets' values, since nothing promises them the
  // same addresses.
  const auto tree_hash = [](const std::function<void(widget&, widget&)>& change) {
    widget hud("interface", nullptr, 0.0f, 0.0f);
    widget holder("script widg holder", nullptr, 0.0f, 0.0f);
    auto* child = new widget("child", &holder, 0.1f, 0.2f);
    holder.show();
    change(holder, *child);
    return interface_hash(&hud, &holder);
  };
  const std::uint64_t same = tree_hash([](widget&, widget&) {});
  EXPECT_EQ(tree_hash([](widget&, widget&) {}), same);
  EXPECT_NE(tree_hash([](widget&, widget& c) { c.move_to(0.1f, 0.25f); }), same);
  EXPECT_NE(tree_hash([](widget&, widget& c) { c.hide(); }), same);
  EXPECT_NE(tree_hash([](widget&, widget& c) { c.fade_to(0.5f); }), same);
  EXPECT_NE(tree_hash([](widget& h, widget&) { h.set_layer(3); }), same);
  EXPECT_NE(tree_hash([](widget& h, widget&) { new widget("more", &h, 0.0f, 0.0f); }), same);
  EXPECT_EQ(interface_hash(nullptr, nullptr), interface_hash(nullptr, nullptr));
}

// The view and the chase camera's mode, on a game's world with its standard cameras.
TEST(camera_summary, names_the_view_and_the_chase_mode_and_watches_both_change)
{
  entity_manager registry;
  entity_manager::instance = &registry;
  pad_input_mgr pads;
  input_mgr input;
  game the_game;
  g_game_ptr = &the_game;
  world_dynamics_system& world = *g_world_ptr;
  world.setup_camera();
  auto* chase = static_cast<tarnok_camera*>(world.get_player_camera(0));
  auto* jorby = static_cast<camera*>(world.get_jorby_camera_entity());
  EXPECT_EQ(camera_line(summarize_world(world)), "camera: view none  chase mode 0 normal");

  the_game.set_current_camera(chase, true);
  camera_event_watch watch;
  EXPECT_TRUE(watch.poll(world, chase).empty()) << "the first call only looks";
  const world_summary chased = summarize_world(world);
  EXPECT_EQ(camera_line(chased), "camera: view CHASE_CAM  chase mode 0 normal");

  the_game.set_current_camera(jorby, true);
  EXPECT_EQ(watch.poll(world, jorby), std::vector<std::string>{"view CHASE_CAM -> JORBY_CAM"});
  const world_summary scripted = summarize_world(world);
  EXPECT_EQ(camera_line(scripted), "camera: view JORBY_CAM  chase mode 0 normal");
  EXPECT_NE(scripted.hash, chased.hash) << "the view camera counts";
  EXPECT_TRUE(watch.poll(world, jorby).empty());

  // Axis mode is set beneath look-around, so the next poll sees normal -> lookaround, and axis
  // comes to light only when look-around ends.
  chase->change_mode(tarnok_camera::AXIS_MODE, 0.0f);
  chase->lookaround_active = true;
  // The game's current camera is still the jorby one here: the watch takes the view from its
  // second argument, while summarize_world, which gets no camera, needs the set_current_camera
  // call further down. The mode change is listed before the view change.
  EXPECT_EQ(watch.poll(world, chase),
            (std::vector<std::string>{"camera mode normal -> lookaround", "view JORBY_CAM -> CHASE_CAM"}))
      << "the effective mode, which look-around overrides";
  chase->lookaround_active = false;
  EXPECT_EQ(watch.poll(world, chase), std::vector<std::string>{"camera mode lookaround -> axis"});
  the_game.set_current_camera(chase, true);
  const world_summary axis = summarize_world(world);
  EXPECT_EQ(camera_line(axis), "camera: view CHASE_CAM  chase mode 9 axis");
  EXPECT_NE(axis.hash, chased.hash) << "the chase mode counts";

  path_graph track;
  track.make_camera_path();
  chase->set_tracked_mode(0.0f, &track, true);
  EXPECT_EQ(watch.poll(world, chase), std::vector<std::string>{"camera mode axis -> tracked"})
      << "an unnamed path is not named";
  // One step outside either end of the modes, which count from 0 to NUM_RECORDS - 1.
  EXPECT_STREQ(chase_mode_name(-1), "unknown");
  EXPECT_STREQ(chase_mode_name(tarnok_camera::NUM_RECORDS), "unknown");
  g_game_ptr = nullptr;
  g_world_ptr = nullptr;
  entity_manager::instance = nullptr;
}
