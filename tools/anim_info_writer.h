#pragma once

#include <string>
#include <vector>

// An animation-info file in the text form an entity's animation table reads: for each
// animation id, weighted sets naming an animation file and their combat keywords.
struct anim_info_source
{
  struct anim_set
  {
    float weight = 1;
    // No "anim_file" line when empty.
    std::string file;
    // Written one a line after the file, as given: "damage 5", "recover_time 0.5", "big_hit".
    std::vector<std::string> keywords;
  };
  struct anim
  {
    std::string id;
    std::vector<anim_set> sets;
  };

  // An "animation_root" line first when not empty.
  std::string root;
  std::vector<anim> anims;

  std::string text() const;
};
