#pragma once

#include "ai/ai_fixture.h"
#include "camera/camera.h"
#include "core/pstring.h"
#include "entity/physical_interface.h"
#include "entity/polytube.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_ai_makers.h"
#include "hero/hero_hooks.h"
#include "hero/tarnokx_ai_goal.h"
#include "entity/world_hooks.h"

#include <list>
#include <map>
#include <string>

// The game settings and unlockable rows the hero reads, as a test sets them.
struct hero_settings
{
  static inline std::map<std::string, float> values;
  static inline std::map<int, bool> cheats;
  static bool get(const pstring& name, float& value)
  {
    for (const auto& [key, v] : values)
      if (pstring(key.c_str()) == name)
      {
        value = v;
        return true;
      }
    return false;
  }
  static bool cheat(int row) { return cheats.count(row) && cheats[row]; }
};

// A hero on the floor level: a capsule body with physics, an active brain with the hero goal
// and the hero locomotion, and root-motion animations under the hero's names. The player's
// view camera is a plain camera the test turns.
// A goal's running actions, read through the access a derived class has.
struct action_peek : ai_goal
{
  static const std::list<ai_action*>& of(const ai_goal& g) { return g.*(&action_peek::actions); }
};

class hero_floor : public ai_floor
{
protected:
  hero_floor()
  {
    install_hero_ai_makers();
    hero_settings::values = {{"RUN_SENSITIVITY", 0.8f}};
    hero_settings::cheats.clear();
    g_hero_hooks = {hero_settings::get, hero_settings::cheat};
    view = std::make_unique<camera>(nullptr, entity_id("VIEW"), CAMERA);
    view_for_test = view.get();
    g_world_hooks.current_view_camera = [](int) -> entity* { return view_for_test; };
  }
  ~hero_floor() override
  {
    g_world_hooks.current_view_camera = nullptr;
    g_hero_hooks = {};
    view_for_test = nullptr;
  }

  // The hero at the point facing +z; in the air when the point is above the floor.
  ai_locomotion_tarnok* make_hero(const vector3d& at = {0.0f, 0.0f, 0.0f}, const char* name = "HERO")
  {
    body = character(name, at);
    give_physics(body, true, true);
    body->physical_ifc()->manage_standing(false);
    brain = body->ai_ifc();
    goal = static_cast<tarnokX_ai_goal*>(
        brain->add_goal(std::make_unique<tarnokX_ai_goal>(brain, true, true, true)));
    brain->set_locomotion(std::make_unique<ai_locomotion_tarnok>(brain));
    hero = static_cast<ai_locomotion_tarnok*>(brain->get_locomotion());
    give_hero_animations();
    return hero;
  }

  struct anim_source
  {
    const char* id;
    const char* text;
    // The animation file's name when "HERO_" and the id would be too long for the table.
    const char* file = nullptr;
    // A line of the table's entry after the file, such as "damage 40".
    const char* keyword = nullptr;
  };
  // The ground animations, and the extra ones given.
  void give_hero_animations(const std::vector<anim_source>& extra = {})
  {
    using source = anim_source;
    static const source anims[] = {
        {"WALK", "duration 1\nnode - root_motion\n  position 0 0 0 0\n  position 1 0 0 1.5\nend\n"},
        {"RUN", "duration 0.8\nnode - root_motion\n  position 0 0 0 0\n  position 0.8 0 0 4\nend\n"},
        {"IDLE_TO_RUN", "duration 0.3\nnode - root_motion\n  position 0 0 0 0\n  position 0.3 0 0 0.75\nend\n"},
        {"RUN_TO_IDLE_RIGHT", "duration 0.4\nnode - root_motion\n  position 0 0 0 0\n  position 0.4 0 0 0.8\nend\n"},
        {"RUN_TO_IDLE_LEFT", "duration 0.4\nnode - root_motion\n  position 0 0 0 0\n  position 0.4 0 0 0.8\nend\n"},
        {"RUN_TO_IDLE_MID", "duration 0.4\nnode - root_motion\n  position 0 0 0 0\n  position 0.4 0 0 0.8\nend\n"},
        {"IDLE_180_TURN", "duration 0.5\nnode - root_motion\n  rotation 0 1 0 0 0\n  rotation 0.5 0 0 1 0\nend\n"},
        {"RUN_180_TURN", "duration 0.4\nnode - root_motion\n  rotation 0 1 0 0 0\n  rotation 0.4 0 0 1 0\nend\n"},
        {"RUN_180_TURN_TO_IDLE", "duration 0.3\nnode - root_motion\n  position 0 0 0 0\n  position 0.3 0 0 0.3\nend\n"},
        {"FALLING", "duration 1\nnode -\nend\n"},
    };
    std::vector<source> all(std::begin(anims), std::end(anims));
    all.insert(all.end(), extra.begin(), extra.end());
    std::vector<anim_info_source::anim> table;
    for (const source& a : all)
    {
      if (!with_run_turn && std::string(a.id) == "RUN_180_TURN")
        continue;
      const std::vector<unsigned char> image = write_anim(*parse_anim_desc(a.text));
      const std::string file = a.file ? a.file : std::string("HERO_") + a.id;
      disc.write("anims\\" + file + ".anmb", std::string(image.begin(), image.end()));
      std::vector<std::string> keywords;
      if (a.keyword)
        keywords.emplace_back(a.keyword);
      table.push_back({a.id, {{1.0f, file, keywords}}});
    }
    disc.write("anims\\hero.ani", anim_info_source{"", table}.text());
    body->create_animation_ifc()->read_anim_info_file(stringx("anims\\hero.ani"), false);
  }

  // The stick as the pad reports it: forward pushed up is negative.
  void stick(float side, float forward)
  {
    hero->stick_x_axis.state = side;
    hero->stick_y_axis.state = -forward;
  }
  void stand() { body->physical_ifc()->manage_standing(true); }
  // Puts the hero up in the air, where his physics finds no ground.
  void lift(float height)
  {
    body->set_rel_po(po(body->get_abs_po().get_z_facing(), {0.0f, 1.0f, 0.0f}, {0.0f, height, 0.0f}));
    body->physical_ifc()->set_velocity({2.0f, 0.0f, 1.0f});
    body->physical_ifc()->manage_standing(false);
  }
  // One movement step with the stick as it is; with the facing turn of the base, as a brain's
  // frame runs it, when asked.
  void step(float dt = 1.0f / 60.0f) { hero->process_movement(dt); }
  void step_with_turns(float dt = 1.0f / 60.0f) { hero->ai_locomotion::frame_advance(dt); }
  // The slot's animation advanced as the world advances it, root motion and all.
  void advance_slot(int s, int frames, float dt = 1.0f / 60.0f)
  {
    for (int i = 0; i < frames; ++i)
      if (entity_anim_tree* t = body->get_anim_tree(s))
      {
        t->reset_root_position();
        t->frame_advance(dt, false);
      }
  }
  // Turns the view camera to face the heading (0 faces +z).
  void view_heading(float h)
  {
    view->set_rel_po(po({std::sin(h), 0.0f, std::cos(h)}, {0.0f, 1.0f, 0.0f}, {0.0f, 2.0f, -4.0f}));
  }
  std::string slot(int s) const { return playing(body, s); }
  float heading() const { return hero->get_heading(); }

  static inline camera* view_for_test = nullptr;
  std::unique_ptr<camera> view;
  bool with_run_turn = true;
  collision_body* body = nullptr;
  ai_interface* brain = nullptr;
  tarnokX_ai_goal* goal = nullptr;
  ai_locomotion_tarnok* hero = nullptr;
};
