#pragma once

#include "support/disc_fixture.h"

#include <string>

// The effect entities and hit effects the hero goal makes, each a bare entity.
inline void write_hero_goal_files(const disc_fixture& disc)
{
  const char* bare = "NEWENT\nnode shared\nentity\nchunkend\n";
  for (const char* name : {"tkshitassdome", "tkshitassdomeadv", "tkshitassglove_lu", "tkshitassglove_ll",
                           "tkshitassglove_ru", "tkshitassglove_rl", "tkshitassgloveadv_lu", "tkshitassgloveadv_ll",
                           "tkshitassgloveadv_ru", "tkshitassgloveadv_rl", "marker"})
    disc.write(std::string("items\\entities\\") + name + ".ent", bare);
  for (const char* fx : {"fx\\tkhitreacta.ent", "fx\\tkhitreactb.ent"})
    disc.write(fx, bare);
}

// The files a level's first brain loads: the drop-shadow entity and the two melee hit
// effects, each a bare entity (either set can be left out), and the hero goal's.
inline void write_brain_files(const disc_fixture& disc, bool shadow = true, bool effects = true)
{
  const char* bare = "NEWENT\nnode shared\nentity\nchunkend\n";
  if (shadow)
    disc.write("items\\entities\\dropshadow.ent", bare);
  if (effects)
    for (const char* fx : {"fx\\tkgothitreacta.ent", "fx\\tkgothitreactb.ent"})
      disc.write(fx, bare);
  write_hero_goal_files(disc);
}
