// The game's camera work on a world with the standard cameras: the scripted camera by
// priority, the return to the hero cameras with their blend, and the free camera set.
#include "camera/camera.h"
#include "camera/tarnok_camera.h"
#include "visual/geometry_manager.h"
#include "camera/jorby_camera.h"
#include "core/developer_options.h"
#include "entity/entity_id.h"
#include "game/game.h"
#include "platform/input/input_mgr.h"
#include "platform/input/joypad_device.h"
#include "world/motion_object.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
// The controls held this frame and the stick movements, as the input script gives them.
std::map<int, float> scripted_states;
std::map<int, float> scripted_deltas;

float scripted(const std::map<int, float>& table, int control)
{
  const auto found = table.find(control);
  return found == table.end() ? 0.0f : found->second;
}
float scripted_state(int control) { return scripted(scripted_states, control); }
float scripted_delta(int control) { return scripted(scripted_deltas, control); }

class camera_switch_test : public testing::Test
{
protected:
  camera_switch_test()
  {
    world = g_world_ptr;
    hero = new entity(entity_id("HERO"), 0);
    hero->set_rel_po(po({0, 0, 1}, {0, 1, 0}, {0, 0, 0}));
    world->add_to_entities(hero);
    world->set_hero(0, hero);
    world->setup_camera();
    chase = static_cast<tarnok_camera*>(world->get_player_camera(0));
    jorby = static_cast<camera*>(world->get_jorby_camera_entity());
    the_game.set_current_camera(chase, true);
  }
  ~camera_switch_test() override { g_world_ptr = nullptr; }

  entity_manager registry;
  pad_input_mgr pads;
  input_mgr input;
  game the_game;
  world_dynamics_system* world = nullptr;
  entity* hero = nullptr;
  tarnok_camera* chase = nullptr;
  camera* jorby = nullptr;
};
} // namespace

TEST_F(camera_switch_test, the_scripted_camera_switches_only_at_the_priorities_allowed)
{
  ASSERT_TRUE(chase && jorby);
  struct request
  {
    bool on;
    float priority;
    bool on_after;
    float priority_after;
  };
  const request requests[] = {
      {false, -1000.0f, false, jorby_camera::off_priority}, // off, and not at its priority
      {true, -1000.0f, true, -1000.0f},
      {true, -1200.0f, true, -1000.0f}, // below the one it holds
      {true, -500.0f, true, -500.0f},   // a higher one takes it over
      {false, -1000.0f, true, -500.0f}, // off only at the priority it holds
      {false, -500.0f, false, jorby_camera::off_priority},
  };
  for (const request& r : requests)
  {
    the_game.enable_jorby_cam(r.on, false, r.priority, 0.25f);
    EXPECT_EQ(world->is_jorby_cam_on(), r.on_after) << r.on << " at " << r.priority;
    EXPECT_EQ(world->get_jorby_camera()->get_priority(), r.priority_after) << r.on << " at " << r.priority;
    EXPECT_FLOAT_EQ(world->get_jorby_camera()->get_return_blend_time(), 0.25f) << "always kept";
  }
}

TEST_F(camera_switch_test, the_frame_draws_through_the_scripted_camera_and_returns_to_the_hero_with_its_blend)
{
  ASSERT_TRUE(chase && jorby);
  the_game.advance_cameras(0.02f);
  EXPECT_EQ(the_game.get_current_view_camera(0), chase);
  EXPECT_EQ(the_game.get_listening_mic(), chase->get_listener()) << "the camera drawn through hears";
  for (int i = 0; i < 30; ++i)
    the_game.advance_cameras(0.1f);
  // At rest behind the hero: its desired place, lowered by the focus offset. Its turn settles
  // within a few thousandths of a radian.
  const vector3d rest = chase->get_abs_position();
  EXPECT_LT((rest - (chase->desired_position + chase->rotated_offset)).length(), 0.02f);

  the_game.enable_jorby_cam(true, true, -1000.0f, 0.5f);
  jorby->set_rel_po(po({0, 0, 1}, {0, 1, 0}, {0, 10, -20}));
  the_game.advance_cameras(0.02f);
  EXPECT_EQ(the_game.get_current_camera(), jorby);
  EXPECT_EQ(the_game.get_hero_camera(), jorby);

  // While a scene's track still drives it, the game stays with it after the switch-off.
  the_game.enable_jorby_cam(false, true, -1000.0f, 0.5f);
  jorby->set_flag(EFLAG_EXTERNALLY_CONTROLLED, true);
  the_game.advance_cameras(0.02f);
  EXPECT_EQ(the_game.get_current_camera(), jorby);
  jorby->set_flag(EFLAG_EXTERNALLY_CONTROLLED, false);

  // Back to the chase camera, from where the scripted one was: it closes in on its place a
  // frame at a time and comes to rest there again.
  const vector3d from{0, 10, -20};
  the_game.advance_cameras(0.1f);
  EXPECT_EQ(the_game.get_current_camera(), chase);
  EXPECT_EQ(the_game.get_hero_camera(), chase);
  EXPECT_EQ(chase->blend_time_left, 0.4f) << "the return blend runs";
  const float first = (chase->get_abs_position() - rest).length();
  EXPECT_LT(first, 0.5f * (from - rest).length()) << "well on its way home";
  for (int i = 0; i < 30; ++i)
    the_game.advance_cameras(0.1f);
  EXPECT_EQ(chase->blend_time_left, 0.0f);
  EXPECT_LT((chase->get_abs_position() - rest).length(), 0.02f) << "back at rest behind the hero";
}

