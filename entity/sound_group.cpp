/*
 * Reads sound groups from chunk files and picks sounds from them by weighted chance. Loading fills
 * a group's entries and then resets its candidates, the indices still open to choice. get_next
 * draws from the candidates and, with a history set, removes what it drew until a refill. Code
 * that changes entries directly must call clear_history afterwards, or the indices no longer
 * match.
 */
#include "entity/sound_group.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/filespec.h"
#include "core/random.h"
#include "platform/sound/soxx_wrapper.h"

namespace {

void bad_keyword(const stringx& token, const char* chunk, const chunk_file& file)
{
  error("Bad keyword '%s' in '%s' chunk of file '%s'", token.c_str(), chunk, file.get_name().c_str());
}

// Reads one sound up to "chunkend" or an empty token. Keywords that are missing leave the entry's
// defaults, including the voice flag the group passed in.
void read_sound(chunk_file& file, sg_entry& entry)
{
  for (;;) {
    stringx token;
    serial_in(file, &token);
    if (token.length() == 0 || token == "chunkend")
      return;
    if (token == "file") {
      stringx path;
      serial_in(file, &path);
      const stringx base = filespec(path).name;
      entry.name = base;
      entry.source = soxxLoadSource(base.c_str());
    } else if (token == "voice")
      entry.voice = 1;
    else if (token == "sfx" || token == "non_voice")
      entry.voice = 0;
    else if (token == "freq")
      serial_in(file, &entry.freq);
    else if (token == "volume")
      serial_in(file, &entry.volume);
    else if (token == "volume_var")
      serial_in(file, &entry.volume_var);
    else if (token == "pitch")
      serial_in(file, &entry.pitch);
    else if (token == "pitch_var")
      serial_in(file, &entry.pitch_var);
    else if (token == "min_dist")
      serial_in(file, &entry.min_dist);
    else if (token == "max_dist")
      serial_in(file, &entry.max_dist);
    else
      bad_keyword(token, "sound:", file);
  }
}

}

void sound_group::clear_history()
{
  candidates.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    candidates[i] = i;
}

sg_entry* sound_group::get_next()
{
  // With 5 entries and a history of 2, three picks in a row are distinct; before the fourth, used
  // is 3, more than 2, and all five return. A negative history refills only once every entry has
  // been used.
  const std::size_t used = entries.size() - candidates.size();
  if ((candidates.empty() && !entries.empty()) || (history > 0 && static_cast<std::size_t>(history) < used))
    clear_history();
  if (candidates.empty())
    return nullptr;
  float total = 0.0f;
  for (std::size_t c : candidates)
    total += entries[c].freq;
  // Weights 1 and 3 give a total of 4. A fraction of 0.5 makes the target 2: the first sum, 1,
  // falls short, the second, 4, reaches it, and the second candidate is chosen.
  const float target = total * tarnok::rand_fraction();
  // Weights that never reach the target (negative ones) fall to the last candidate.
  std::size_t chosen = candidates.size() - 1;
  float sum = 0.0f;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    sum += entries[candidates[i]].freq;
    if (target <= sum) {
      chosen = i;
      break;
    }
  }
  // Taken before the erase below, which shifts the candidates. The pointer leads into entries and
  // goes stale when that vector grows.
  sg_entry* entry = &entries[candidates[chosen]];
  if (history != 0)
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(chosen));
  return entry;
}

sg_entry* sound_group::get_by_index(int index)
{
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
    return nullptr;
  return &entries[static_cast<std::size_t>(index)];
}

void sound_group::copy(const sound_group& other)
{
  name = other.name;
  history = other.history;
  entries.insert(entries.end(), other.entries.begin(), other.entries.end());
  clear_history();
}

void serial_in(chunk_file& file, std::vector<sound_group>& groups)
{
  for (;;) {
    stringx token;
    serial_in(file, &token);
    if (token.length() == 0 || token == "chunkend")
      return;
    if (token == "soundgrp:") {
      sound_group group;
      serial_in(file, &group);
      groups.push_back(std::move(group));
    } else
      bad_keyword(token, "sound_groups:", file);
  }
}

void serial_in(chunk_file& file, sound_group* group)
{
  // Default for the sounds that follow: a "voice" or "sfx" keyword affects only the "sound:"
  // chunks after it, and each of those may still override it.
  std::uint8_t voice = 0;
  int next_index = 0;
  for (;;) {
    stringx token;
    serial_in(file, &token);
    if (token.length() == 0 || token == "chunkend")
      break;
    if (token == "name") {
      stringx name;
      serial_in(file, &name);
      group->name = name;
    } else if (token == "history")
      serial_in(file, &group->history);
    else if (token == "voice")
      voice = 1;
    else if (token == "sfx" || token == "non_voice")
      voice = 0;
    else if (token == "min_dist" || token == "max_dist") {
      // The value is consumed only to keep the reader in step; left in the file, it would be taken
      // for the next keyword.
      float unused = 0.0f;
      serial_in(file, &unused);
    } else if (token == "sound:") {
      sg_entry entry;
      entry.voice = voice;
      entry.index = next_index++;
      read_sound(file, entry);
      group->entries.push_back(entry);
    } else
      bad_keyword(token, "soundgrp:", file);
  }
  group->clear_history();
}
