/*
 * Checks how sound groups are read from text and how they pick the next sound. The fixture writes
 * a bank of two tones, and each test writes a group list to a file and reads it back, so the
 * picking tests run on groups that came through the real reader. A pick depends on the entry
 * weights, on the candidates that the history still allows and on the shared random generator,
 * which tests seed when they need repeatable results.
 */
#include "entity/sound_group.h"

#include "core/chunk_file.h"
#include "core/random.h"
#include "support/disc_fixture.h"
#include "support/sound_fixture.h"
#include "support/world_fixture.h"
#include "tools/entity_section_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace
{
class sound_group_test : public testing::Test
{
protected:
  sound_group_test()
  {
    sound.write_bank({tone_source("HIT_A", 440.0f, 0.1f), tone_source("HIT_B", 550.0f, 0.1f)}, disc.disc);
    sound.reset();
  }

  // The groups of a "sound_groups:" list; the reports of reading it.
  std::vector<sound_group> read(const std::string& text, std::string* reports = nullptr)
  {
    // Every read writes over the same file, which is harmless because the groups are returned by
    // value.
    disc.write("g.enx", text);
    chunk_file f;
    f.open(stringx("g.enx"), chunk_file::text_only | 1);
    std::vector<sound_group> groups;
    const std::string out = reports_of([&] {
      stringx first;
      // The list reader expects to start after its own heading, so the keyword is consumed here
      // first.
      serial_in(f, &first);
      EXPECT_STREQ(first.c_str(), "sound_groups:");
      serial_in(f, groups);
    });
    // A caller that does not ask for the reports states that there should be none, and any output
    // then fails the test.
    if (reports)
      *reports = out;
    else
      EXPECT_EQ(out, "");
    return groups;
  }

  // A group of n entries of the given weights, read from a file, with that history.
  sound_group weighted(const std::vector<float>& weights, int history)
  {
    sound_group_source g{"G", history, false, {}};
    // All entries use the same sound and differ only in weight, so tests tell them apart by index.
    for (float w : weights)
      g.sounds.push_back({"HIT_A", w});
    return read(write_sound_groups({g}))[0];
  }

  // The entry indices of n picks.
  static std::vector<int> picks(sound_group& g, int n)
  {
    std::vector<int> out;
    // The group must have entries, since get_next returns null for an empty one.
    for (int i = 0; i < n; ++i)
      out.push_back(g.get_next()->index);
    return out;
  }

  sound_fixture sound;
  disc_fixture disc{false, "[.ENX]\n\\\n"};
};
} // namespace

TEST_F(sound_group_test, the_reader_fills_entries_with_their_sources_defaults_and_indices)
{
  // The values differ from one another, so two fields read in the wrong order would show up below.
  sound_source_entry full{"sounds\\HIT_B.wav", 2.0f, 0.5f, 0.1f, 1.5f, 0.25f, 3.0f, 40.0f, true};
  const std::vector<sound_group> groups =
      read(write_sound_groups({{"IMPACT", 2, false, {{"HIT_A"}, full, {}}}, {"SPEECH", 0, true, {{"HIT_A"}}}}));
  ASSERT_EQ(groups.size(), 2u);
  const sound_group& impact = groups[0];
  EXPECT_TRUE(impact.name == pstring("IMPACT"));
  EXPECT_EQ(impact.history, 2);
  ASSERT_EQ(impact.entries.size(), 3u);
  EXPECT_EQ(impact.get_candidate_count(), 3u);
  const sg_entry& a = impact.entries[0];
  EXPECT_TRUE(a.name == pstring("HIT_A"));
  EXPECT_EQ(a.source, soxGetSource("HIT_A", false));
  EXPECT_NE(a.source, 0u);
  EXPECT_EQ(a.freq, 1.0f);
  EXPECT_EQ(a.min_dist, -1.0f);
  EXPECT_EQ(a.max_dist, -1.0f);
  EXPECT_EQ(a.voice, 0);
  const sg_entry& b = impact.entries[1];
  EXPECT_TRUE(b.name == pstring("HIT_B")) << "the folder and extension go";
  EXPECT_EQ(b.source, soxGetSource("HIT_B", false));
  EXPECT_EQ(b.index, 1);
  EXPECT_EQ(b.freq, 2.0f);
  EXPECT_EQ(b.volume, 0.5f);
  EXPECT_EQ(b.volume_var, 0.1f);
  EXPECT_EQ(b.pitch, 1.5f);
  EXPECT_EQ(b.pitch_var, 0.25f);
  EXPECT_EQ(b.min_dist, 3.0f);
  EXPECT_EQ(b.max_dist, 40.0f);
  EXPECT_EQ(b.voice, 1);
  const sg_entry& none = impact.entries[2];
  EXPECT_TRUE(none.name == pstring(""));
  EXPECT_EQ(none.source, 0u) << "no file: kept, silent";
  EXPECT_EQ(none.index, 2);
  // HIT_A sets no voice of its own in either group: it reads 0 in the first and 1 here, where the
  // group's flag is set.
  EXPECT_EQ(groups[1].entries[0].voice, 1) << "the group's default";
}

