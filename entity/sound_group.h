#pragma once

#include "core/pstring.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class chunk_file;

// One sound of a sound group, with how its players vary and place it.
struct sg_entry
{
  pstring name;              // base name of the sound file
  unsigned int source = 0;   // the sound library's source; 0 when it did not load
  float freq = 1.0f;         // weight in the random choice
  float pitch = 1.0f;
  float pitch_var = 0.0f;
  float volume = 1.0f;
  float volume_var = 0.0f;
  float min_dist = -1.0f;    // negative: the library's own range
  float max_dist = -1.0f;
  std::uint8_t voice = 0;    // 1 a voice line, 0 a sound effect
  int index = 0;             // position in its group, from 0 in file order
  unsigned int last_sound = 0;  // the sound its player last started from it; 0 when none
};

// A named set of alternative sounds picked at random by weight. With a history of h, a
// sound picked leaves the candidates until more than h have been used in the cycle.
class sound_group
{
public:
  sound_group() { clear_history(); }

  void clear_history();
  // Null when the group is empty.
  sg_entry* get_next();
  // Null for an index below 0 or not below the entry count.
  sg_entry* get_by_index(int index);
  // Takes the other's name and history and appends its entries.
  void copy(const sound_group& other);
  std::size_t get_candidate_count() const { return candidates.size(); }

  pstring name;
  int history = 0;
  std::vector<sg_entry> entries;

private:
  // Entry indices, so that copies of a group stay sound.
  std::vector<std::size_t> candidates;
};

// A "sound_groups:" list: each "soundgrp:" to "chunkend" is appended.
void serial_in(chunk_file& file, std::vector<sound_group>& groups);
// One group's body after "soundgrp:".
void serial_in(chunk_file& file, sound_group* group);
