/*
 * Builds os_developer_options from GAME.INI texts written to a temporary disc root, then checks
 * the resulting options and the exact reports. The load helper writes the file, constructs the
 * options, which reads it, and keeps what was printed until the next load replaces it. The tables
 * of cases spell out the parser's rules for groups, keys, values and comments. Constructing the
 * options also sets the two root directories of os_file, which are shared outside the object, so
 * the last options built decide them.
 */
#include "core/developer_options.h"

#include "console/dvd.h"
#include "core/error.h"
#include "core/os_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using options_t = os_developer_options;

class developer_options_test : public testing::Test
{
protected:
  // The root has to be set before options are built, as GAME.INI is looked for there. Being a
  // member, disc exists before this body runs and is still there when the destructor puts the root
  // back.
  developer_options_test() { console::dvd::set_root(disc.path()); }
  ~developer_options_test() override { console::dvd::set_root({}); }

  // Builds the options from the given ini text, keeping what they printed.
  std::unique_ptr<options_t> load(const std::string& ini)
  {
    disc.write("GAME.INI", ini);
    testing::internal::CaptureStderr();
    auto options = std::make_unique<options_t>();
    printed = testing::internal::GetCapturedStderr();
    return options;
  }

  void expect_defaults(const options_t& options)
  {
    // Flag defaults are stored as numbers, so they are reduced to zero or nonzero before being
    // compared with a bool.
    for (int i = 0; i < options_t::NUM_FLAGS; ++i)
      EXPECT_EQ(options.get_flag(options_t::flags_t(i)), options_t::flag_defaults[i] != 0)
          << options_t::flag_names[i];
    for (int i = 0; i < options_t::NUM_INTS; ++i)
      EXPECT_EQ(options.get_int(options_t::ints_t(i)), options_t::int_defaults[i]) << options_t::int_names[i];
    // The two directories are left out here; the missing-file test compares them with their full
    // paths.
    for (int i = 0; i < options_t::NUM_STRINGS; ++i)
      if (i != options_t::ROOT_DIR && i != options_t::PRE_ROOT_DIR) {
        EXPECT_STREQ(options.get_string(options_t::strings_t(i)).c_str(), options_t::string_defaults[i])
            << options_t::string_names[i];
      }
  }

  temp_dir disc;
  std::string printed;
};

TEST_F(developer_options_test, tables_hold_the_listed_names_and_defaults)
{
  EXPECT_EQ(options_t::NUM_FLAGS, 102);
  EXPECT_EQ(options_t::NUM_INTS, 18);
  EXPECT_EQ(options_t::NUM_STRINGS, 13);
  // Entries are checked at fixed positions spread over the table, so a name added or dropped in
  // the middle shows up as a shift in those after it.
  struct named { int index; const char* name; };
  for (named n : {named{options_t::SHOW_FPS, "SHOW_FPS"}, named{9, "SHOW_STATS"}, named{19, "NO_WARNINGS"},
                  named{32, "MOVE_EDITOR"}, named{69, "NO_EXCEPTION_HANDLER"}, named{89, "FORCE_NONCRAWL"},
                  named{99, "INVERT_GLIDER_CONTROLS"}, named{101, "BONUS_LEVELS_AVAILABLE"}})
    EXPECT_STREQ(options_t::flag_names[n.index], n.name);
  EXPECT_EQ(options_t::SHOW_FPS, 8);

  // Counting the flags that are on catches a changed default among those not named below.
  int on = 0;
  for (int i = 0; i < options_t::NUM_FLAGS; ++i)
    on += options_t::flag_defaults[i] != 0;
  EXPECT_EQ(on, 19);
  for (int flag : {options_t::RUN_FROM_STASHES, options_t::NO_WARNINGS, options_t::DEMO_LOOP_ENABLED,
                   options_t::CLASSIC_CONTROLS, options_t::LOOKAROUND_RETICLE})
    EXPECT_NE(options_t::flag_defaults[flag], 0) << options_t::flag_names[flag];

  EXPECT_STREQ(options_t::int_names[options_t::SOAK_SMOKE], "SOAK_SMOKE");
  EXPECT_EQ(options_t::int_defaults[options_t::DIFFICULTY], 2);
  EXPECT_EQ(options_t::int_defaults[options_t::RECORD_DEMO], -1);
  EXPECT_EQ(options_t::int_defaults[options_t::DEMO_TIMEOUT], 30);
  EXPECT_STREQ(options_t::string_names[options_t::CONSOLE_EXEC], "CONSOLE_EXEC");
  EXPECT_STREQ(options_t::string_defaults[options_t::SCENE_NAME], "M0menu\\menu");
  EXPECT_STREQ(options_t::string_defaults[options_t::HERO_NAME], "");
  EXPECT_STREQ(options_t::string_names[options_t::CRASH_REPORT_RECIPIENT], "CRASH_REPORT_RECIPIENT");
  EXPECT_STREQ(options_t::string_defaults[options_t::CRASH_REPORT_RECIPIENT], "");
}

