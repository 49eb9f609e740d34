#pragma once

#include "hero_fixture.h"
#include "platform/input/input_mgr.h"
#include "platform/input/joypad_device.h"
#include "tools/world_writer.h"

#include <map>
#include <vector>

// The hero in a hall open in [-40, 40] x [0, 40] x [-40, 40] whose lanes along x hold the
// obstacles of the probes and the surfaces of the zips; his origin stands a unit above his
// feet, as the hero's does, and his animation table has the air and web animations too.
class hero_hall : public hero_floor
{
protected:
  using loco = ai_locomotion_tarnok;

  // Lane x centres; each lane's obstacles face a hero standing at z = 0 facing +z.
  static constexpr float hurdle_lane = -30.0f;
  static constexpr float step_lane = -26.0f;
  static constexpr float walled_hurdle_lane = -22.0f;
  static constexpr float beamed_step_lane = -18.0f;
  static constexpr float wall_lane = -13.0f;
  static constexpr float low_ceiling_lane = -7.0f;
  // A ceiling at y 6 over x [-3, 3], z [-2, 2], a wall rising from its +x edge.
  static constexpr float ceiling_wall_x = 3.0f;
  // A slot 0.8 wide under a ceiling at y 6, between walls, about x = 7.4.
  static constexpr float slot_x = 7.4f;
  // A ceiling ledge 0.3 wide at y 6 along a wall at x = 12.
  static constexpr float narrow_ceiling_x = 11.85f;

  hero_hall()
  {
    input.set_control_state_monkey_callback(held_state);
    input.set_control_delta_monkey_callback(held_delta);
    held().clear();
    deltas().clear();
  }
  void SetUp() override { load(blocked_hall_terrain("hall", {-40, 0, -40}, {40, 40, 40}, blocks())); }

  // The pad's controls as the test holds them: a press is down with a rising delta for one
  // read; next() ends the press's frame.
  static std::map<int, float>& held()
  {
    static std::map<int, float> m;
    return m;
  }
  static std::map<int, float>& deltas()
  {
    static std::map<int, float> m;
    return m;
  }
  static float held_state(int c) { return held().count(c) ? held()[c] : 0.0f; }
  static float held_delta(int c) { return deltas().count(c) ? deltas()[c] : 0.0f; }
  static void press(int control)
  {
    held()[control] = 1.0f;
    deltas()[control] = 1.0f;
  }
  static void release(int control)
  {
    held()[control] = 0.0f;
    deltas()[control] = -1.0f;
  }
  static void next() { deltas().clear(); }

  static std::vector<solid_block> blocks()
  {
    const auto lane = [](float x, float z0, float z1, float y0, float y1) {
      return solid_block{{x - 1.0f, y0, z0}, {x + 1.0f, y1, z1}};
    };
    return {
        lane(hurdle_lane, 0.5f, 0.9f, -1.0f, 0.9f),
        lane(step_lane, 0.5f, 4.0f, -1.0f, 0.9f),
        lane(walled_hurdle_lane, 0.5f, 0.9f, -1.0f, 0.9f),
        lane(walled_hurdle_lane, 1.9f, 2.3f, -1.0f, 5.0f),
        lane(beamed_step_lane, 0.5f, 4.0f, -1.0f, 0.9f),
        lane(beamed_step_lane, 1.5f, 2.0f, 1.5f, 2.5f),
        {{wall_lane - 2.0f, -1.0f, 2.0f}, {wall_lane + 2.0f, 10.0f, 3.0f}},
        {{low_ceiling_lane - 2.0f, 1.6f, -2.0f}, {low_ceiling_lane + 2.0f, 2.0f, 2.0f}},
        {{-3.0f, 6.0f, -2.0f}, {ceiling_wall_x, 7.0f, 2.0f}},
        {{ceiling_wall_x, -1.0f, -2.0f}, {ceiling_wall_x + 1.0f, 10.0f, 2.0f}},
        {{6.0f, -1.0f, -2.0f}, {7.0f, 10.0f, 2.0f}},
        {{7.0f, 6.0f, -2.0f}, {7.8f, 7.0f, 2.0f}},
        {{7.8f, -1.0f, -2.0f}, {8.8f, 10.0f, 2.0f}},
        {{11.7f, 6.0f, -2.0f}, {12.0f, 7.0f, 2.0f}},
        {{12.0f, -1.0f, -2.0f}, {13.0f, 10.0f, 2.0f}},
    };
  }

  // The hero with the air and web animations, facing the direction with his origin at the
  // point, in the mode given (its previous mode too).
  ai_locomotion_tarnok* hero_in(loco::eLocoMode m, const vector3d& at, const vector3d& facing = {0.0f, 0.0f, 1.0f})
  {
    static int count = 0;
    make_hero(at, ("HERO" + std::to_string(count++)).c_str());
    give_hero_animations(air_animations());
    face(body, facing);
    hero->mode = hero->prev_mode = m;
    hero->hero_goal = goal;
    return hero;
  }

  static std::vector<anim_source> air_animations()
  {
    static const char* const short_ones[] = {
        "JUMP_TAKEOFF",     "RUN_JUMP_TAKEOFF", "CROUCH_JUMP_TAKEOFF", "JUMP_FLIP",       "JUMP_LAND",
        "LAND",             "SWING_BREAK_LAND", "DODGE_LEFT",          "DODGE_RIGHT",     "DODGE_FORWARD",
        "DODGE_BACK",       "FALL_TO_SWING",    "JUMP_TO_SWING",       "IDLE_TO_SWING",   "R_SWING_LAND",
        "L_SWING_LAND",     "SWING_BREAK_R",    "SWING_BREAK_L",       "SWING_BREAK_FLIP", "VERT_ZIP_LAUNCH",
        "VERT_ZIP_LAND",    "FRONT_ZIP_LAUNCH", "FRONT_ZIP_LAND",      "CROUCH_TO_IDLE",  "CRAWL_EXT_TRANS_TO_IDLE",
        "R_SWING_TO_CROUCH", "L_SWING_TO_CROUCH", "R_SWING_BOUNCE_L",  "R_SWING_BOUNCE_R", "L_SWING_BOUNCE_L",
        "L_SWING_BOUNCE_R", "JUMP_TO_CROUCH_CEILING",
    };
    static const char* const long_ones[] = {"JUMP_FLY", "SWING_BREAK_FLY", "R_SWING", "L_SWING", "R_SWING_FAST",
                                            "L_SWING_FAST", "VERT_ZIP_FLY", "FRONT_ZIP_FLY", "IDLE", "CROUCH_IDLE"};
    std::vector<anim_source> out;
    for (const char* id : short_ones)
      out.push_back({id, "duration 0.25\nnode -\nend\n"});
    for (const char* id : long_ones)
      out.push_back({id, "duration 1\nnode -\nend\n"});
    return out;
  }

  // A world frame's late update, as the brains' locomotion update runs it after collisions.
  void late(float dt = 1.0f / 60.0f) { hero->update_path_cell(dt); }
  // Plays the slot's animation to its end.
  void finish_slot(int s) { advance_slot(s, 120); }
  physical_interface* phys() const { return body->physical_ifc(); }

  static constexpr int jump_control = 184;
  static constexpr int zip_control = 191;
  static constexpr int swing_control = 192;
  static constexpr int web_control = 187;
  pad_input_mgr pads;
  input_mgr input;
};
