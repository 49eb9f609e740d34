#pragma once

#include <string>
#include <vector>

// Writers of the "sound_interface:" and "damage_interface:" sections of entity files,
// and of the "sound_groups:" lists they and scene files hold. Defaults are left out, so
// what a reader must assume for a missing keyword is what these give.

struct sound_source_entry
{
  std::string file{};  // may carry a folder and an extension; empty leaves "file" out
  float freq = 1.0f;
  float volume = 1.0f;
  float volume_var = 0.0f;
  float pitch = 1.0f;
  float pitch_var = 0.0f;
  float min_dist = -1.0f;
  float max_dist = -1.0f;
  bool voice = false;  // else the group's default
};

struct sound_group_source
{
  std::string name{};
  int history = 0;
  bool voice = false;  // the group's default for its sounds
  std::vector<sound_source_entry> sounds{};
};

struct damage_section_source
{
  float hit_points = 1000.0f;
  float max_hit_points = 1000.0f;
  float armor_points = 0.0f;
  float max_armor_points = 1000.0f;
  std::string effect{};         // empty: no destruction effect
  float lifetime = 1.0f;
  std::string script{};
  std::string destroy_sound{};
  // "remain_active", "remain_visible", "no_collision", "remain_collision", "single_blow".
  std::vector<std::string> flags{};
};

// "sound_groups:" ... "chunkend".
std::string write_sound_groups(const std::vector<sound_group_source>& groups);
// max_voices of 0 or less is left out.
std::string write_sound_interface_section(int max_voices, const std::vector<sound_group_source>& groups);
std::string write_damage_interface_section(const damage_section_source& d);