TEST_F(developer_options_test, an_empty_file_is_warned_of_and_keeps_the_defaults)
{
  // The count covers the whole program and may already be above zero, so only the difference is
  // tested.
  const int before = reported_warnings();
  const auto options = load("");
  EXPECT_EQ(printed, "The ini file GAME.INI is empty; every developer option takes its default\n");
  EXPECT_EQ(reported_warnings(), before + 1);
  expect_defaults(*options);
}

TEST_F(developer_options_test, missing_file_keeps_the_defaults)
{
  // No GAME.INI is written in this test, so the options are built directly instead of through
  // load, which would create one.
  testing::internal::CaptureStderr();
  options_t options;
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error.  Could not open ini file GAME.INI; every developer option takes its default\n");
  expect_defaults(options);
  EXPECT_STREQ(options.get_string(options_t::ROOT_DIR).c_str(), "c:\\tk\\data\\");
  EXPECT_STREQ(options.get_string(options_t::PRE_ROOT_DIR).c_str(), "c:\\tk\\");
  EXPECT_STREQ(os_file::get_root_dir(), "c:\\tk\\data\\");
  EXPECT_STREQ(os_file::get_pre_root_dir(), "c:\\tk\\");
}

TEST_F(developer_options_test, empty_file_and_empty_groups_keep_the_defaults)
{
  for (const char* ini : {"", "[flags]\n[ints]\n[strings]\n", "  ; only a comment\r\n\r\n"})
    expect_defaults(*load(ini));
  // This sees only the last of the three loads. A file holding just a comment and blank lines
  // prints nothing, unlike one with no bytes, which is warned of.
  EXPECT_EQ(printed, "");
}

struct ini_case {
  const char* ini;
  std::function<void(const options_t&)> check;
};

