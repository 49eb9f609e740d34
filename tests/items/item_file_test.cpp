/*
 * Loads item files through small scenes and checks what the items hold: type, counts, icon
 * settings, linked items and the model a count selects. A test writes its entity files first, then
 * calls load, whose returned text holds the reports, and looks the items up by upper-case name.
 * New-format items take their values from a separate .enx file, old-format ones from the .ent
 * itself. Linked items are made while the linking file is still open, so links leading back to it
 * fail. Morphable items choose their model during a frame.
 */
#include "item_level.h"

#include "core/chunk_file.h"
#include "entity/item.h"
#include "entity/visual_item.h"
#include "tools/text_mesh_writer.h"
#include "visual/visual_rep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The text of a load may hold several reports, so the tests look for a part of it.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using item_files = item_level;
using linked_items = item_level;
using morphable_items = item_level;
} // namespace

TEST_F(item_files, usage_words_name_their_types)
{
  std::string lines;
  // The loop includes PERMANENT, so a type placed after it would go untested. i % 5 keeps z
  // between 0 and 4 however many types there are.
  for (int i = 0; i <= item::PERMANENT; ++i)
  {
    const std::string name = "kind" + std::to_string(i);
    write_item(name, {item::usage_type_words[i]});
    lines += "entity " + name + " items\\" + name + " pos 0 1 " + std::to_string(i % 5) + " chunkend\n";
  }
  const std::string out = load(lines);
  EXPECT_EQ(out, "");
  for (int i = 0; i <= item::PERMANENT; ++i)
  {
    // Names are in upper case after loading, hence KIND for a file written as kind.
    const std::string name = "KIND" + std::to_string(i);
    const item* it = named_item(name.c_str());
    ASSERT_NE(it, nullptr) << name;
    EXPECT_EQ(it->usage_type, i) << item::usage_type_words[i];
    EXPECT_EQ(it->name, stringx(name.c_str()));
  }
  // The loop writes and checks through the same table, so it could pass even with the words in
  // another order than the enum. These two checks tie words to named values.
  EXPECT_STREQ(item::usage_type_words[item::GUN], "GUN");
  EXPECT_STREQ(item::usage_type_words[item::STRENGTH], "STRENGTH");
}

TEST_F(item_files, the_section_sets_counts_maximum_scale_and_orientation)
{
  // After the usage word come count, maximum, icon scale and interface orientation. The item
  // written with the word alone shows the defaults: 1, 10, 1.0 and 225.
  write_item("plain", {"INVENTORY"});
  write_item("full", {"INVENTORY", 4, 20, 2.0f, 90.0f});
  EXPECT_EQ(load("entity PLAIN items\\plain pos 0 1 0 chunkend\nentity FULL items\\full pos 0 1 2 chunkend\n"), "");
  struct row
  {
    const char* name;
    int count, max;
    float scale, orientation;
  };
  for (const row& r : {row{"PLAIN", 1, 10, 1.0f, 225.0f}, row{"FULL", 4, 20, 2.0f, 90.0f}})
  {
    const item* it = named_item(r.name);
    ASSERT_NE(it, nullptr) << r.name;
    EXPECT_EQ(it->get_count(), r.count) << r.name;
    // The initial count is set along with the count, so the 4 in the file appears in both.
    EXPECT_EQ(it->get_initial_count(), r.count) << r.name;
    EXPECT_EQ(it->get_max_count(), r.max) << r.name;
    EXPECT_FLOAT_EQ(it->get_icon_scale(), r.scale) << r.name;
    EXPECT_FLOAT_EQ(it->get_interface_orientation(), r.orientation) << r.name;
    EXPECT_FALSE(it->is_linked_item()) << r.name;
  }
}

TEST_F(item_files, bad_words_are_reported_and_reading_goes_on)
{
  disc.write("items\\odd.ent", write_item_ent("odd"));
  // The first word after item: is taken as the usage type, so SHINY is reported as a type and
  // sparkle as a keyword. Neither stops the reader: the type stays UNSET and count 6 is still
  // taken.
  disc.write("items\\odd.enx", "item:\nSHINY\nsparkle\ncount 6\nchunkend\n");
  const std::string out = load("entity ODD items\\odd pos 0 1 0 chunkend\n");
  EXPECT_TRUE(contains(out, "invalid usage type: SHINY")) << out;
  EXPECT_TRUE(contains(out, "odd.enx: unknown keyword 'sparkle' in item section")) << out;
  const item* it = named_item("ODD");
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->usage_type, item::UNSET);
  EXPECT_EQ(it->get_count(), 6);
}

