#pragma once

#include "hero_hall.h"

#include "ai/ai_hooks.h"
#include "ai/brain_level.h"
#include "core/chunk_file.h"
#include "core/script_handle.h"
#include "entity/damage_interface.h"
#include "hero/tarnok_controls.h"
#include "hero/tarnok_webdome_ai_action.h"
#include "hero/tarnok_webspikes_ai_action.h"
#include "hero/tarnok_webyank_ai_action.h"

#include <set>
#include <string>
#include <vector>

// A level script function the hero's actions started: its signature and its arguments.
struct started_script
{
  std::string signature;
  std::vector<script_call_arg> args;
  uint32_t id = 0;
};

// The hero standing in the hall's open middle at (20, 1, 0) facing +z, with every web attack
// unlocked, a full tank, his dome shells and spike gloves on the disc, the attack animations
// in his table, and enemies of another team placed around him. The level scripts the actions
// start are recorded, and a thread runs while the test says so.
class web_attack_hall : public hero_hall
{
protected:
  static constexpr float dt = 1.0f / 60.0f;
  static constexpr const char* effect_names[] = {
      "tkshitassdome",        "tkshitassdomeadv",     "tkshitassglove_lu",    "tkshitassglove_ll",
      "tkshitassglove_ru",    "tkshitassglove_rl",    "tkshitassgloveadv_lu", "tkshitassgloveadv_ll",
      "tkshitassgloveadv_ru", "tkshitassgloveadv_rl"};

  void SetUp() override
  {
    hero_hall::SetUp();
    for (const char* n : effect_names)
      disc.write(std::string("items\\entities\\") + n + ".ent",
                 std::string("NEWENT\nnode ") + n + "\nentity\nchunkend\n");
    disc.write("fx\\kvorwebsplatter.ent", "NEWENT\nnode kvorwebsplatter\nentity\nchunkend\n");
    scripts().clear();
    running_threads().clear();
    g_ai_service_hooks.start_script_function = record_script;
    g_ai_service_hooks.script_thread_running = [](uint32_t id) { return running_threads().count(id) > 0; };
    for (const char* key : {"ENABLE_WEB_DOME", "ENABLE_ADV_WEB_DOME", "ENABLE_IMPACT_WEB", "ENABLE_ADV_IMPACT_WEB",
                            "ENABLE_WEB_GLOVES", "ENABLE_ADV_WEB_GLOVES", "ENABLE_WEB_YANK"})
      hero_settings::values[key] = 1.0f;
    hero_in(loco::LOCO_MODE_STANDING_AND_RUNNING, {20.0f, 1.0f, 0.0f});
    stand();
    give_hero_animations(attack_animations());
    brain->team = hero_team;
    brain->enemy_mask = all_evil;
    brain->get_eyes().min_dist = 0.0f;
    brain->get_eyes().max_dist = 30.0f;
    brain->get_eyes().xz_arc = 6.3f;
    goal->webbing = 100.0f;
    goal->going_into_service();
  }
  void TearDown() override
  {
    g_ai_service_hooks.start_script_function = nullptr;
    g_ai_service_hooks.script_thread_running = nullptr;
    hero_hall::TearDown();
  }

  static std::vector<started_script>& scripts()
  {
    static std::vector<started_script> s;
    return s;
  }
  static std::set<uint32_t>& running_threads()
  {
    static std::set<uint32_t> t;
    return t;
  }
  static uint32_t record_script(const stringx& signature, const std::vector<script_call_arg>& args)
  {
    const uint32_t id = static_cast<uint32_t>(scripts().size()) + 1;
    scripts().push_back({signature.c_str(), args, id});
    return id;
  }
  // The recorded starts whose signature begins with the name.
  static std::vector<started_script> started(const std::string& name)
  {
    std::vector<started_script> out;
    for (const started_script& s : scripts())
      if (s.signature.rfind(name + "(", 0) == 0)
        out.push_back(s);
    return out;
  }

  static std::vector<anim_source> attack_animations()
  {
    static std::vector<std::string> ids;
    if (ids.empty())
    {
      for (const char* id : {"WEB_DOME_CREATE", "WEB_DOME_DESTROY", "WEB_SPIKES_CREATE", "ADV_WEB_SPIKES_CREATE",
                             "WEB_YANK_FIRE", "WEB_YANK_UP", "WEB_YANK_LEFT", "WEB_YANK_RIGHT", "WEB_YANK_BACK"})
        ids.emplace_back(id);
      for (const char* id : {"WEB_YANK_FIRE", "WEB_YANK_UP", "WEB_YANK_LEFT", "WEB_YANK_RIGHT", "WEB_YANK_BACK"})
        ids.emplace_back(std::string("CROUCH_") + id);
    }
    std::vector<anim_source> out;
    for (std::size_t i = 0; i < ids.size(); ++i)
      out.push_back({ids[i].c_str(), "duration 0.25\nnode -\nend\n", nullptr});
    out.push_back({"WEB_DOME_LOOP", "duration 1\nnode -\nend\n"});
    out.push_back({"WEB_YANK_COWBOY", "duration 2\nnode -\nend\n"});
    return out;
  }

  // A character of the enemy team at the point with the hit points.
  collision_body* foe(const char* name, const vector3d& at, int points = 1000, uint32_t team = evil_1)
  {
    collision_body* e = character(name, at);
    ai_interface* ai = e->ai_ifc();
    ai->team = team;
    ai->enemy_mask = hero_team;
    give_damage(e, points);
    return e;
  }
  damage_interface* give_damage(entity* e, int points)
  {
    disc.write("damage.txt", "hit_points " + std::to_string(points) + " " + std::to_string(points) +
                                 "\nremain_visible\nremain_active\nremain_collision\nchunkend\n");
    chunk_file f;
    f.open(stringx("damage.txt"), chunk_file::text_only | 1);
    stringx label("damage_interface:");
    damage_interface* d = e->create_damage_ifc();
    d->read_enx_data(f, label);
    return d;
  }
  static int points(const entity* e) { return e->damage_ifc()->get_hit_points().current; }

  // The hero's button's control, held down from this frame on, or let go.
  void hold(int b) { press(goal->buttons[b].control); }
  void let_go(int b) { release(goal->buttons[b].control); }
  // One brain frame of the hero goal: the vote with its critical processing, then the goal's
  // own work; the buttons given are pressed for this frame only. The running action's slots
  // play on as the world plays them.
  void frame(std::initializer_list<int> pressed = {})
  {
    for (int b : pressed)
      hold(b);
    goal->calculate_priority(dt);
    goal->frame_advance(dt);
    next();
    for (int b : pressed)
      let_go(b);
    for (int s : {7, 9, 10})
      advance_slot(s, 1);
  }
  void frames(int n)
  {
    for (int i = 0; i < n; ++i)
      frame();
  }
  // Switches the control layout; the goal remaps at its next vote.
  void classic(bool on)
  {
    hero_settings::values["CLASSIC_CONTROLS"] = on ? 1.0f : 0.0f;
    goal->calculate_priority(0.0f);
  }
  static std::size_t running_domes() { return tarnok_webdome_ai_action::used_count(); }
  static std::size_t running_spikes() { return tarnok_webspikes_ai_action::used_count(); }
  static std::size_t running_yanks() { return tarnok_webyank_ai_action::used_count(); }
};
