/*
 * Holds the texts, codes and prices of the unlockable extras and turns them into the table the
 * game reads. The constant rows keep plain literals; filling looks up names and descriptions
 * through the localize manager and overwrites the whole table, so it can be run again after a
 * change of language. Until it has run, the table holds default rows.
 */
#include "game/unlockables.h"

#include "core/localize_manager.h"

bc g_bc[g_max_bc];

namespace
{
struct row_text
{
  std::int32_t flags;
  const char* name;
  const char* code;
  std::int32_t points;
  std::int32_t group;
  const char* description;
  // Null: the description again.
  const char* internal_name;
};

// The position is the row number, so the order has to agree with the row constants in the header:
// 3 to 15 are the costumes and 16 is the webbing cheat. Flags of 3 mean that a row has a code and
// can also be bought.
const row_text rows[g_max_bc] = {
  {3, "Bowling", "tumblequork", 10000, 0, "Bonus training level available:  Knobble Bowling!", "Garbage Text"},
  {2, "Harrake Movie", "no cheat code", 20000, 0, "A bonus movie with Harrake is available in the Gallery.",
   "no internal desc"},
  {2, "Zelbore Movie", "no cheat code", 30000, 0, "A bonus movie with Zelbore is available in the Gallery.",
   "no internal desc"},
  {2, "Dorra Wellam", "no cheat code", 99999, 2, "Play the game as Dorra Wellam.", "dorrastudent"},
  {2, "Wrestler Tarnok", "no cheat code", 99999, 2, "Play the game using the Wrestling Costume instead of Tarnok.",
   "kivorawrestle"},
  {2, "Veko Brel Tarnok", "no cheat code", 99999, 2, "Play the game with Veko Brel\x92s design for Tarnok.",
   "brelkivora"},
  {2, "Green Grimbo", "no cheat code", 99999, 2, "Play As QZ", "plrgrimbo"},
  {1, "no item name", "mapletrocken", 0, 2, "qvkivora", nullptr},
  {1, "no item name", "vobbinflarket", 0, 2, "zelbkivora", nullptr},
  {1, "no item name", "dwalk", 0, 2, "scikivora", nullptr},
  {1, "no item name", "dravitop", 0, 2, "thugkivora", nullptr},
  {1, "no item name", "plombusker", 0, 2, "btgkivora", nullptr},
  {1, "no item name", "wexmolan", 0, 2, "sthkivora", nullptr},
  {1, "no item name", "ferrowbinklet", 0, 2, "helikivora", nullptr},
  {1, "no item name", "gulvatin", 0, 2, "freakkivora", nullptr},
  {1, "no item name", "snobquat", 0, 2, "copkivora", nullptr},
  {3, "Unlimited Webbing", "tulipzarmonkey", 50000, 1, "Never run out of webbing when this feature is on.",
   "Got webbing?"},
  {1, "no item name", "fintz", 0, 1, "Tarnok eats his spinach!", nullptr},
  {1, "no item name", "quibens", 0, 1, "Get me outta here!", nullptr},
  {1, "no item name", "yodplenk", 0, 1, "Gimme all levels!", nullptr},
  {1, "no item name", "quarvelim", 0, 1, "Tarnok takes the red pill!", nullptr},
  {1, "no item name", "brinkfallows", 0, 1, "Over-sized egos all around!", nullptr},
  {1, "no item name", "cloverdunk", 0, 1, "Bigger isn't always better!", nullptr},
  {1, "no item name", "wimblepastiche", 0, 1, "Send in the clowns!", nullptr},
  {1, "no item name", "pickleharbor", 0, 1, "Through the eyes of Tarnok!", nullptr},
  {1, "no item name", "morbaxen", 0, 1, "Super coolant!", nullptr},
};

// A text that names no key is looked up under "$" and the text; one that already names a
// key loses its "$" instead.
stringx unlock_text(const char* text)
{
  // The text behind the "$" is returned as it stands, without a lookup.
  if (text[0] == '$')
    return stringx(text + 1);
  const stringx key = stringx("$") + text;
  // Starts as the key, so without a localize manager "Bowling" comes back as "$Bowling".
  stringx out = key;
  if (localize_manager::instance)
    localize_manager::instance->get_variable_value(key, out);
  return out;
}
} // namespace

void fill_unlockables()
{
  for (int i = 0; i < g_max_bc; ++i)
  {
    const row_text& r = rows[i];
    // The code and the internal name are not localised. Row 7 has no internal name and takes the
    // raw "qvkivora", not the looked-up description, so the value stays the same in every
    // language.
    g_bc[i] = bc{r.flags, unlock_text(r.name), stringx(r.code), r.points, r.group, unlock_text(r.description),
                 stringx(r.internal_name ? r.internal_name : r.description)};
  }
}