// A section without its usage word would otherwise read the next section's words as its own.
TEST_F(item_files, an_empty_item_section_ends_at_its_own_chunkend)
{
  write_item("key", {"INVENTORY"});
  disc.write("items\\hollow.ent", write_item_ent("hollow"));
  // Here chunkend stands where the usage word belongs. It is reported as an invalid type and still
  // closes the section, so the linked items after it are read as a section of their own.
  disc.write("items\\hollow.enx", "item:\nchunkend\n" + write_linked_items_section({"key"}));
  const std::string out = load("entity HOLLOW items\\hollow pos 0 1 0 chunkend\n");
  EXPECT_TRUE(contains(out, "invalid usage type: chunkend")) << out;
  const item* it = named_item("HOLLOW");
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->usage_type, item::UNSET);
  ASSERT_EQ(it->get_num_items(), 1) << out;
  EXPECT_EQ(it->get_item(0)->name, stringx("KEY"));
}

TEST_F(item_files, a_new_format_item_without_its_extension_file_is_reported)
{
  disc.write("items\\bare.ent", write_item_ent("bare"));
  const std::string out = load("entity BARE items\\bare pos 0 1 0 chunkend\n");
  EXPECT_TRUE(contains(out, "File items\\bare.enx not found, for an entity which requires it.")) << out;
  // The item is made all the same; without the .enx it merely has no usage type.
  const item* it = named_item("BARE");
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->usage_type, item::UNSET);
}

// An old-format file keeps only its usage type and name; the scene's "item" block sets the
// count of either format.
TEST_F(item_files, counts_come_from_the_new_format_file_or_the_scene_block)
{
  struct row
  {
    const char* name;
    bool old_format;
    const char* scene_block;
    int count, max;
  };
  // Each file says count 5 and maximum 20. The new format keeps both, and a scene block replaces
  // just the count, giving 2 and 20. The old format leaves the defaults 1 and 10, so its block
  // gives 7 and 10.
  const row rows[] = {
      {"new_plain", false, "", 5, 20},
      {"new_block", false, "item count 2 chunkend ", 2, 20},
      {"old_plain", true, "", 1, 10},
      {"old_block", true, "item count 7 chunkend ", 7, 10},
  };
  std::string lines;
  // z is raised by 2 before it is used, so the four items stand at -2, 0, 2 and 4.
  float z = -4.0f;
  for (const row& r : rows)
  {
    const item_section_source s{"HEALTH", 5, 20};
    if (r.old_format)
      disc.write(std::string("items\\") + r.name + ".ent", write_old_format_item("ITEM", s));
    else
      write_item(r.name, s);
    lines += std::string("entity ") + r.name + " items\\" + r.name + " pos 2 1 " + std::to_string(z += 2.0f) + " " +
             r.scene_block + "chunkend\n";
  }
  EXPECT_EQ(load(lines), "");
  for (const row& r : rows)
  {
    stringx upper(r.name);
    upper.to_upper();
    const item* it = named_item(upper.c_str());
    ASSERT_NE(it, nullptr) << r.name;
    EXPECT_EQ(it->usage_type, item::HEALTH) << r.name;
    EXPECT_EQ(it->name, upper) << r.name;
    EXPECT_EQ(it->get_count(), r.count) << r.name;
    EXPECT_EQ(it->get_max_count(), r.max) << r.name;
  }
  // A plain old-format item lets go of the file it was read from last: it opens again.
  chunk_file again;
  // old_block is the last row and so the last file read. If it were still held, this open would be
  // refused and the mode would be 0.
  again.open(stringx("items\\old_block.ent"), chunk_file::text_only | 1);
  EXPECT_NE(again.get_mode(), 0);
}