TEST_F(developer_options_test, groups_keys_and_values)
{
  // Names match in any case, and spaces around = are optional. Line ends do not close an entry: =
  // may stand on the line after its key, and a key with nothing after = takes the next line as its
  // value, even if that is a group head such as [flags]. A second = is a value like other text.
  const ini_case cases[] = {
      {"[FLAGS]\nshow_fps = 1\n", [](auto& o) { EXPECT_TRUE(o.get_flag(options_t::SHOW_FPS)); }},
      {"[flags]\nSHOW_FPS=1", [](auto& o) { EXPECT_TRUE(o.get_flag(options_t::SHOW_FPS)); }},
      {"[flags]\nSHOW_FPS = 2\nNO_CD = -1\n",
       [](auto& o) {
         // A flag is on for any number but zero, so 2 and -1 both set it.
         EXPECT_TRUE(o.get_flag(options_t::SHOW_FPS));
         EXPECT_TRUE(o.get_flag(options_t::NO_CD));
       }},
      {"[flags]\nSHOW_FPS = 1\nSHOW_FPS = yes\nGRAVITY = 0\n",
       [](auto& o) {
         // The later of two entries wins, and yes holds no number, so it counts as 0 and turns the
         // flag off again.
         EXPECT_FALSE(o.get_flag(options_t::SHOW_FPS));
         EXPECT_FALSE(o.get_flag(options_t::GRAVITY));
       }},
      {"[strings]\nGAME_TITLE = My Game   \n",
       [](auto& o) { EXPECT_STREQ(o.get_string(options_t::GAME_TITLE).c_str(), "My Game"); }},
      {"[ints]\nLANGUAGE = 1 ; french\n[strings]\nHERO_NAME = kit ; french\n",
       [](auto& o) {
         // A semicolon starts a comment only where a new item could begin. Within a value it
         // stays: the number still reads as 1 because what follows its digits is ignored, but the
         // string keeps all of it.
         EXPECT_EQ(o.get_int(options_t::LANGUAGE), 1);
         EXPECT_STREQ(o.get_string(options_t::HERO_NAME).c_str(), "kit ; french");
       }},
      {"[ints]\nDIFFICULTY = -7\nRANDOM_SEED = 99999999999\n",
       [](auto& o) {
         EXPECT_EQ(o.get_int(options_t::DIFFICULTY), -7);
         // A number too large for an int stops at the largest one instead of wrapping round.
         EXPECT_EQ(o.get_int(options_t::RANDOM_SEED), INT32_MAX);
       }},
      {"[flags] ; debug\nSHOW_FPS = 1\n[ints]\nFOG_RED = 3\n",
       [](auto& o) {
         // A head with more text after its bracket is not recognised, so the entries below it are
         // passed over until [ints] opens a known group.
         EXPECT_FALSE(o.get_flag(options_t::SHOW_FPS));
         EXPECT_EQ(o.get_int(options_t::FOG_RED), 3);
       }},
      {"[flags]\nDIFFICULTY = 5\n[ints]\nSHOW_FPS = 1\nNOT_AN_OPTION = 4\n",
       [](auto& o) {
         // A key counts only inside the group of its own kind. Here both keys stand in the wrong
         // group and keep their defaults, and the unknown name is skipped along with its value.
         EXPECT_EQ(o.get_int(options_t::DIFFICULTY), 2);
         EXPECT_FALSE(o.get_flag(options_t::SHOW_FPS));
       }},
      {"[ints]\nDIFFICULTY\n= 5\n", [](auto& o) { EXPECT_EQ(o.get_int(options_t::DIFFICULTY), 5); }},
      {"[strings]\nSCENE_NAME =\n[flags]\n",
       [](auto& o) { EXPECT_STREQ(o.get_string(options_t::SCENE_NAME).c_str(), "[flags]"); }},
      {"\t;c1\r\n[ints] \r\n ; c2\r\nBIT_DEPTH\t=\t32\r\n",
       [](auto& o) { EXPECT_EQ(o.get_int(options_t::BIT_DEPTH), 32); }},
      {"[strings]\nROOT_DIR = d:\\game\nPRE_ROOT_DIR = d:\\pre\\\n",
       [](auto& o) {
         EXPECT_STREQ(o.get_string(options_t::ROOT_DIR).c_str(), "d:\\game\\");
         EXPECT_STREQ(o.get_string(options_t::PRE_ROOT_DIR).c_str(), "d:\\pre\\");
         EXPECT_STREQ(os_file::get_root_dir(), "d:\\game\\");
         EXPECT_STREQ(os_file::get_pre_root_dir(), "d:\\pre\\");
       }},
      {"[strings]\nROOT_DIR = =\n", [](auto& o) { EXPECT_STREQ(o.get_string(options_t::ROOT_DIR).c_str(), "=\\"); }},
  };
  for (const ini_case& c : cases) {
    SCOPED_TRACE(c.ini);
    c.check(*load(c.ini));
  }
}

TEST_F(developer_options_test, damaged_text_is_reported_and_skipped)
{
  auto options = load("[nonsense]\nDIFFICULTY = 4\n[ints]\n= 3\nFOG_RED 7\nFOG_BLUE = 9\n");
  // Keys under an unknown group are dropped without a report, so the default 2 stays.
  EXPECT_EQ(options->get_int(options_t::DIFFICULTY), 2);
  EXPECT_EQ(options->get_int(options_t::FOG_RED), 255);
  EXPECT_EQ(options->get_int(options_t::FOG_BLUE), 9);
  // Whatever is found in place of = becomes the next key. After the stray =, 3 is taken as a key
  // and meets FOG_RED 7; that line is then the key and meets FOG_BLUE, which at last is followed
  // by = and gets its 9.
  EXPECT_EQ(printed,
            "Mangled INI file, expected a key value, but found '=', trying to salvage things...\n"
            "Mangled INI file, expected '=' but found 'FOG_RED 7', trying to salvage things...\n"
            "Mangled INI file, expected '=' but found 'FOG_BLUE', trying to salvage things...\n");
}

