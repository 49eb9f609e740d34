#pragma once

#include "visual/geometry_manager.h"
#include "core/vector.h"
#include "entity/entity_id.h"
#include "game/game.h"
#include "platform/input/input_mgr.h"
#include "script/script_library_class.h"
#include "support/disc_fixture.h"
#include "level/level_services.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

// Exact comparison and printing of vectors for the tests' expectations.
inline bool operator==(const vector3d& a, const vector3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline std::ostream& operator<<(std::ostream& out, const vector3d& v)
{
  return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

class entity;
class region;

// The graphics library started for a test, in a deterministic run, as start-up starts it,
// and stopped again at its end.
struct graphics_started
{
  graphics_started();
  ~graphics_started();
  graphics_started(const graphics_started&) = delete;
  graphics_started& operator=(const graphics_started&) = delete;
};

// A running level for the global script functions: the game with its world, the registries,
// the script types, an input manager and a view-transform manager. Scripts are assembled
// and loaded into the world's script manager; a test script is the global object "g",
// whose statics hold what the test reads back.
class library_fixture : public testing::Test
{
protected:
  library_fixture();
  ~library_fixture() override;

  // Assembles and loads `source` and links it, with the statics of "g" cleared; the
  // reports made meanwhile.
  std::string load(const std::string& source);
  // The object "g" with `static_bytes` statics, its constructor `body` and further
  // functions `more` (each "function ... end").
  std::string load_g(const std::string& body, const std::string& more = "", int static_bytes = 64);
  // The two rooms as a level of its own whose script is `source` (it must hold the global
  // object "_lib"), loaded as the game loads a scene; the reports.
  std::string load_level(const std::string& source);
  // One script pass of the world's manager; the reports.
  std::string pass(float frame_time = 1.0f / 60.0f);
  // "g" makes things with `make_one` (which leaves one value, dropped) sixteen at a time,
  // waiting a frame between the sixteens when `waiting`, without end; passes run until its
  // thread ends, at most `most_passes`. The reports.
  std::string make_without_end(const std::string& make_one, bool waiting, int most_passes = 1000);
  // Passes until the static at `offset` is not 0, at most `limit`; the passes run, or -1.
  int passes_until_set(int offset, float frame_time, int limit = 1000);

  float num(int offset) const;
  vector3d vec(int offset) const;
  // The text of the string handle at `offset`, "(null)" for none.
  std::string str(int offset) const;

  // The two rooms "west" and "east" of the world writer as the world's terrain.
  void load_terrain();
  region* room(const char* name) const;
  // A visible entity placed at `at`, kept by the world; the hero is hero 0.
  entity* add_entity(const char* name, const vector3d& at, bool hero = false);

  disc_fixture disc;
  level_services services;
  pad_input_mgr pads;
  input_mgr input;
  geometry_manager geometry;
  slc_manager types;
  std::unique_ptr<game> the_game;
  world_dynamics_system* world = nullptr;

private:
  char* static_bytes(int offset) const;
  int loads = 0;
};