TEST_F(item_files, copies_of_one_file_take_its_values_and_their_own_counts)
{
  write_item("gem", {"INVENTORY", 3, 12, 1.5f, 45.0f});
  // The scene block belongs to GEM_A alone: its 9 must not reach GEM_B, which is made from the
  // same file and has that file's 3.
  EXPECT_EQ(load("entity GEM_A items\\gem pos 0 1 0 item count 9 chunkend chunkend\n"
                 "entity GEM_B items\\gem pos 0 1 3 chunkend\n"),
            "");
  const item* a = named_item("GEM_A");
  const item* b = named_item("GEM_B");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->get_count(), 9);
  EXPECT_EQ(b->get_count(), 3);
  EXPECT_EQ(b->get_initial_count(), 3);
  EXPECT_EQ(b->usage_type, item::INVENTORY);
  // The name comes from the file, not from the entity id GEM_B in the scene.
  EXPECT_EQ(b->name, stringx("GEM"));
  EXPECT_EQ(b->get_max_count(), 12);
  EXPECT_FLOAT_EQ(b->get_icon_scale(), 1.5f);
  EXPECT_FLOAT_EQ(b->get_interface_orientation(), 45.0f);
}

TEST_F(linked_items, are_made_marked_and_carried_by_their_item)
{
  write_item("key", {"INVENTORY"});
  // A look-alike where the name alone is found: the link names its own folder.
  write_item("coin", {"INSTANT", 2});
  // Both coins would be named COIN, so type and count tell them apart: INSTANT and 2 in items,
  // INVENTORY and 5 in the vault folder.
  disc.write("levels\\vault\\coin.ent", write_item_ent("coin"));
  disc.write("levels\\vault\\coin.enx", write_item_enx({"INVENTORY", 5}));
  write_item("chest", {"INVENTORY"}, write_linked_items_section({"key", "levels\\vault\\coin"}));
  EXPECT_EQ(load("entity CHEST items\\chest pos 0 1 0 chunkend\n"), "");
  const item* chest = named_item("CHEST");
  ASSERT_NE(chest, nullptr);
  // The items are carried in the order the section lists them, key before coin.
  ASSERT_EQ(chest->get_num_items(), 2);
  EXPECT_EQ(chest->get_item(0)->name, stringx("KEY"));
  EXPECT_EQ(chest->get_item(1)->name, stringx("COIN"));
  EXPECT_EQ(chest->get_item(1)->usage_type, item::INVENTORY) << "made from the folder the link names";
  EXPECT_EQ(chest->get_item(1)->get_count(), 5);
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(chest->get_item(static_cast<unsigned>(i))->is_linked_item()) << i;
  // The mark belongs to items made through a link, not to the item that links them.
  EXPECT_FALSE(chest->is_linked_item());
}

TEST_F(linked_items, an_entity_that_is_no_item_is_reported_and_left_alone)
{
  // This file loads without trouble, but what it makes is a plain entity.
  disc.write("items\\rock.ent", "NEWENT\nnode rock\nentity\nchunkend\n");
  known("rock");
  write_item("chest", {"INVENTORY"}, write_linked_items_section({"rock"}));
  const std::string out = load("entity CHEST items\\chest pos 0 1 0 chunkend\n");
  EXPECT_TRUE(contains(out, "CHEST linked item: entity ROCK is not an item")) << out;
  // The link is dropped after the report, and the chest itself still loads.
  EXPECT_EQ(named_item("CHEST")->get_num_items(), 0);
}

// The file manager does not open a file that is being read; an item file whose links lead
// back to it is therefore reported and the copy made on the way left out.
TEST_F(linked_items, links_leading_back_to_a_file_being_read_are_reported_and_left_out)
{
  {
    // A refused open shows as mode 0. The inner block ends before the scene is loaded, so neither
    // reader is still holding a file by then.
    disc.write("items\\open.enx", "item:\nINSTANT\nchunkend\n");
    chunk_file first, second;
    first.open(stringx("items\\open.enx"), chunk_file::text_only | 1);
    ASSERT_NE(first.get_mode(), 0);
    second.open(stringx("items\\open.enx"), chunk_file::text_only | 1);
    EXPECT_EQ(second.get_mode(), 0) << "a file being read is not opened a second time";
  }
  // mirror links to itself, while left and right link to each other. Reading left makes a RIGHT,
  // whose own link asks for left.enx; that file is still open, so the second LEFT does not become
  // an item and is left out.
  write_item("mirror", {"INVENTORY"}, write_linked_items_section({"mirror"}));
  write_item("left", {"INVENTORY"}, write_linked_items_section({"right"}));
  write_item("right", {"INVENTORY"}, write_linked_items_section({"left"}));
  const std::string out =
      load("entity MIRROR items\\mirror pos 0 1 0 chunkend\nentity LEFT items\\left pos 0 1 3 chunkend\n");
  EXPECT_TRUE(contains(out, "mirror.enx could not be opened")) << out;
  EXPECT_TRUE(contains(out, "MIRROR linked item: entity MIRROR is not an item")) << out;
  EXPECT_TRUE(contains(out, "left.enx could not be opened")) << out;
  EXPECT_TRUE(contains(out, "RIGHT linked item: entity LEFT is not an item")) << out;
  EXPECT_EQ(named_item("MIRROR")->get_num_items(), 0);
  const item* left = named_item("LEFT");
  // The loop is cut at its second step: the LEFT of the scene keeps its RIGHT, and that RIGHT
  // carries nothing.
  ASSERT_EQ(left->get_num_items(), 1);
  EXPECT_EQ(left->get_item(0)->name, stringx("RIGHT"));
  EXPECT_EQ(left->get_item(0)->get_num_items(), 0);
}

