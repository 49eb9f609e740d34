// The HUD's tests: a running level whose disc holds the HUD's pictures (plain coloured
// rectangles of known sizes) and the compass model, a hero with hit points, and helpers to
// draw a widget tree and read the frame back.
#pragma once

#include "library_fixture.h"

#include "ai/ai_interface.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "platform/gfx/vrx_list.h"
#include "support/gfx_fixture.h"
#include "tools/conglomerate_writer.h"
#include "tools/mesh_writer.h"
#include "tools/texture_writer.h"
#include "ui/interface_widget.h"
#include "ui/ui_hooks.h"
#include "ui/widget.h"
#include "entity/world_hooks.h"

#include <string>

namespace hud_test
{
namespace gx = console::gx;
inline constexpr gx::color background{20, 20, 30, 255};

// Whether the game counts as paused, set by the tests.
inline bool paused = false;
inline bool game_paused() { return paused; }

// The camera the compass reads, set by the tests.
inline entity* view_camera = nullptr;
inline entity* current_camera(int) { return view_camera; }
} // namespace hud_test

class hud_fixture : public library_fixture
{
protected:
  hud_fixture()
  {
    const auto put = [this](const std::string& name, const texture_image& image) {
      disc.write("interface\\gct\\" + name + ".gct", write_texture(image, {}));
    };
    put("E_healthbar_2_rows", solid_image(160, 64, {60, 60, 60, 255}));
    put("E_healthbar_1_row", solid_image(160, 48, {60, 60, 90, 255}));
    put("altimiter", solid_image(24, 80, {90, 90, 90, 255}));
    put("altimiter_b", solid_image(24, 80, {70, 70, 70, 255}));
    for (int k = 1; k <= 3; ++k) {
      put("alt_sp_00" + std::to_string(k), solid_image(12, 10, {0, 200, 0, 255}));
      put("alt_dest_00" + std::to_string(k), solid_image(12, 10, {200, 200, 0, 255}));
    }
    for (int d = 0; d < 10; ++d)
      put("bombnumber" + std::to_string(d), solid_image(8, 8, {static_cast<unsigned char>(20 * d), 100, 200, 255}));
    put("face", solid_image(16, 16, {250, 0, 250, 255}));
    disc.write("gct\\alpha.gct", write_texture(solid_image(4, 4, {255, 255, 255, 255}), {}));
    write_compass();
    saved_hooks = g_ui_hooks;
    saved_camera_hook = g_world_hooks.current_view_camera;
    g_world_hooks.current_view_camera = hud_test::current_camera;
    hud_test::view_camera = nullptr;
    hud_test::paused = false;
    g_ui_hooks.game_paused = hud_test::game_paused;
    hero = add_entity("HERO", {0.0f, 0.0f, 0.0f}, true);
    hero->create_damage_ifc();
    set_health(1000);
    the_game->hud_init();
  }
  ~hud_fixture() override
  {
    the_game->hud_clear();
    g_ui_hooks = saved_hooks;
    g_world_hooks.current_view_camera = saved_camera_hook;
    hud_test::view_camera = nullptr;
  }

  void set_health(int points, int full = 1000) const
  {
    hero->damage_ifc()->set_max_hit_points(full);
    hero->damage_ifc()->set_hit_points(points);
  }
  interface_widget& hud() const { return *the_game->get_interface_widget(); }

  // The compass model: four box members, each placed off centre in the file.
  void write_compass() const
  {
    std::vector<node_source> members;
    for (const char* name : {"COMPASS_OUTER_RING", "COMPASS_VESSIK_ARROW", "COMPASS_VESSIK_ARROW_BLUE",
                             "COMPASS_RED_BUBBLE"}) {
      node_source n;
      n.name = name;
      n.has_po = true;
      n.po[3] = {0.0f, 0.5f, 0.25f};
      n.body = "meshfile part";
      members.push_back(n);
    }
    disc.write("interface\\entities\\compass_shell.ent",
               write_conglomerate_file("compass_shell", "conglom", "", members));
    disc.write("interface\\entities\\part.gcmesh", write_mesh_file({box_mesh_source("part", 0.5f)}));
  }

  // One frame of the root in the interface scene over the background, drawn twice (a scene
  // clears with the colour the last one left).
  static void draw(widget& root)
  {
    for (int i = 0; i < 2; ++i) {
      vrxListInit();
      vrxSetClearFlags(0);
      vrxSetClearColor(hud_test::background.r / 255.0f, hud_test::background.g / 255.0f,
                       hud_test::background.b / 255.0f, 1.0f);
      widget::begin_interface_scene(3);
      root.render();
      widget::end_interface_scene();
      vrxListSend(false);
      vrxWaitForSender();
    }
  }
  static hud_test::gx::color at(int x, int y)
  {
    hud_test::gx::color c = gfx_fixture::pixel(x, y);
    c.a = 255;
    return c;
  }

  graphics_started graphics;
  entity* hero = nullptr;
  ui_hooks saved_hooks;
  entity* (*saved_camera_hook)(int) = nullptr;
};
