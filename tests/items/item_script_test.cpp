/*
 * Links a small level script to items loaded from scene text, then reads the script's static
 * numbers to see which of its functions ran. A handler adds one to its own word, so a value of 1
 * means exactly one run since the level linked. The tests load a level, drive the item directly or
 * through the hero and the frames, and compare those words.
 */
#include "item_level.h"

#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/item.h"
#include "script/script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Statics: 0 to 16 count the gem's five signals, 20 the callbacks runs, 24 the item the
// last run was given, 28 the preload runs; numbers_init() clears them as the level links.
std::string gem_script()
{
  std::string s = "object _items global\nstatic 64\nfunction _items()\n";
  const char* signals[] = {"PICKUP", "USE", "SCHWING", "DETONATE", "ARMED"};
  // The handlers are bound to the entity GEM by name, which is why each scene here holds one.
  for (const char* sig : signals)
    s += std::string("psh obj entity GEM\npsh objsig item::") + sig + "\nsevt func _items on_" + sig + "\n";
  s += "ret\nend\n";
  int offset = 0;
  for (const char* sig : signals)
  {
    // Offsets follow the order of signals[], four bytes apart: USE is second, so on_USE adds one
    // at offset 4.
    const std::string at = std::to_string(offset);
    s += std::string("function on_") + sig + "()\npsh static _items " + at + "\npsh imm 1\nadd\npop static _items " +
         at + "\nret\nend\n";
    offset += 4;
  }
  s += "function gem_callbacks(item)\npsh static _items 20\npsh imm 1\nadd\npop static _items 20\n"
       "psh local -4\npop static _items 24\nret\nend\n"
       "function gem_preload()\npsh static _items 28\npsh imm 1\nadd\npop static _items 28\nret\nend\n"
       "function numbers_init()\n";
  for (int at = 0; at <= 28; at += 4)
    s += "psh imm 0\npop static _items " + std::to_string(at) + "\n";
  return s + "ret\nend\n";
}

using item_scripts = item_level;
} // namespace

TEST_F(item_scripts, each_item_runs_its_callbacks_and_its_preload_once_given_the_item)
{
  write_item("gem", {"INVENTORY"});
  ASSERT_EQ(load("entity GEM items\\gem pos 4 1 4 chunkend\n", gem_script()), "");
  item* gem = named_item("GEM");
  // Loading initializes the gem among the entities and again among the items.
  EXPECT_EQ(script_num(20), 1.0f);
  EXPECT_EQ(script_handles::find_as<entity>(script_word(24)), gem);
  // Starting the item again must not run gem_callbacks again, so the count stays at 1.
  gem->initialize();
  gem->spawn_item_script();
  EXPECT_EQ(script_num(20), 1.0f);

  EXPECT_EQ(script_num(28), 0.0f);
  gem->preload();
  gem->preload();
  EXPECT_EQ(script_num(28), 1.0f);

  // Taken as new, the gem does not run its callbacks a second time.
  place(gem, {-4.0f, 1.0f, 0.0f});
  frames(1);
  ASSERT_TRUE(gem->is_picked_up());
  EXPECT_EQ(script_num(20), 1.0f);
}

TEST_F(item_scripts, a_copy_is_an_item_of_its_own_and_runs_them_once_too)
{
  write_item("gem", {"INVENTORY"});
  ASSERT_EQ(load("entity GEM items\\gem pos 4 1 4 chunkend\nentity GEM_TWO items\\gem pos 4 1 3 chunkend\n",
                 gem_script()),
            "");
  // Both entities come from the file gem, so gem_callbacks runs for each; the later one in the
  // scene leaves its handle at 24.
  EXPECT_EQ(script_num(20), 2.0f);
  EXPECT_EQ(script_handles::find_as<entity>(script_word(24)), named_item("GEM_TWO"));
}

TEST_F(item_scripts, an_item_without_its_functions_runs_nothing_and_reports_nothing)
{
  // The item file's name selects the functions, not the entity's id: this GEM is made from rock,
  // and the script defines only gem_ functions.
  write_item("rock", {"INSTANT"});
  ASSERT_EQ(load("entity GEM items\\rock pos 4 1 4 chunkend\n", gem_script()), "");
  named_item("GEM")->preload();
  EXPECT_EQ(script_num(20), 0.0f);
  EXPECT_EQ(script_num(28), 0.0f);
}

TEST_F(item_scripts, the_five_item_signals_reach_the_level_script)
{
  write_item("gem", {"INVENTORY"});
  ASSERT_EQ(load("entity GEM items\\gem pos -4 1 0 chunkend\n", gem_script()), "");
  item* gem = named_item("GEM");
  frames(1);
  ASSERT_EQ(hero()->get_item(0), gem);
  hero()->use_item(gem);
  // Dropped back into the level by its carrier.
  hero()->disgorge_items(nullptr);
  EXPECT_FALSE(gem->is_picked_up());
  // Only these two are raised by hand; the pickup, use and drop above must have raised the other
  // three.
  gem->raise_signal(item::DETONATE);
  gem->raise_signal(item::ARMED);
  frames(1);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(script_num(4 * i), 1.0f) << gem->get_signal_name(static_cast<unsigned short>(item::PICKUP + i));
}
