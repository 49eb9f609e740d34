#pragma once

#include "core/pstring.h"
#include "core/stringx.h"

#include <list>
#include <map>

// One move of a combat character's combo table; its other fields come with the combo
// moves.
struct combo_move
{
  // The name a script unlocks the move by.
  stringx lock_name;
  // The style move it scores as.
  unsigned int style_move = 0;
};

// A way from one move into the next; its fields come with the combo moves.
struct combo_transition
{
};

struct pstring_less
{
  bool operator()(const pstring& a, const pstring& b) const { return a.compare(b) < 0; }
};

// A character's combo tables: its moves, and the transitions out of each, by move name.
class ai_combo_data
{
public:
  // Reads a combo file into the tables, emptied first unless appending. The file's records
  // are read once the combo moves are built; until then the tables stay as they are.
  void read_data(const stringx& file, bool append);
  // A copy of the move unlocked by that name; an empty move, reported, when none is.
  combo_move get_move_from_lock_name(const char* lock_name) const;

  std::map<pstring, combo_move, pstring_less> moves;
  std::map<pstring, std::list<combo_transition>, pstring_less> transitions;
};