TEST_F(developer_options_test, outside_text_is_never_a_format)
{
  auto options = load("[ints]\n%s%n%s\n%x%n\n");
  // The first odd line is taken as a key, so it is the second that gets quoted. Its percent signs
  // come through unchanged only if it is printed as an argument; used as the format, %n would
  // write to memory.
  EXPECT_NE(printed.find("found '%x%n'"), std::string::npos) << printed;
  expect_defaults(*options);
}

TEST_F(developer_options_test, overlong_tokens_are_cut)
{
  // Both the value of 300 characters and the key of 400 exceed the limit of 255. The excess has to
  // be consumed with its token, or the rest would be read as further items; SHOW_FPS being set
  // shows that the parser is back in step.
  const std::string title(300, 't');
  auto options = load("[strings]\nGAME_TITLE = " + title + "\n" + std::string(400, 'K') + " = 1\n"
                      "[flags]\nSHOW_FPS = 1\n");
  EXPECT_EQ(options->get_string(options_t::GAME_TITLE).c_str(), title.substr(0, 255));
  EXPECT_TRUE(options->get_flag(options_t::SHOW_FPS));
}

// A file cut after a key has lost what followed: that is reported as an error, naming the key.
TEST_F(developer_options_test, text_ending_after_a_key_or_equals_is_reported_and_keeps_what_came_before)
{
  for (const char* ini : {"[flags]\nSHOW_FPS = 1\nGRAVITY", "[flags]\nSHOW_FPS = 1\nGRAVITY =",
                          "[flags]\nSHOW_FPS = 1\nGRAVITY = ; nothing\n"}) {
    SCOPED_TRACE(ini);
    const int before = reported_errors();
    auto options = load(ini);
    EXPECT_EQ(printed, "GAME.INI: the file ends after the key GRAVITY, before its value\n");
    EXPECT_EQ(reported_errors(), before + 1);
    EXPECT_TRUE(options->get_flag(options_t::SHOW_FPS));
    // GRAVITY is on by default, and losing its value must not switch it off.
    EXPECT_TRUE(options->get_flag(options_t::GRAVITY));
  }
}

TEST_F(developer_options_test, flag_by_name)
{
  auto options = load("[flags]\nsoUND_dump = 1\n");
  EXPECT_TRUE(options->get_flag_from_name(stringx("Sound_Dump")));
  EXPECT_TRUE(options->get_flag_from_name(stringx("gravity")));
  EXPECT_FALSE(options->get_flag_from_name(stringx("SHOW_FPS")));
  testing::internal::CaptureStderr();
  // An unknown name also answers false, so only the printed line tells a misspelt flag from one
  // that is off.
  EXPECT_FALSE(options->get_flag_from_name(stringx("NO_SUCH_FLAG")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Nonexistent option flag\n");
}

TEST_F(developer_options_test, options_file_is_read_through_unaligned_buffers)
{
  std::string ini = "[strings]\nCONSOLE_EXEC = ";
  ini += std::string(200, 'x');
  ini += "\n[ints]\nSOAK_SMOKE = 41\n";
  // Seven lengths in a row cover every remainder modulo 4, so the end of the file falls on aligned
  // and unaligned sizes whatever the text itself measures.
  for (size_t pad = 0; pad < 7; ++pad) {
    auto options = load(ini + std::string(pad, ' '));
    EXPECT_EQ(options->get_int(options_t::SOAK_SMOKE), 41) << pad;
    EXPECT_EQ(options->get_string(options_t::CONSOLE_EXEC).length(), 200);
  }
}

}  // namespace
