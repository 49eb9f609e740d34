#pragma once

#include <string>
#include <vector>

// One move block of a combo file: its name, its animation (none when empty) and the rest of
// its keywords as written.
struct combo_move_source
{
  std::string name;
  std::string anim{};
  std::string keywords{};
};

// One combo block: from a move to another, with its transition keywords as written.
struct combo_chain_source
{
  std::string from;
  std::string to;
  std::string keywords{};
};

// A combo file: the animation base, the "MOVES:" blocks, then the "COMBOS:" blocks.
std::string write_combo_file(const std::string& anim_base, const std::vector<combo_move_source>& moves,
                             const std::vector<combo_chain_source>& chains);
