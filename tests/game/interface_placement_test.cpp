// Interface placement files: read from "interface\" through the file manager, merged into one
// table, each element pulled in from the screen's edges at the end of its chunk.
#include "game/interface_placement.h"

#include "support/disc_fixture.h"
#include "support/world_fixture.h"
#include "tools/placement_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Each test writes its files to a disc of its own and reads them into one table. The table lives
// as long as the test, so a second read() merges into what the first left, which the level-file
// test relies on.
class placement_files : public testing::Test
{
protected:
  void put(const std::string& name, const std::vector<placement_widget>& widgets, bool end_tag = true)
  {
    disc.write("interface\\" + name + ".fe", write_placement_file(widgets, end_tag));
  }
  // The reports made while the file is read.
  std::string read(const char* name)
  {
    return reports_of([&] { table.read(stringx(name), false); });
  }

  disc_fixture disc;
  interface_placement table;
};

placement_widget at(const char* name, const char* x, const char* y)
{
  return {name, {{"pos_x", x}, {"pos_y", y}}};
}
} // namespace

// The middle of the screen is left alone and a position outside it moves inwards by a fixed
// amount: x below 256 gains 30, x above 384 loses 20, y below 192 gains 50 and y above 288 loses
// 40.
TEST_F(placement_files, positions_are_pulled_in_from_the_edges_as_each_chunk_ends)
{
  struct row
  {
    const char* x;
    const char* y;
    float want_x;
    float want_y;
  };
  // The first four rows stand on both sides of each limit: 255 becomes 285 but 256 stays, 384
  // stays but 385 becomes 365. The pull is a single step and not a clamp, so -40 only reaches -10
  // and is still off the screen.
  const row rows[] = {
      {"255", "191", 285.0f, 241.0f}, {"256", "192", 256.0f, 192.0f}, {"384", "288", 384.0f, 288.0f},
      {"385", "289", 365.0f, 249.0f}, {"10", "470", 40.0f, 430.0f},   {"-40", "-100", -10.0f, -50.0f},
  };
  std::vector<placement_widget> widgets;
  for (std::size_t i = 0; i < std::size(rows); ++i)
    widgets.push_back(at(("E" + std::to_string(i)).c_str(), rows[i].x, rows[i].y));
  put("edges", widgets);
  EXPECT_EQ(read("edges"), "");
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const pstring name(("e" + std::to_string(i)).c_str());
    SCOPED_TRACE(rows[i].x);
    EXPECT_EQ(table.get_pos_x(name), rows[i].want_x);
    EXPECT_EQ(table.get_pos_y(name), rows[i].want_y);
  }
}

TEST_F(placement_files, a_level_file_changes_what_it_names_and_the_pull_applies_again)
{
  put("global_widgets", {{"INTERFACE-HERO_STATUS", {{"pos_x", "10"}, {"pos_y", "300"}, {"width", "48"}, {"scale", "2"}}},
                         {"interface-compass", {{"layer", "3"}, {"flags", "-7"}}}});
  // The hero status is named again without a position, yet its chunk end pulls the stored one once
  // more. So x goes 10, 40, 70, while y, at 260 after the first file, lies between 192 and 288 and
  // stays.
  put("level", {{"interface-hero_status", {{"height", "20"}}}, {"extra", {{"alignx", "0.5"}, {"aligny", "1"}}}});
  EXPECT_EQ(read("global_widgets"), "");
  EXPECT_EQ(read("level"), "");
  const pstring status("interface-hero_status");
  EXPECT_EQ(table.get_pos_x(status), 70.0f) << "10, then 40 after the global file, then 70";
  EXPECT_EQ(table.get_pos_y(status), 260.0f) << "300 becomes 260, which then stays";
  EXPECT_EQ(table.get_width(status), 48.0f) << "kept from the global file";
  EXPECT_EQ(table.get_height(status), 20.0f);
  EXPECT_EQ(table.get_scale(status), 2.0f);
  EXPECT_EQ(table.get_layer(pstring("INTERFACE-COMPASS")), 3);
  EXPECT_EQ(table.get_flags(pstring("interface-compass")), -7);
  // Three rather than four, because the level's hero status updates the element already there and
  // only the extra one is appended.
  ASSERT_EQ(table.get_elements().size(), 3u) << "the global file's elements first, one per name";
  EXPECT_EQ(table.get_elements()[2]->name, pstring("EXTRA"));
  EXPECT_EQ(table.get_elements()[2]->alignx, 0.5f);
  EXPECT_EQ(table.get_elements()[2]->aligny, 1.0f);
}

TEST_F(placement_files, an_element_missing_answers_zero_and_a_scale_of_one)
{
  // The table holds an element with a position other than zero, so the zeros below come from the
  // miss and not from an empty table.
  put("one", {at("here", "300", "200")});
  read("one");
  const pstring absent("elsewhere");
  EXPECT_EQ(table.get_pos_x(absent), 0.0f);
  EXPECT_EQ(table.get_pos_y(absent), 0.0f);
  EXPECT_EQ(table.get_width(absent), 0.0f);
  EXPECT_EQ(table.get_height(absent), 0.0f);
  EXPECT_EQ(table.get_scale(absent), 1.0f);
  EXPECT_EQ(table.get_layer(absent), 0);
  EXPECT_EQ(table.get_flags(absent), 0);
  EXPECT_EQ(table.find(absent), nullptr);
}