TEST_F(sound_group_test, bad_keywords_are_reported_per_chunk_and_skipped)
{
  std::string out;
  // One unknown word is placed at each of the three levels, list, group and sound, and its report
  // must name the chunk it stood in.
  const std::vector<sound_group> groups = read("sound_groups:\nstray\nsoundgrp:\nname G\nmin_dist 4\nmax_dist 9\n"
                                               "loud\nsound:\nfile MISSING_SOUND\nbogus\nchunkend\nsfx\nsound:\n"
                                               "file HIT_A\nchunkend\nchunkend\nchunkend\n",
                                               &out);
  EXPECT_NE(out.find("Bad keyword 'stray' in 'sound_groups:' chunk of file 'g.enx'"), std::string::npos) << out;
  EXPECT_NE(out.find("Bad keyword 'loud' in 'soundgrp:' chunk of file 'g.enx'"), std::string::npos) << out;
  EXPECT_NE(out.find("Bad keyword 'bogus' in 'sound:' chunk of file 'g.enx'"), std::string::npos) << out;
  EXPECT_EQ(out.find("min_dist"), std::string::npos) << "group ranges are read and dropped";
  EXPECT_EQ(out.find("MISSING_SOUND"), std::string::npos) << "a source that does not load is not reported";
  ASSERT_EQ(groups.size(), 1u);
  // Both sounds survive, so reading goes on after a bad word and does not drop the rest of the
  // chunk.
  ASSERT_EQ(groups[0].entries.size(), 2u);
  EXPECT_EQ(groups[0].entries[0].source, 0u);
  // The group's min_dist of 4 is not passed down to its sounds.
  EXPECT_EQ(groups[0].entries[0].min_dist, -1.0f);
}

TEST_F(sound_group_test, history_keeps_sounds_from_repeating_for_a_cycle)
{
  tarnok::srand(3);
  sound_group free_group = weighted({1, 1, 1}, 0);
  bool repeated = false;
  int last = -1;
  for (int i = 0; i < 60; ++i)
  {
    const int p = free_group.get_next()->index;
    repeated = repeated || p == last;
    last = p;
  }
  // With three equal weights, 60 free picks without a single repeat have a chance of about 4 in
  // 100 billion.
  EXPECT_TRUE(repeated) << "history 0 may repeat at once";

  // History 1 of 3: a sound picked leaves the candidates, and they refill once two have
  // gone, so picks come in pairs of two different sounds.
  sound_group one = weighted({1, 1, 1}, 1);
  for (int pair = 0; pair < 20; ++pair)
  {
    const int a = one.get_next()->index;
    EXPECT_EQ(one.get_candidate_count(), 2u);
    const int b = one.get_next()->index;
    // The refill waits for the next pick: the count still reads 1 here, and the following get_next
    // starts again from three and leaves two.
    EXPECT_EQ(one.get_candidate_count(), 1u);
    EXPECT_NE(a, b) << pair;
  }

  // History at or above the entry count: every sound once a cycle.
  sound_group all = weighted({1, 5, 1}, 3);
  for (int cycle = 0; cycle < 5; ++cycle)
  {
    std::vector<int> c = picks(all, 3);
    // The order inside a cycle is free, so only the set of indices is compared.
    std::sort(c.begin(), c.end());
    EXPECT_EQ(c, (std::vector<int>{0, 1, 2})) << cycle;
  }
}

TEST_F(sound_group_test, picks_follow_the_weights_and_the_program_generator)
{
  sound_group zero = weighted({0, 0, 0}, 0);
  EXPECT_EQ(picks(zero, 5), (std::vector<int>{0, 0, 0, 0, 0})) << "target 0: the first candidate";
  // The whole weight lies on the middle entry, so the weightless first candidate must be passed
  // over.
  sound_group heavy = weighted({0, 1, 0}, 0);
  EXPECT_EQ(picks(heavy, 5), (std::vector<int>{1, 1, 1, 1, 1}));
  sound_group g = weighted({1, 2, 3, 4}, 1);
  tarnok::srand(11);
  const std::vector<int> first = picks(g, 12);
  // Picks depend on the remaining candidates as well as on the generator, so both are put back
  // before the second run.
  g.clear_history();
  tarnok::srand(11);
  EXPECT_EQ(picks(g, 12), first) << "the same seed gives the same picks";

  EXPECT_EQ(g.get_by_index(-1), nullptr);
  EXPECT_EQ(g.get_by_index(4), nullptr);
  EXPECT_EQ(g.get_by_index(3)->freq, 4.0f);
  sound_group empty;
  EXPECT_EQ(empty.get_next(), nullptr);
  sound_group copied;
  copied.copy(g);
  copied.copy(g);
  // copy adds to what is already there: four entries copied twice make eight, and the candidates
  // grow with them.
  EXPECT_EQ(copied.entries.size(), 8u);
  EXPECT_EQ(copied.get_candidate_count(), 8u);
  EXPECT_TRUE(copied.name == pstring("G"));
}