TEST_F(camera_switch_test, a_scene_hands_the_player_cameras_back_around_the_hero)
{
  ASSERT_TRUE(g_world_hooks.camera_handed_back);
  chase->set_rel_po(po({0, 0, 1}, {0, 1, 0}, {40, 40, 40}));
  jorby->set_rel_po(po({0, 0, 1}, {0, 1, 0}, {0, 10, -20}));
  g_world_hooks.camera_handed_back(*jorby);
  const vector3d normal = chase->desired_position;
  EXPECT_NEAR(chase->get_abs_position().z, normal.z, 1e-4f);
  EXPECT_NEAR(chase->get_abs_position().y, normal.y, 1e-4f);
  ASSERT_TRUE(g_world_hooks.current_view_camera);
  EXPECT_EQ(g_world_hooks.current_view_camera(0), chase);
}

TEST_F(camera_switch_test, the_free_camera_set_moves_its_camera_in_order)
{
  const world_dynamics_system::free_camera_set& set = world->get_user_camera_set();
  ASSERT_TRUE(set.cam && set.move && set.turn && set.control);
  const vector3d start = set.cam->get_abs_position();
  // The controller writes its requests first: with no control held, a lift asked for
  // earlier is gone before the dolly-and-strafe control moves the camera.
  set.move->set_lift(2.0f);
  world->usercam_frame_advance(0.5f);
  EXPECT_EQ(set.cam->get_abs_position().y, start.y);
  EXPECT_EQ(set.cam->get_last_position().x, start.x) << "the camera itself advanced";
  the_game.set_current_camera(set.cam, true);
  EXPECT_EQ(the_game.get_current_view_camera(0), set.cam);
}

TEST_F(camera_switch_test, the_free_cameras_fly_and_turn_under_scripted_input_in_both_layouts)
{
  os_developer_options options;
  os_developer_options::instance = &options;
  geometry_manager views;
  input.set_control_state_monkey_callback(scripted_state);
  input.set_control_delta_monkey_callback(scripted_delta);
  struct layout
  {
    int camera_state;
    std::map<int, float> held;
    std::map<int, float> moved;
    float distance; // after half a second
    float theta;
  };
  const layout layouts[] = {
      // Forward at 10 a second; the stick's yaw of -0.3 turns by 0.0033 x 0.3 x 10.
      {0, {{78, 1.0f}}, {{85, -0.3f}}, 5.0f, 0.01f},
      // Forward at 5 a second; the turn key turns by 0.0033 x (100 x 0.5) x 5.
      {2, {{101, 1.0f}, {109, 1.0f}}, {}, 2.5f, 0.8333333f},
  };
  for (const layout& l : layouts)
  {
    options.set_int(os_developer_options::CAMERA_STATE, l.camera_state);
    scripted_states = l.held;
    scripted_deltas = l.moved;
    for (const world_dynamics_system::free_camera_set* set :
         {&world->get_user_camera_set(), &world->get_scene_analyzer_camera_set()})
    {
      ASSERT_TRUE(set->cam && set->turn);
      const vector3d start = set->cam->get_abs_position();
      const float theta = set->turn->get_theta();
      const bool analyzer = set == &world->get_scene_analyzer_camera_set();
      if (analyzer)
      {
        world->scene_analyzer_frame_advance(0.5f);
        EXPECT_EQ(set->cam->get_abs_position().z, start.z) << "the analyser is off";
        views.set_scene_analyzer_on(true);
        world->scene_analyzer_frame_advance(0.5f);
        views.set_scene_analyzer_on(false);
      }
      else
        world->usercam_frame_advance(0.5f);
      EXPECT_NEAR(std::sqrt((set->cam->get_abs_position() - start).length2()), l.distance, 1e-4f)
          << l.camera_state << (analyzer ? " analyser" : " user");
      EXPECT_NEAR(set->turn->get_theta() - theta, l.theta, 1e-5f) << l.camera_state;
    }
  }
  scripted_states.clear();
  scripted_deltas.clear();
  os_developer_options::instance = nullptr;
}