namespace
{
// The coin stack's three models: none, a few and many coins.
void write_coin_models(const disc_fixture& disc)
{
  // The three files hold the same square mesh, which is enough because the tests compare which
  // model an item points to, not its shape.
  for (const char* m : {"coin_none", "coin_few", "coin_many"})
    disc.write(std::string("items\\") + m + ".txtmesh", write_text_mesh(square_mesh()));
}

// Each entry gives the low end, the high end and the model, with both ends included. A high end of
// -1 means no upper limit, so a count of 900 falls in the last range.
const std::vector<morph_range_source> coin_ranges = {
    {0, 0, "coin_none.txtmesh"}, {1, 4, "coin_few.txtmesh"}, {5, -1, "coin_many.txtmesh"}};
} // namespace

TEST_F(morphable_items, show_the_model_of_the_first_range_their_count_enters)
{
  write_coin_models(disc);
  disc.write("items\\coins.ent",
             write_old_format_item("MORPHABLE_ITEM", {"INVENTORY", 5}, write_morph_ranges_section(coin_ranges)));
  // The ranges of CROSS overlap: 2 and 3 also lie within 0 to 10. This separates entering a range
  // from merely being inside one.
  disc.write("items\\cross.ent",
             write_old_format_item("MORPHABLE_ITEM", {"INVENTORY"},
                                   write_morph_ranges_section({{0, 10, "coin_none.txtmesh"}, {2, 3, "coin_few.txtmesh"}})));
  EXPECT_EQ(load("entity COINS items\\coins pos 0 1 0 item count 5 chunkend chunkend\n"
                 "entity CROSS items\\cross pos 0 1 3 chunkend\n"),
            "");
  // Loading a path again has to give the same model object the items use, since the steps below
  // compare pointers.
  const visual_rep* none = load_new_visual_rep(stringx("items\\coin_none.txtmesh"), 0);
  const visual_rep* few = load_new_visual_rep(stringx("items\\coin_few.txtmesh"), 0);
  const visual_rep* many = load_new_visual_rep(stringx("items\\coin_many.txtmesh"), 0);
  ASSERT_NE(many, nullptr);
  auto* coins = static_cast<morphable_item*>(named_item("COINS"));
  auto* cross = static_cast<morphable_item*>(named_item("CROSS"));
  ASSERT_TRUE(coins && coins->is_a_morphable_item());
  ASSERT_EQ(coins->get_ranges().size(), 3u);
  EXPECT_EQ(coins->get_ranges()[2]->high, -1);
  EXPECT_EQ(coins->get_ranges()[2]->visrep, stringx("items\\coin_many.txtmesh"));
  // -1 means that no count has been shown yet.
  EXPECT_EQ(coins->get_shown_count(), -1);

  struct step
  {
    morphable_item* it;
    int count;
    const visual_rep* shown;
  };
  // The first frame picks a model though the count did not change; a count in the range
  // shown keeps it; a range holding both the old and the new count is passed over; a count
  // that enters no new range leaves the model as it was.
  const step steps[] = {{coins, 5, many}, {coins, 3, few}, {coins, 1, few}, {coins, 0, none},
                        {coins, 900, many}, {cross, 1, none}, {cross, 2, few}, {cross, 5, few},
                        {cross, 11, few}, {cross, 0, none}};
  // The steps build on each other, so their order matters. For CROSS, going from 1 to 2 passes
  // over 0 to 10, which holds both, and enters 2 to 3, so few shows. At 5 and 11 no range is newly
  // entered. Going from 11 to 0 enters 0 to 10 and none shows.
  for (const step& s : steps)
  {
    // While nothing has been shown the count stays as loaded, so the first COINS step checks the
    // first choice of a model and not a change.
    if (s.it->get_shown_count() != -1)
      s.it->set_count(s.count);
    frames(1);
    EXPECT_EQ(s.it->get_vrep(), s.shown) << s.it->name.c_str() << " " << s.count;
    EXPECT_EQ(s.it->get_shown_count(), s.count);
  }
}

