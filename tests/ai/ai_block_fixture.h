#pragma once

#include "ai_fixture.h"
#include "core/chunk_file.h"
#include "enemies/enemy_ai_makers.h"
#include "enemies/razorbat/razorbat_ai_goals.h"
#include "hero/hero_ai_makers.h"
#include "hero/hero_hooks.h"

#include <string>

// Characters whose brains read AI blocks written on the test's disc, with every goal and
// locomotion maker installed as start-up installs them.
class ai_block_fixture : public ai_fixture
{
protected:
  ai_block_fixture()
  {
    install_hero_ai_makers();
    install_enemy_ai_makers();
  }

  // Reads the text as one AI block into the brain; what was reported. `after` receives the
  // word that follows the block, if asked.
  std::string read_block(entity* e, const std::string& text, std::string* after = nullptr)
  {
    disc.write("block.txt", text);
    chunk_file f;
    f.open(stringx("block.txt"), chunk_file::text_only | 1);
    const std::string out = reports_of([&] { e->ai_ifc()->read_data(f); });
    if (after)
      *after = next_word(f).c_str();
    return out;
  }
  // What the playable villain's goal needs to be read: his glider's and his drones' tiny entity
  // files on the disc, and the drones' goals made through the hero hook (cleared by the test).
  void villain_parts()
  {
    g_hero_hooks.make_villain_goal = [](const char* type, ai_interface* drone) -> ai_goal* {
      if (std::string(type) == "RAZORBAT_COMBAT")
        return new razorbat_combat_ai_goal(drone);
      return new razorbat_repair_ai_goal(drone);
    };
    disc.write("items\\entities\\plrglider.ent", "NEWENT\nnode plrglider\nentity\nchunkend\n");
    disc.write("characters\\plrrazorbat\\plrrazorbat.ent", "NEWENT\nnode plrrazorbat\nentity\nchunkend\n");
    disc.write("characters\\plrrazorbat\\plrrazorbat.enx", "ai:\nchunkend\n");
  }
  // A new character "A" reading the block, in place of the characters made so far.
  entity* read_character(const std::string& text, std::string* reports = nullptr)
  {
    characters.clear();
    entity* e = character("A");
    const std::string out = read_block(e, text);
    if (reports)
      *reports = out;
    return e;
  }
};

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
