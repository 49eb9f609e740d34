#pragma once

#include "world/intersection_queries.h"

#include <cstdint>
#include <memory>
#include <vector>

class ai_action;
class ai_goal;
class entity;
class mat_fac;
class pstring;
class stringx;

// The world's calls into the brains: their frame, their locomotion update and the characters
// that triggers test. Installed once at start-up with the brains' shared data, removed at
// shutdown; a call the brains did not install is left alone.
void install_ai_hooks();
void remove_ai_hooks();
// The brains' answers to the floors below them (entity/brain_hooks.h), in place once set:
// the first brain made sets them, and so does install_ai_hooks.
void install_brain_hooks();

// What a zip-line action is set up with: the line to the landing (its hit point the
// landing), the entity that zips, the web line's material, the entity placed at the line's
// end, the zip and line speeds and whether the line is drawn.
struct zip_line_setup
{
  line_info line;
  entity* zipper = nullptr;
  mat_fac* material = nullptr;
  entity* target = nullptr;
  float zip_speed = 0.0f;
  float line_speed = 0.0f;
  bool show_line = true;
};

// One argument of a level-script call: an entity by script handle (0 for none), a number or
// a vector.
struct script_call_arg
{
  enum kind_t
  {
    ENTITY,
    NUM,
    VECTOR
  };
  kind_t kind = NUM;
  uint32_t entity = 0;
  float num = 0.0f;
  vector3d vec{0.0f, 0.0f, 0.0f};
};

// The brains' calls into higher folders, filled in by them at start-up. An unset call answers
// as the comment says.
struct ai_service_hooks
{
  // Whether the unlockables row is on; unset, every row is off.
  bool (*cheat_on)(int row) = nullptr;
  // A zip line's material from the texture file (blend mode 0), with its deletion, which
  // stays with it when the hooks go; unset, zips have no material.
  using owned_material = std::unique_ptr<mat_fac, void (*)(mat_fac*)>;
  owned_material (*make_zip_material)(const stringx& texture) = nullptr;
  // A pooled zip-line action for the goal, in its used list, set up for the zip; unset, no
  // zip is made and the zip command ends at once.
  ai_action* (*acquire_zip_line)(ai_goal* goal, const zip_line_setup& setup) = nullptr;
  // Starts the level script's function of that full signature in a new thread with the
  // arguments pushed in order, first run at the next script pass; the thread's id, 0 when
  // none could be started. Unset, none is.
  uint32_t (*start_script_function)(const stringx& signature, const std::vector<script_call_arg>& args) = nullptr;
  // Whether the thread of that id, started so, still runs; unset, none does.
  bool (*script_thread_running)(uint32_t id) = nullptr;
  // The game setting of that name (a combo move's lock); false, leaving the value, when there
  // is none. Unset, there is none.
  bool (*setting_num)(const pstring& name, float& value) = nullptr;
  // A combo file's "STYLE_INFO": the style move's shown text and points; unset, ignored.
  void (*style_redefine_move)(unsigned int move, const char* text, float points) = nullptr;
  // One event line of the AI (a crawl transition, a zip); unset, nothing is printed.
  void (*event_line)(const char* text) = nullptr;
  // A white line on the game's message board for that many seconds; unset, nothing shows.
  void (*post_message)(const char* text, float seconds) = nullptr;
  // A game control's value and its change since the last poll, as developer goals read the
  // pad; unset, both are 0.
  float (*control_state)(int control) = nullptr;
  float (*control_delta)(int control) = nullptr;
  // Developer drawing in the world: a beam, a sphere and a text at a point; unset, nothing is
  // drawn.
  void (*render_beam)(const vector3d& a, const vector3d& b, color32 c, float width) = nullptr;
  void (*render_sphere)(const vector3d& centre, float radius, color32 c) = nullptr;
  void (*print_3d_text)(const vector3d& at, color32 c, const char* text) = nullptr;
};

// Hands the event line, formatted, to the hook when one is installed.
void ai_event_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A notice of the goals and moves on the message board through the hook.
void ai_post_message(float seconds, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Developer drawing through the hooks, when they are installed.
void ai_render_beam(const vector3d& a, const vector3d& b, color32 c, float width);
void ai_render_sphere(const vector3d& centre, float radius, color32 c);
void ai_print_3d_text(const vector3d& at, color32 c, const char* text);
// The control's value and change through the hooks; 0 when they are unset.
float ai_control_state(int control);
float ai_control_delta(int control);

extern ai_service_hooks g_ai_service_hooks;

// Whether event lines go anywhere: callers skip gathering names for a line nobody reads.
inline bool ai_event_lines_on() { return g_ai_service_hooks.event_line != nullptr; }