TEST_F(morphable_items, keep_the_values_of_a_later_item_section_and_their_copies_keep_the_ranges)
{
  write_coin_models(disc);
  // The file has two item sections: INVENTORY with 5 and 50, then GUN with 7, 30 and scale 2. The
  // later one wins, and its counts are kept, unlike those of a plain old-format item.
  disc.write("items\\coins.ent", write_old_format_item("MORPHABLE_ITEM", {"INVENTORY", 5, 50},
                                                       write_item_section({"GUN", 7, 30, 2.0f}) +
                                                           write_morph_ranges_section(coin_ranges)));
  EXPECT_EQ(load("entity PILE_A items\\coins pos 0 1 0 chunkend\nentity PILE_B items\\coins pos 0 1 3 chunkend\n"),
            "");
  auto* a = static_cast<morphable_item*>(named_item("PILE_A"));
  auto* b = static_cast<morphable_item*>(named_item("PILE_B"));
  ASSERT_TRUE(a && b && b->is_a_morphable_item());
  for (const morphable_item* it : {a, b})
  {
    EXPECT_EQ(it->usage_type, item::GUN);
    EXPECT_EQ(it->get_count(), 7);
    EXPECT_EQ(it->get_max_count(), 30);
    EXPECT_FLOAT_EQ(it->get_icon_scale(), 2.0f);
    ASSERT_EQ(it->get_ranges().size(), coin_ranges.size());
    for (std::size_t i = 0; i < coin_ranges.size(); ++i)
    {
      EXPECT_EQ(it->get_ranges()[i]->low, coin_ranges[i].low);
      EXPECT_EQ(it->get_ranges()[i]->high, coin_ranges[i].high);
      // The file gives a bare mesh name and the item stores it with the folder in front:
      // coin_few.txtmesh becomes items\coin_few.txtmesh.
      EXPECT_EQ(it->get_ranges()[i]->visrep, stringx(("items\\" + coin_ranges[i].visrep).c_str()));
    }
  }
  // Comparing addresses shows that the two piles do not share one list.
  EXPECT_NE(&a->get_ranges(), &b->get_ranges());
  EXPECT_TRUE(b->is_visible());
  // The model is chosen in a frame. The count of 7 lies in the range from 5 upwards, so the pile
  // shows many coins.
  frames(1);
  EXPECT_EQ(b->get_vrep(), load_new_visual_rep(stringx("items\\coin_many.txtmesh"), 0));
}

TEST_F(morphable_items, report_unknown_words_and_a_range_cut_short)
{
  write_coin_models(disc);
  // Valid text follows the first bad word, so reading has to go on after it. The last range breaks
  // off after 3 and meets chunkend where its model belongs.
  disc.write("items\\odd.ent", "MORPHABLE_ITEM\n" + write_item_section({"INVENTORY"}) +
                                   "glitter\nmorph_ranges:\nrange 0 coin_few.txtmesh\nwobble\nrange 3\nchunkend\n");
  const std::string out = load("entity ODD items\\odd pos 0 1 0 chunkend\n");
  EXPECT_TRUE(contains(out, "odd.ent: unknown keyword 'glitter' in morphable_item section")) << out;
  EXPECT_TRUE(contains(out, "odd.ent: unknown keyword 'wobble' in morph_ranges section")) << out;
  EXPECT_TRUE(contains(out, "odd.ent: range 3 without a model in morph_ranges section")) << out;
  const auto* odd = static_cast<const morphable_item*>(named_item("ODD"));
  ASSERT_NE(odd, nullptr);
  // The broken range is not stored, while the one read before it is kept.
  ASSERT_EQ(odd->get_ranges().size(), 1u);
  EXPECT_EQ(odd->get_ranges()[0]->low, 0);
}
