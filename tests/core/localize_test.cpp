/*
 * Writes language files to a temporary disc, loads them through localize_manager and checks the
 * texts, file names and reports that come back. Two things are kept apart: file names follow the
 * global language option on each call, while the table of texts changes only when build_var_table
 * runs. The fixture's load writes the English file and builds the table, and resolve looks texts
 * up in it.
 */
#include "core/localize_manager.h"

#include "core/developer_options.h"
#include "support/disc_fixture.h"
#include "support/world_fixture.h"
#include "tools/language_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class localize_test : public testing::Test
{
protected:
  // Changes only the shared option; texts already loaded stay as they are until the table is built
  // again.
  void set_language(int id) { os_developer_options::instance->set_int(os_developer_options::LANGUAGE, id); }
  // The table read from an English file of that text; the reports of reading it.
  std::string load(const std::string& text)
  {
    // Replaces any earlier English file. What is built depends on the language set, so callers use
    // this while English is selected.
    disc.write("locales\\english.lng", text);
    return reports_of([&] { EXPECT_TRUE(manager.build_var_table()); });
  }
  // Drops the found flag. An unknown variable therefore shows up as its own text, such as
  // "$Missing".
  std::string resolve(const char* text)
  {
    stringx out;
    manager.get_variable_value(stringx(text), out);
    return out.c_str();
  }

  disc_fixture disc;
  localize_manager manager;
};
}

TEST_F(localize_test, entries_keep_inner_blanks_escaped_quotes_and_the_first_of_two_names)
{
  // The empty result means that the second "Save Failed" is skipped without a report; hence three
  // entries from four.
  EXPECT_EQ(load(write_language_file({{"Save Failed", "The save failed."},
                                      {"GC Corrupt File 2A", "Say \\\"hi\\\" now"},
                                      {"Save Failed", "second"},
                                      {"Spans", "two\nlines"}})),
            "");
  EXPECT_EQ(manager.get_var_count(), 3);
  EXPECT_EQ(resolve("$Save Failed"), "The save failed.");
  // A backslash before a quote keeps the quote from ending the text, and the backslash itself
  // remains in the stored text.
  EXPECT_EQ(resolve("$GC Corrupt File 2A"), "Say \\\"hi\\\" now");
  EXPECT_EQ(resolve("$Spans"), "two\nlines");
}

TEST_F(localize_test, crlf_and_lf_files_give_the_same_table)
{
  const std::vector<language_entry> entries = {{"One", "1"}, {"Two", "2"}, {"Three Words Here", "3"}};
  load(write_language_file(entries, true));
  const std::string crlf = resolve("$One") + resolve("$Two") + resolve("$Three Words Here");
  load(write_language_file(entries, false));
  // Each text is one character long, so a stray '\r' kept in a name or text would spoil the match
  // with "123".
  EXPECT_EQ(resolve("$One") + resolve("$Two") + resolve("$Three Words Here"), crlf);
  EXPECT_EQ(crlf, "123");
  EXPECT_EQ(manager.get_var_count(), 3);
}

TEST_F(localize_test, the_character_before_the_equals_sign_and_an_unclosed_text_follow_the_reading_rules)
{
  // "A" directly against "=" is dropped: the empty name. The last text runs to the end, and
  // the table is warned of as cut there.
  EXPECT_EQ(load("A=\"x\"\nB = \"y\" trailing words\nC = \"open to the\nend"),
            "locales\\english.lng ends inside the text of 'C'; the text is cut there\n");
  // The character before "=" is normally a blank: "B =" loses the blank and gives B, while "A="
  // loses the A. Words after a closing quote belong to no entry.
  EXPECT_EQ(resolve("$"), "x");
  EXPECT_EQ(resolve("$B"), "y");
  EXPECT_EQ(resolve("$C"), "open to the\nend");
  EXPECT_EQ(manager.get_var_count(), 3);
}

// A table that gives no text, or is cut inside a name, is warned of by name.
TEST_F(localize_test, an_empty_or_cut_table_is_warned_of)
{
  // load also expects build_var_table to succeed, so a file without texts is worth a warning but
  // is not a failure.
  EXPECT_EQ(load(""), "locales\\english.lng holds no texts\n");
  EXPECT_EQ(load("\r\n\r\n"), "locales\\english.lng holds no texts\n");
  EXPECT_EQ(load("One = \"1\"\r\nTw"), "locales\\english.lng ends inside the name of an entry; the entry is not read\n");
  // The complete entry before the cut is kept; "Tw" never reached its "=" and is left out.
  EXPECT_EQ(manager.get_var_count(), 1);
}

