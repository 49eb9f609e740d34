#pragma once

#include "support/disc_fixture.h"

// The files a level's first brain loads: the drop-shadow entity and the two melee hit
// effects, each a bare entity; either set can be left out.
inline void write_brain_files(const disc_fixture& disc, bool shadow = true, bool effects = true)
{
  const char* bare = "NEWENT\nnode shared\nentity\nchunkend\n";
  if (shadow)
    disc.write("items\\entities\\dropshadow.ent", bare);
  if (effects)
    for (const char* fx : {"fx\\tkgothitreacta.ent", "fx\\tkgothitreactb.ent"})
      disc.write(fx, bare);
}
