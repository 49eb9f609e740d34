#pragma once

#include "entity/animation_interface.h"
#include "entity/entity.h"
#include "support/disc_fixture.h"
#include "tools/anim_info_writer.h"
#include "tools/anim_writer.h"

#include <string>
#include <vector>

// One animation of a test character's table: a still file of that many seconds that raises
// ATTACK (signal 8) and ANIM_ACTION (signal 5) at the given times, and the keywords of its
// one set.
struct anim_spec
{
  std::string name;
  float seconds = 1.0f;
  std::vector<float> attacks{};
  std::vector<std::string> keywords{};
  std::vector<float> marks{};
};

// Writes the animations and gives the character their table.
inline void animate(disc_fixture& disc, entity* e, const std::vector<anim_spec>& specs)
{
  anim_info_source table;
  for (const anim_spec& s : specs)
  {
    std::string text = "duration " + std::to_string(s.seconds) + "\nnode -\n  signals\n";
    for (float t : s.attacks)
      text += "  signal " + std::to_string(t) + " " + std::to_string(1u << 8) + "\n";
    for (float t : s.marks)
      text += "  signal " + std::to_string(t) + " " + std::to_string(1u << 5) + "\n";
    const std::vector<unsigned char> image = write_anim(*parse_anim_desc(text + "end\n"));
    disc.write("anims\\" + s.name + ".anmb", std::string(image.begin(), image.end()));
    table.anims.push_back({s.name, {{1, s.name, s.keywords}}});
  }
  const std::string file = "anims\\" + std::string(e->get_name().c_str()) + ".ani";
  disc.write(file, table.text());
  e->create_animation_ifc()->read_anim_info_file(stringx(file.c_str()), false);
}