TEST_F(localize_test, dollar_texts_resolve_as_variables)
{
  stringx out;
  // With an empty table every text comes back as it is, and true.
  EXPECT_TRUE(manager.get_variable_value(stringx("$Missing"), out));
  EXPECT_STREQ(out.c_str(), "$Missing");
  load(write_language_file({{"Known", "yes"}}));
  // One leading dollar names a variable, matched with its case; two stand for a literal dollar, so
  // "$$5" gives "$5". Text without a dollar passes through as found. An unknown name returns false
  // with the text unchanged, and a lone "$" asks for the empty name, which this table lacks.
  struct
  {
    const char* text;
    bool found;
    const char* out;
  } cases[] = {
      {"$Known", true, "yes"}, {"$known", false, "$known"}, {"$$5", true, "$5"},     {"$$", true, "$"},
      {"plain", true, "plain"}, {"", true, ""},              {"$", false, "$"},       {"$Missing", false, "$Missing"},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(manager.get_variable_value(stringx(c.text), out), c.found) << c.text;
    EXPECT_STREQ(out.c_str(), c.out) << c.text;
  }
}

TEST_F(localize_test, a_missing_or_invalid_language_leaves_the_table_empty_with_a_report)
{
  load(write_language_file({{"Kept", "k"}}));
  set_language(2);
  std::string out = reports_of([&] { EXPECT_FALSE(manager.build_var_table()); });
  EXPECT_NE(out.find("locales\\german.lng"), std::string::npos) << out;
  // The failed load has also dropped "Kept" from the earlier table, so no texts of the previous
  // language linger.
  EXPECT_EQ(manager.get_var_count(), 0);
  set_language(9);
  out = reports_of([&] { EXPECT_FALSE(manager.build_var_table()); });
  EXPECT_NE(out.find("Invalid language id"), std::string::npos) << out;
  // With an invalid id each kind of name has its own fallback: a marker for the legal text, an
  // empty string for page and tips files, and the unchanged name for a scene.
  EXPECT_STREQ(manager.get_legal_txt_filename().c_str(), "???");
  EXPECT_STREQ(manager.get_lang_txt_filename(stringx("page3")).c_str(), "");
  EXPECT_STREQ(manager.get_tips_filename(stringx("page3"), false).c_str(), "");
  EXPECT_STREQ(manager.get_lang_filename(stringx("levels\\m1.scn")).c_str(), "levels\\m1.scn");
}

TEST_F(localize_test, each_language_gives_its_file_names)
{
  // Expected names for each language id. English scenes carry no suffix, the others get one before
  // the extension. The "gc" folder appears in the tips path for ids 1, 2 and 4 only.
  struct
  {
    int id;
    const char* legal;
    const char* scene;
    const char* page;
    const char* tips;
    const char* prefixed;
  } cases[] = {
      {0, "legalgc.txt", "levels\\m1.scn", "page3.txt", "tips\\english\\training\\page3.txt", "logo"},
      {1, "legalgc.fre", "levels\\m1_fre.scn", "page3.fre", "tips\\french\\gc\\training\\page3.fre", "logo"},
      {2, "legalgc.ger", "levels\\m1_ger.scn", "page3.ger", "tips\\german\\gc\\training\\page3.ger", "logo"},
      {3, "legalgc.spa", "levels\\m1_spa.scn", "page3.spa", "tips\\spanish\\training\\page3.spa", "logo"},
      {4, "legalgc.jpn", "levels\\m1_jpn.scn", "page3.jpn", "tips\\japanese\\gc\\training\\page3.jpn", "logo_jpn"},
      {5, "legalgc.pig", "levels\\m1_pig.scn", "page3.pig", "tips\\piglatin\\training\\page3.pig", "logo"},
  };
  for (const auto& c : cases)
  {
    set_language(c.id);
    EXPECT_EQ(manager.get_language_id(), c.id);
    EXPECT_STREQ(manager.get_legal_txt_filename().c_str(), c.legal);
    EXPECT_STREQ(manager.get_lang_filename(stringx("levels\\m1.scn")).c_str(), c.scene);
    EXPECT_STREQ(manager.get_lang_txt_filename(stringx("page3")).c_str(), c.page);
    // The folder and the extension of the given name are both dropped, and the true argument
    // inserts "training" before the page.
    EXPECT_STREQ(manager.get_tips_filename(stringx("pages\\page3.doc"), true).c_str(), c.tips);
    char buffer[16];
    // Despite the method's name the mark goes at the end, and only for id 4. For the other
    // languages it returns false, but the buffer still receives the plain name.
    EXPECT_EQ(manager.append_japanese_prefix("logo", buffer, sizeof buffer), c.id == 4);
    EXPECT_STREQ(buffer, c.prefixed);
  }
  set_language(2);
  // A name with two extensions keeps the last one and has the middle part replaced: a.b.fe becomes
  // a.ger.fe.
  EXPECT_STREQ(manager.get_lang_txt_filename(stringx("menus\\a.b.fe")).c_str(), "menus\\a.ger.fe");
  EXPECT_STREQ(manager.get_tips_filename(stringx("page3"), false).c_str(), "tips\\german\\gc\\page3.ger");
}