TEST_F(placement_files, asking_for_the_same_element_twice_searches_the_list_once)
{
  put("two", {at("first", "300", "200"), at("second", "300", "200")});
  read("two");
  // The first call searches and the second, differing only in case, reuses the element found. The
  // search for "nowhere" makes two, and as a miss does not replace the remembered element, the
  // last request needs no third.
  table.get_pos_x(pstring("second"));
  table.get_pos_y(pstring("SECOND"));
  EXPECT_EQ(table.get_searches(), 1);
  table.get_pos_x(pstring("nowhere"));
  table.get_pos_x(pstring("second"));
  EXPECT_EQ(table.get_searches(), 2) << "a miss searches and leaves the element found before";
}

TEST_F(placement_files, unknown_keywords_are_reported_with_the_file_and_skipped)
{
  // Only the unknown word itself is skipped, not a value after it. So "red" is taken for a keyword
  // and reported in turn, before pos_x is read as usual.
  put("odd", {{"dial", {{"colour", "red"}, {"pos_x", "300"}}}});
  disc.write("interface\\top.fe", "gadget\nwidget w pos_y 200 chunkend\nchunkend\n");
  const std::string inside = read("odd");
  EXPECT_NE(inside.find("odd.fe: unknown chunk 'colour' for widget 'dial'"), std::string::npos) << inside;
  EXPECT_NE(inside.find("unknown chunk 'red' for widget 'dial'"), std::string::npos) << "the value is the next token";
  EXPECT_EQ(table.get_pos_x(pstring("dial")), 300.0f) << "reading goes on";
  const std::string top = read("top");
  EXPECT_NE(top.find("top.fe: unknown chunk 'gadget'"), std::string::npos) << top;
  EXPECT_EQ(table.get_pos_y(pstring("w")), 200.0f) << "reading goes on";
}

TEST_F(placement_files, a_missing_file_is_not_an_error)
{
  EXPECT_EQ(read("global_widgets"), "");
  EXPECT_TRUE(table.get_elements().empty());
}

TEST_F(placement_files, a_file_ending_inside_a_chunk_keeps_the_element_as_read_without_the_pull)
{
  // The first widget closes its chunk and is pulled from 10 to 40. The second has neither its own
  // end nor the file's, so the pull, which waits for the chunk's end, never comes and x remains
  // 10.
  put("cut", {at("whole", "10", "200"), {"cut", {{"pos_x", "10"}, {"width", "5"}}, false}}, false);
  const std::string heard = read("cut");
  EXPECT_NE(heard.find("cut.fe: the file ends inside its widget 'cut' block"), std::string::npos) << heard;
  EXPECT_EQ(table.get_pos_x(pstring("whole")), 40.0f);
  EXPECT_EQ(table.get_pos_x(pstring("cut")), 10.0f);
  EXPECT_EQ(table.get_width(pstring("cut")), 5.0f);
  EXPECT_EQ(table.get_elements().size(), 2u);
}

// A value its field's use cannot take (off every screen, a size below nothing, a layer the
// widgets do not have, too many digits for a whole number) is reported, naming the file, the
// field and the widget, and the element keeps what it had.
TEST_F(placement_files, values_outside_what_a_field_allows_are_reported_and_not_used)
{
  struct row
  {
    const char* keyword;
    const char* value;
    bool taken;
  };
  const row rows[] = {
      {"pos_x", "1e20", false},  {"pos_y", "-99999999", false}, {"width", "-5", false},
      {"height", "4096", true},  {"scale", "-1", false},        {"scale", "0.5", true},
      {"layer", "13", false},    {"layer", "12", true},         {"layer", "99999999999", false},
      {"flags", "-1", true},     {"pos_x", "-300", true},
  };
  // A widget whose chunk gives no field, as the file makes it.
  interface_placement plain;
  // Even a position the file does not give goes through the pull, so the values to compare with
  // come from a widget that was read, not from constants.
  disc.write("interface\\plain.fe", "widget w chunkend chunkend");
  EXPECT_EQ(reports_of([&] { plain.read(stringx("plain"), false); }), "");
  const interface_element& none = *plain.get_elements().front();
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.keyword) + " " + r.value);
    interface_placement fresh;
    disc.write("interface\\odd.fe", std::string("widget w ") + r.keyword + " " + r.value + " chunkend chunkend");
    const std::string heard = reports_of([&] { fresh.read(stringx("odd"), false); });
    const interface_element& placed = *fresh.get_elements().front();
    // The last branch takes whatever keyword is left as flags, so a row with a new keyword needs a
    // branch of its own. A taken row must also end on a value that differs from the plain
    // widget's, or it looks refused.
    const bool changed = std::string(r.keyword) == "pos_x"    ? placed.pos_x != none.pos_x
                         : std::string(r.keyword) == "pos_y"  ? placed.pos_y != none.pos_y
                         : std::string(r.keyword) == "width"  ? placed.width != none.width
                         : std::string(r.keyword) == "height" ? placed.height != none.height
                         : std::string(r.keyword) == "scale"  ? placed.scale != none.scale
                         : std::string(r.keyword) == "layer"  ? placed.layer != none.layer
                                                              : placed.flags != none.flags;
    EXPECT_EQ(changed, r.taken);
    if (r.taken)
      EXPECT_EQ(heard, "");
    else
      EXPECT_NE(heard.find("odd.fe: " + std::string(r.keyword) + " "), std::string::npos) << heard;
  }
}
