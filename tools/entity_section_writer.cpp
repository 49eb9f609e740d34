/*
 * Writes sound and damage sections as text, each opened by its keyword and closed by "chunkend".
 * write_sound_interface_section nests write_sound_groups, which calls write_sound for each sound
 * of a group, so the ends close from the innermost outward. Strings go in as they are, without
 * quotes.
 */
#include "tools/entity_section_writer.h"

#include <sstream>

namespace {

void write_sound(std::ostringstream& out, const sound_source_entry& s)
{
  // Comparing with a default-built entry ties the omissions to the header's initialisers: a volume
  // of 1 is left out and 0.8 is written, and a changed default moves both.
  const sound_source_entry defaults;
  out << "sound:\n";
  if (!s.file.empty())
    out << "file " << s.file << "\n";
  if (s.voice)
    out << "voice\n";
  if (s.freq != defaults.freq)
    out << "freq " << s.freq << "\n";
  if (s.volume != defaults.volume)
    out << "volume " << s.volume << "\n";
  if (s.volume_var != defaults.volume_var)
    out << "volume_var " << s.volume_var << "\n";
  if (s.pitch != defaults.pitch)
    out << "pitch " << s.pitch << "\n";
  if (s.pitch_var != defaults.pitch_var)
    out << "pitch_var " << s.pitch_var << "\n";
  if (s.min_dist != defaults.min_dist)
    out << "min_dist " << s.min_dist << "\n";
  if (s.max_dist != defaults.max_dist)
    out << "max_dist " << s.max_dist << "\n";
  out << "chunkend\n";
}

}

std::string write_sound_groups(const std::vector<sound_group_source>& groups)
{
  std::ostringstream out;
  out << "sound_groups:\n";
  for (const sound_group_source& g : groups) {
    out << "soundgrp:\nname " << g.name << "\n";
    if (g.history != 0)
      out << "history " << g.history << "\n";
    if (g.voice)
      out << "voice\n";
    for (const sound_source_entry& s : g.sounds)
      write_sound(out, s);
    out << "chunkend\n";
  }
  out << "chunkend\n";
  return out.str();
}

std::string write_sound_interface_section(int max_voices, const std::vector<sound_group_source>& groups)
{
  std::string out = "sound_interface:\n";
  if (max_voices > 0)
    out += "max_voices " + std::to_string(max_voices) + "\n";
  // Without groups the list is left out whole, whereas write_sound_groups itself would write an
  // empty one.
  if (!groups.empty())
    out += write_sound_groups(groups);
  return out + "chunkend\n";
}

std::string write_damage_interface_section(const damage_section_source& d)
{
  std::ostringstream out;
  out << "damage_interface:\n";
  out << "hit_points " << d.hit_points << " " << d.max_hit_points << "\n";
  out << "armor_points " << d.armor_points << " " << d.max_armor_points << "\n";
  // lifetime goes out only along with an effect; without one its value is dropped.
  if (!d.effect.empty())
    out << "effect " << d.effect << "\nlifetime " << d.lifetime << "\n";
  if (!d.script.empty())
    out << "script " << d.script << "\n";
  if (!d.destroy_sound.empty())
    out << "destroy_sound " << d.destroy_sound << "\n";
  for (const std::string& f : d.flags)
    out << f << "\n";
  out << "chunkend\n";
  return out.str();
}