TEST_F(localize_test, the_language_option_changes_names_at_once_and_the_table_at_the_next_load)
{
  disc.write("locales\\french.lng", write_language_file({{"Hello", "Bonjour"}}));
  load(write_language_file({{"Hello", "Hello"}}));
  set_language(1);
  EXPECT_STREQ(manager.get_legal_txt_filename().c_str(), "legalgc.fre");
  // The option is already French here, yet the table still holds the English text until
  // build_var_table runs.
  EXPECT_EQ(resolve("$Hello"), "Hello");
  EXPECT_TRUE(manager.build_var_table());
  EXPECT_EQ(resolve("$Hello"), "Bonjour");
}

// A NUL byte in a name or text is damage: reported with the file, and the word ends there.
TEST_F(localize_test, a_nul_byte_in_a_name_or_text_is_reported_and_cuts_it)
{
  // The length 58 is needed because building a string from the bare literal would stop at the
  // first NUL. It counts all three lines with both NULs: 34 + 12 + 12. Change it whenever the text
  // changes.
  const std::string out = load(std::string("Slot = \"the Memory Card\0 in Slot\"\nNa\0me = \"n\"\nAfter = \"a\"\n", 58));
  EXPECT_NE(out.find("locales\\english.lng: a text that starts 'the Memory Card' holds a NUL byte"), std::string::npos)
      << out;
  EXPECT_NE(out.find("locales\\english.lng: a name that starts 'Na' holds a NUL byte"), std::string::npos) << out;
  EXPECT_EQ(out.find("Invalid length"), std::string::npos) << out;
  EXPECT_EQ(resolve("$Slot"), "the Memory Card");
  // Reading goes on behind the damaged entries, so the last line is still usable.
  EXPECT_EQ(resolve("$After"), "a");
}

TEST_F(localize_test, overlong_names_texts_and_file_names_are_reported)
{
  const std::string long_text(1500, 't');
  const std::string out = load(write_language_file({{"Long", long_text}, {"After", "a"}}));
  // The first 1022 characters are kept. The rest has to be skipped up to the closing quote, or
  // "After" would not be found below.
  EXPECT_NE(out.find("text of 1500 characters cut to 1022"), std::string::npos) << out;
  EXPECT_EQ(resolve("$Long"), std::string(1022, 't'));
  EXPECT_EQ(resolve("$After"), "a");

  set_language(1);
  // 130 characters plus "_fre" make 134, over the limit of 131. The result is an empty name, not a
  // shortened one that could match another file.
  const stringx long_name(std::string(130, 'n').c_str());
  std::string reported;
  stringx made;
  reported = reports_of([&] { made = manager.get_lang_filename(long_name); });
  EXPECT_EQ(made.length(), 0);
  EXPECT_NE(reported.find("longer than 131 characters"), std::string::npos) << reported;
  // "logo_jpn" needs nine bytes with its terminator. On failure the buffer holds an empty string
  // and no partial name.
  char small[6];
  set_language(4);
  reported = reports_of([&] { EXPECT_FALSE(manager.append_japanese_prefix("logo", small, sizeof small)); });
  EXPECT_STREQ(small, "");
  EXPECT_NE(reported.find("does not fit"), std::string::npos) << reported;
  // Both ends lose blanks, tabs, line ends, vertical tabs and form feeds; the blank between x and
  // y stays.
  EXPECT_STREQ(manager.remove_beforeafter_ws(stringx(" \t\r\n x y \v\f")).c_str(), "x y");
  EXPECT_STREQ(manager.remove_beforeafter_ws(stringx(" \t ")).c_str(), "");
}
