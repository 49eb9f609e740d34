/*
 * Exercises the services under the graphics layer without any rendering: fixed-length names, the
 * reference-counted bank keyed by them, the path prefixes and the fatal error entry. The bank
 * tests build their keys from vrxFixedString, so its lower-casing is what makes "crate" and
 * "CRATE" one entry. Prefixes and callbacks are process-wide state, which the tests put back
 * before they end.
 */
#include "platform/gfx/vrx_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(vrx_fixed_string, names_are_lower_case_32_bytes_and_cut)
{
  const vrxFixedString a("Font8x12"), b("font8X12");
  EXPECT_TRUE(a == b);
  EXPECT_STREQ(a.c_str(), "font8x12");
  const std::string forty(40, 'Q');
  const vrxFixedString cut(forty.c_str()), first32(forty.substr(0, 32).c_str());
  EXPECT_TRUE(cut == first32);
  // The length is given explicitly because a name of 32 characters may fill the text with no
  // terminator inside those 32 bytes.
  EXPECT_EQ(std::string(cut.text, 32), std::string(32, 'q'));
  EXPECT_FALSE(vrxFixedString::fits(forty.c_str()));
  EXPECT_TRUE(vrxFixedString::fits(forty.substr(0, 32).c_str()));
  // A byte above 127 can be a negative char; it has to pass through unchanged, and the letter
  // after it must still be lowered.
  const char odd[] = {'a', static_cast<char>(0xFF), 'B', 0};
  EXPECT_EQ(static_cast<unsigned char>(vrxFixedString(odd).text[1]), 0xFF);
  EXPECT_EQ(vrxFixedString(odd).text[2], 'b');
}

TEST(vrx_instance_bank, references_are_counted_per_name)
{
  vrxInstanceBank bank;
  bank.Init();
  int value = 0;
  const vrxFixedString name("crate");
  // Insert returns null for a new name and the existing node, its count raised, for a known one.
  // Delete returns the references left, so 0 means the entry is gone and -1 that there was none.
  EXPECT_EQ(bank.Insert(name, &value), nullptr);
  vrxInstanceBank::Node* again = bank.Insert(vrxFixedString("CRATE"), &value);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->count, 2);
  EXPECT_EQ(bank.Search(name), again);
  EXPECT_EQ(bank.Delete(name), 1);
  EXPECT_NE(bank.Search(name), nullptr);
  EXPECT_EQ(bank.Delete(name), 0);
  EXPECT_EQ(bank.Search(name), nullptr);
  EXPECT_EQ(bank.Delete(name), -1);
}

TEST(vrx_instance_bank, entries_stay_in_name_order_through_inserts_and_deletes)
{
  vrxInstanceBank bank;
  bank.Init();
  int values[300];
  for (int i = 0; i < 300; ++i) {
    char name[16];
    // As 7 and 300 share no factor, this visits each number from 0 to 299 once, out of order: 0,
    // 7, 14, up to 294, then 1. Three digits make text order equal number order.
    std::snprintf(name, sizeof name, "tex%03d", (i * 7) % 300);
    bank.Insert(vrxFixedString(name), &values[i]);
  }
  for (int i = 0; i < 300; i += 2) {
    char name[16];
    std::snprintf(name, sizeof name, "tex%03d", i);
    EXPECT_EQ(bank.Delete(vrxFixedString(name)), 0);
  }
  int count = 0;
  std::string last;
  for (vrxInstanceBank::Node* n = bank.First(); n; n = bank.Next(n), ++count) {
    const std::string name(n->key.text);
    // The strict comparison also catches a name listed twice; the empty starting string sorts
    // before the first name.
    EXPECT_LT(last, name);
    last = name;
  }
  EXPECT_EQ(count, 150);
  for (int i = 1; i < 300; i += 2) {
    char name[16];
    std::snprintf(name, sizeof name, "tex%03d", i);
    ASSERT_NE(bank.Search(vrxFixedString(name)), nullptr) << name;
    EXPECT_EQ(bank.Delete(vrxFixedString(name)), 0);
  }
  EXPECT_EQ(bank.First(), nullptr);
  // An emptied bank still takes new entries.
  EXPECT_EQ(bank.Insert(vrxFixedString("again"), values), nullptr);
  EXPECT_NE(bank.Search(vrxFixedString("again")), nullptr);
}

TEST(vrx_system, prefixes_of_256_characters_or_more_are_refused)
{
  vrxSetTexturePath("levels\\m1\\gct\\");
  const std::string longest(255, 'd'), too_long(256, 'd');
  vrxSetMeshPath(longest.c_str());
  EXPECT_EQ(std::string(vrxGetMeshPath()), longest);
  testing::internal::CaptureStderr();
  vrxSetTexturePath(too_long.c_str());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("vrxSetTexturePath: path of 256 characters refused"),
            std::string::npos);
  EXPECT_STREQ(vrxGetTexturePath(), "levels\\m1\\gct\\");
  vrxSetMeshPath("");
  vrxSetTexturePath("");
}

TEST(vrx_system, the_fatal_entry_gets_the_text_cut_to_its_buffer)
{
  // Static storage lets the callback write here without a capture. The callback returns, and so
  // does vrxFatal, which allows the check below.
  static std::string seen;
  vrxSystemCallbackStruct callbacks;
  callbacks.fatal_error = [](const char* text) { seen = text; };
  vrxSetSystemCallbacks(callbacks);
  const std::string long_text(3000, 'x');
  vrxFatal("%s", long_text.c_str());
  vrxSetSystemCallbacks({});
  // 1023 characters and the terminator make a buffer of 1024 bytes.
  EXPECT_EQ(seen, std::string(1023, 'x'));
}
