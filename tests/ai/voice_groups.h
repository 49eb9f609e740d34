#pragma once

#include "ai/ai_interface.h"
#include "ai/ai_voice_box.h"
#include "core/chunk_file.h"
#include "entity/entity.h"
#include "entity/sound_interface.h"
#include "support/disc_fixture.h"

#include <string>
#include <vector>

// Gives the entity a sound component whose table holds groups of those names, two sounds
// each that never repeat within a cycle, so that a play shows as a candidate gone.
inline void give_sounds(disc_fixture& disc, entity* e, const std::vector<const char*>& names)
{
  disc.write("sounds.txt", "sound_groups:\nchunkend\nchunkend\n");
  chunk_file f;
  f.open(stringx("sounds.txt"), chunk_file::text_only | 1);
  stringx label("sound_interface:");
  sound_interface* s = e->sound_ifc() ? e->sound_ifc() : e->create_sound_ifc();
  s->read_enx_data(f, label);
  std::vector<sound_group> groups;
  for (const char* name : names)
  {
    sound_group g;
    g.name = pstring(name);
    g.history = 1;
    g.entries.resize(2);
    g.entries[1].index = 1;
    g.clear_history();
    groups.push_back(g);
  }
  s->get_sound_groups()->append(groups);
}

// A group for every voice command, and no cooldown, so that the voice box takes every line
// it is told.
inline void give_voice(disc_fixture& disc, entity* e)
{
  std::vector<std::string> kept;
  for (const pstring& id : ai_voice_box::voice_id)
    kept.emplace_back(id.unpack_string());
  std::vector<const char*> names;
  for (const std::string& n : kept)
    names.push_back(n.c_str());
  give_sounds(disc, e, names);
  if (ai_interface* ai = e->ai_ifc())
    ai->get_voice_box().cooldown = 0.0f;
}

// Whether the group has played: its sounds never repeat within a cycle.
inline bool group_played(const entity* e, const char* group)
{
  shared_sound_group* t = e->sound_ifc() ? e->sound_ifc()->get_sound_groups() : nullptr;
  sound_group* g = t ? t->find(pstring(group)) : nullptr;
  return g && g->get_candidate_count() < 2;
}

// The command a voice box holds queued; SILENCE when none.
inline eVoiceCommand queued_line(ai_voice_box& v) { return v.queued ? v.command : VOICE_SILENCE; }

