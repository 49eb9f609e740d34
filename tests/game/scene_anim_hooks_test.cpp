#include "camera/jorby_camera.h"
#include "entity/entity_id.h"
#include "game/game.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"

#include <gtest/gtest.h>

// A game answers the world's scene-animation calls with its own switch and marks, and
// leaves none set behind it once it is gone.
TEST(scene_anim_hooks, a_game_answers_the_worlds_scene_calls_until_it_goes)
{
  {
    game the_game;
    world_dynamics_system* world = g_world_ptr;
    ASSERT_NE(world, nullptr);
    ASSERT_TRUE(g_world_hooks.enable_jorby_cam && g_world_hooks.scene_anim_started && g_world_hooks.skip_frames);

    the_game.level_has_intro_scene_anim();
    g_world_hooks.scene_anim_started();
    EXPECT_FALSE(the_game.is_intro_pending()) << "a scene started: the intro has begun";
    the_game.begin_level_complete_screens();
    the_game.level_has_intro_scene_anim();
    g_world_hooks.scene_anim_started();
    EXPECT_TRUE(the_game.is_intro_pending()) << "the level-complete screens keep the mark";

    // A scene's camera is switched on and back at -1000 by the game, which syncs it to the
    // view camera and keeps it out of the world's collisions; another priority is refused.
    jorby_camera& cam = *world->get_jorby_camera();
    station_camera view(nullptr, entity_id("VIEW"), CAMERA);
    view.set_rel_po(po({0, 0, 1}, {0, 1, 0}, {2, 3, 4}));
    the_game.set_current_camera(&view, false);
    cam.set_started(true);
    g_world_hooks.enable_jorby_cam(true, true, -1000.0f, 0.5f);
    EXPECT_TRUE(world->is_jorby_cam_on());
    EXPECT_FALSE(cam.is_started()) << "synced to the view camera";
    EXPECT_EQ(cam.get_abs_position().z, 4.0f) << "and took its place";
    EXPECT_FALSE(cam.collides_with_world());
    EXPECT_FLOAT_EQ(cam.get_return_blend_time(), 0.5f);
    cam.set_started(true);
    g_world_hooks.enable_jorby_cam(false, true, -500.0f, 0.0f);
    EXPECT_TRUE(world->is_jorby_cam_on()) << "switched off only at the priority it was switched on with";
    EXPECT_TRUE(cam.is_started()) << "a refused switch takes no view";
    g_world_hooks.enable_jorby_cam(false, true, -1000.0f, 0.0f);
    EXPECT_FALSE(world->is_jorby_cam_on());
    EXPECT_FALSE(cam.is_started());
    the_game.set_current_camera(nullptr, false);

    g_world_hooks.skip_frames(10);  // no application: nothing to count, and no crash
  }
  EXPECT_FALSE(g_world_hooks.enable_jorby_cam);
  EXPECT_FALSE(g_world_hooks.scene_anim_started);
  EXPECT_FALSE(g_world_hooks.skip_frames);
  g_world_ptr = nullptr;
}
