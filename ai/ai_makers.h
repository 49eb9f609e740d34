#pragma once

#include <functional>
#include <memory>
#include <span>

class ai_goal;
class ai_interface;
class ai_locomotion;
class stringx;

// The classes the AI readers build by keyword: goals by their goal keyword and locomotions
// by their mode word. Classes of higher folders (the hero's, the enemies' and the bosses')
// are made through makers those folders install at start-up.
using ai_goal_maker = std::function<std::unique_ptr<ai_goal>(ai_interface* owner)>;
using ai_locomotion_maker = std::function<std::unique_ptr<ai_locomotion>(ai_interface* owner)>;

// A goal keyword (lower case, with its colon), the type name goals are looked up under,
// and the maker of the class built when the character has no such goal.
struct goal_keyword_row
{
  const char* keyword;
  const char* lookup;
  ai_goal_maker make;
};

// A locomotion mode word (lower case), the kind it builds and its maker.
struct locomotion_mode_row
{
  const char* word;
  int kind;
  ai_locomotion_maker make;
};

// Every goal keyword, in the order they are tested.
std::span<const goal_keyword_row> goal_keywords();
// The first row of the lower-case keyword, or null; a row whose maker was never installed
// counts as none.
const goal_keyword_row* find_goal_keyword(const stringx& keyword);
// Gives a keyword's row its maker; false when no row has that keyword.
bool install_goal_maker(const char* keyword, ai_goal_maker make);

// The first row of the lower-case mode word, or null.
const locomotion_mode_row* find_locomotion_mode(const stringx& word);
// Gives a mode word's row its maker; false when no row has that word.
bool install_locomotion_maker(const char* word, ai_locomotion_maker make);
