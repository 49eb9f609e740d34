/*
 * Checks the packed word stream that demo files use, the text listings tests build demos from, and
 * the recording, playback, attract cycle and pacing of demos. The packing tests need no fixture,
 * while the demo tests share one that loads an empty level and feeds controls from two callbacks.
 * Recordings land under the host directory and playback reads from the disc, so a test that
 * replays its own recording copies the file across first. The scene name, the developer options,
 * the pressed control and the host root are global, and the fixture sets them for each test.
 */
#include "console/byte_order.h"
#include "console/host.h"
#include "console/os.h"
#include "console/pad.h"
#include "core/developer_options.h"
#include "core/error.h"
#include "core/memory.h"
#include "core/random.h"
#include "game/archive4.h"
#include "game/demo.h"
#include "game/game.h"
#include "platform/input/input_mgr.h"
#include "platform/input/joypad_device.h"
#include "platform/input/rumble_manager.h"
#include "support/disc_fixture.h"
#include "support/temp_dir.h"
#include "tools/demo_writer.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// Everything a packer wrote, read back from a copy of its bytes.
std::vector<std::uint32_t> unpacked(const archive4& packer)
{
  // The packer is const and keeps its own buffer, so the reader gets a separate block. After adopt
  // this function leaves that block to the reader.
  auto* bytes = static_cast<std::uint8_t*>(os_malloc(static_cast<int>(packer.get_byte_count())));
  std::memcpy(bytes, packer.get_buffer(), packer.get_byte_count());
  archive4 reader;
  reader.adopt(bytes, packer.get_byte_count());
  std::vector<std::uint32_t> words;
  // read returns false both at the stream's end and when the bytes run out, so the loop alone
  // cannot tell the two apart. The check of ran_past_end below does that.
  for (std::uint32_t w; reader.read(&w);)
    words.push_back(w);
  EXPECT_FALSE(reader.ran_past_end());
  return words;
}

// Passing a small size makes the packer start with a small buffer and grow while words are
// written. The words that come back must not depend on that size.
std::vector<std::uint32_t> packed_and_unpacked(const std::vector<std::uint32_t>& words, unsigned int size = 10000)
{
  archive4 packer;
  packer.set(size);
  for (std::uint32_t w : words)
    EXPECT_TRUE(packer.write(&w));
  return unpacked(packer);
}

TEST(archive4_test, streams_of_every_shape_come_back_word_for_word)
{
  // A run byte holds a count of at most 31, so 32 equal words need runs of 31 and 1, and 62 need
  // two full runs. The nine different words overflow a dictionary of eight entries by one. The
  // empty stream must come back empty.
  std::vector<std::vector<std::uint32_t>> shapes = {{}, {0, 0, 0, 0}, std::vector<std::uint32_t>(32, 7),
                                                    std::vector<std::uint32_t>(62, 7), {1, 2, 3, 4, 5, 6, 7, 8, 9}};
  // These lengths sit on and just beyond multiples of 31: 93 is three full runs, while 94 adds a
  // run of one word.
  for (int n : {31, 32, 63, 93, 94})
    shapes.push_back(std::vector<std::uint32_t>(static_cast<std::size_t>(n), 0x3F800000u));
  std::vector<std::uint32_t> alternating, blocks, runs;
  // The alternating words give 300 runs of length one from two dictionary entries. The multiplier
  // of the other stream is odd, so its 300 values all differ and a new dictionary is needed after
  // every eight words.
  for (std::uint32_t i = 0; i < 300; ++i) {
    alternating.push_back(i % 2 ? 0xDEADBEEFu : 0u);
    blocks.push_back(i * 2654435761u);
  }
  std::uint32_t seed = 5;
  for (int i = 0; i < 5000; ++i) {
    // A fixed generator keeps the data the same on each run. The top five bits give a length of 0
    // to 31 and the remainder a value of 0 to 10, so values return often but exceed eight entries.
    // A length of 0 inserts nothing.
    seed = seed * 1103515245u + 12345u;
    runs.insert(runs.end(), seed >> 27, (seed >> 16) % 11);
  }
  shapes.push_back(alternating);
  shapes.push_back(blocks);
  shapes.push_back(runs);
  for (const auto& words : shapes) {
    EXPECT_EQ(packed_and_unpacked(words), words) << words.size() << " words";
    // A buffer that starts at its least keeps growing by it.
    EXPECT_EQ(packed_and_unpacked(words, archive4::base_bytes), words) << words.size() << " words, growing";
  }
}

// Round trips would still pass if writer and reader changed together, so this test pins sizes and
// byte positions. A change to the format has to show up here.
TEST(archive4_test, the_layout_is_the_consoles)
{
  archive4 zeros;
  zeros.set(10000);
  for (std::uint32_t w : {0u, 0u, 0u, 0u})
    zeros.write(&w);
  // One dictionary entry, one run byte of index 0 and count 4 in the low byte of the run word.
  EXPECT_EQ(zeros.get_byte_count(), 121u);
  // The run words start at byte 32, after eight dictionary entries of four bytes. A run byte keeps
  // its count above the low three bits, so count 4 with index 0 is 4 << 3, or 32.
  EXPECT_EQ(be_u32(zeros.get_buffer() + 32), 4u << 3);

  archive4 repeated;
  repeated.set(10000);
  for (int i = 0; i < 32; ++i) {
    const std::uint32_t w = 0x12345678u;
    repeated.write(&w);
  }
  EXPECT_EQ(repeated.get_byte_count(), 122u);
  EXPECT_EQ(be_u32(repeated.get_buffer()), 0x12345678u);
  // The 32 equal words split into 31 and 1. The first run byte, 31 << 3 = 0xF8, takes the low byte
  // of the big-endian word and the second, 1 << 3 = 0x08, the byte above it, giving 0x08F8.
  EXPECT_EQ(be_u32(repeated.get_buffer() + 32), (1u << 3) << 8 | 31u << 3);

  archive4 nine;
  nine.set(10000);
  for (std::uint32_t w = 1; w <= 9; ++w)
    nine.write(&w);
  // Eight run bytes and the end byte fill three run words; the next block follows them.
  EXPECT_EQ(nine.get_byte_count(), 120u + 8 + 40 + 1);
  // Nine bytes round up to three words of four bytes, so the second dictionary starts at 32 + 12 =
  // 44 and holds the ninth value. Its own run word follows 32 bytes later, at 76, with a single
  // run of one word.
  EXPECT_EQ(be_u32(nine.get_buffer() + 32 + 12), 9u);
  EXPECT_EQ(be_u32(nine.get_buffer() + 32 + 12 + 32), 1u << 3);
}

TEST(archive4_test, a_stream_that_runs_past_its_bytes_stops_with_a_mark)
{
  archive4 packer;
  packer.set(10000);
  for (std::uint32_t w = 0; w < 40; ++w)
    packer.write(&w);
  // The cuts leave nothing, less than one word, one byte beyond the first dictionary, and two
  // longer pieces. Whatever is still read must be the right words in order, and the mark must be
  // set each time.
  for (unsigned int cut : {0u, 3u, 33u, 60u, 100u}) {
    // The extra byte keeps the request above zero when the cut is 0. The reader is told the cut
    // length, not the allocated one.
    auto* bytes = static_cast<std::uint8_t*>(os_malloc(static_cast<int>(cut) + 1));
    std::memcpy(bytes, packer.get_buffer(), cut);
    archive4 reader;
    reader.adopt(bytes, cut);
    int words = 0;
    for (std::uint32_t w; reader.read(&w);)
      EXPECT_EQ(w, static_cast<std::uint32_t>(words++));
    EXPECT_TRUE(reader.ran_past_end()) << cut;
  }
}

// A size of 100 gives no buffer, and write then returns false instead of allocating one. The byte
// count still reads base_bytes, so it cannot be used to tell whether a buffer exists.
TEST(archive4_test, a_packer_without_a_buffer_takes_nothing)
{
  archive4 small;
  small.set(100);
  const std::uint32_t w = 1;
  EXPECT_FALSE(small.write(&w));
  EXPECT_EQ(small.get_buffer(), nullptr);
  EXPECT_EQ(small.get_byte_count(), archive4::base_bytes);
}

// The part after the last backslash is cut from the left to seven characters: "oricdemo" has eight
// and becomes "ricdemo", while "sample" stays whole. Without a folder the whole name is cut, and
// an empty part leaves just the number.
TEST(demo_file_name, the_last_seven_characters_of_the_scene_and_the_number)
{
  struct row { const char* scene; int number; const char* name; };
  for (row r : {row{"M1origin\\oricdemo", 1, "DEMO\\ricdemo1.dem"}, row{"M2subway\\suaxdemo", 3, "DEMO\\uaxdemo3.dem"},
                row{"levels\\sample\\sample", 12, "DEMO\\sample12.dem"}, row{"nofolder_at_all", 2, "DEMO\\_at_all2.dem"},
                row{"a\\", 1, "DEMO\\1.dem"}}) {
    char out[64];
    get_demo_file_name(r.scene, r.number, out, sizeof out);
    EXPECT_STREQ(out, r.name);
  }
  // Ten bytes hold nine characters and the terminator, so a long name is cut to fit and still ends
  // properly.
  char small[10];
  get_demo_file_name("M1origin\\oricdemo", 1, small, sizeof small);
  EXPECT_STREQ(small, "DEMO\\ricd");
}

TEST(demo_writer, listings_are_refused_by_line)
{
  struct bad { const char* text; const char* message; };
  // Each message gives the line counted from 1. The second case has a valid empty frame ahead of
  // the bad pair, so it proves that the count moves on. A control without a pair plays as 0, which
  // is why a pair with the value 0 is refused.
  for (bad b : {bad{"12=1\n", "line 1: no \"|\" between the states and the deltas"},
                bad{"|\n12=0 |\n", "line 2: \"12=0\" has no value other than 0"},
                bad{"x=1 |\n", "line 1: \"x=1\" is not CONTROL=VALUE with a control of 1 or more"},
                bad{"0* |\n", "line 1: \"0*\" is not a repeat count of 1 to 1000000"},
                bad{"| 3=1 | 4=1\n", "line 1: a second \"|\""}}) {
    std::vector<demo_frame> frames;
    std::string error;
    EXPECT_FALSE(read_demo_frames(b.text, frames, error));
    EXPECT_EQ(error, b.message);
  }
  std::vector<demo_frame> frames;
  std::string error;
  // The comment line yields no frame, "3*" yields three copies, and the lone "|" is a frame with
  // no pairs: four frames in all. Index 2 is the last copy and index 3 the empty frame.
  ASSERT_TRUE(read_demo_frames("# a comment\n3* 12=1 40=-0.5 | 12=1 # pressed\n|\n", frames, error)) << error;
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[2].states.size(), 2u);
  EXPECT_FLOAT_EQ(frames[2].states[1].second, -0.5f);
  EXPECT_TRUE(frames[3].states.empty());
}

constexpr int start_control = 202;
// Tests change these two while the callback is installed, and the next query sees the change. A
// pressed_control of 0 means that no control is pressed, so a test must not use control 0 as a
// real one.
float pressed_state = 0.0f;
int pressed_control = 0;
float live_state(int control)
{
  // The pressed control is looked at first, so a test can also override control 12. Its usual
  // state of 0.75 differs from its delta of 0.25, so a mix-up of the two kinds would change the
  // recorded values.
  return control == pressed_control ? pressed_state : control == 12 ? 0.75f : 0.0f;
}
float live_delta(int control)
{
  return control == 12 ? 0.25f : 0.0f;
}

// A loaded level of the game (nothing in it), an input manager whose controls answer from
// the functions above, a disc and a development host. The demo under test is a player of
// its own, so that each test has the recording's lead-in of a fresh run.
class demo_test : public ::testing::Test
{
protected:
  // The host root and the callbacks are in place before the level loads. The load's own messages
  // are captured and dropped so that they do not clutter the test output, and the scene is named
  // afterwards because demo file names are built from it.
  demo_test() : disc(false, "", "")
  {
    console::host::set_root(host.path());
    input.set_control_state_monkey_callback(live_state);
    input.set_control_delta_monkey_callback(live_delta);
    g_game_ptr = &the_game;
    options().set_int(os_developer_options::FRAME_LOCK, 0);
    pressed_control = 0;
    testing::internal::CaptureStderr();
    the_game.load_this_level2();
    testing::internal::GetCapturedStderr();
    name_scene();
  }
  // This body runs before the members go, so the global pointers and the host root are cleared
  // while the game and the temporary directory still exist. g_demo outlives the fixture and is
  // stopped here because a level load can start it.
  ~demo_test() override
  {
    g_demo.stop();
    console::host::set_root({});
    g_game_ptr = nullptr;
    g_world_ptr = nullptr;
  }

  static os_developer_options& options() { return *os_developer_options::instance; }
  // The end of a playback changes the scene name to the menu, so start calls this each time. With
  // this name, demo 3 is the file "DEMO\\sample3.dem".
  static void name_scene() { std::snprintf(g_scene_name, sizeof g_scene_name, "%s", "levels\\sample\\sample"); }

  // Starts recording or playing demo `number` of the scene; the reports made.
  std::string start(demo::mode_t mode, int number)
  {
    name_scene();
    // The demo number travels through the option that matches the mode, not as an argument, so it
    // must be set before the start call.
    options().set_int(mode == demo::recording ? os_developer_options::RECORD_DEMO : os_developer_options::PLAYBACK_DEMO,
                      number);
    testing::internal::CaptureStderr();
    mode == demo::recording ? player.start_recording() : player.start_playback();
    return testing::internal::GetCapturedStderr();
  }

  // One tick's part of the demo: the poll, then the game's queries of the frame, state and
  // delta of each control, through the player.
  std::vector<float> frame(const std::vector<int>& controls)
  {
    // The poll comes first because it moves the demo to the next frame, or ends it, before
    // controls are asked. Calling frame with an empty list therefore advances the demo by one poll
    // and queries nothing.
    player.poll();
    std::vector<float> seen;
    for (int c : controls)
      for (bool delta : {false, true}) {
        float v = delta ? input.get_control_delta(c) : input.get_control_state(c);
        // The player gets the address of the live value: a recording takes note of it, and a
        // playback puts the recorded value in its place. Results come in pairs, so control i has
        // its state at 2 * i and its delta at 2 * i + 1.
        player.demo_get_control(c, &v, delta);
        seen.push_back(v);
      }
    return seen;
  }

  void put_on_disc(const std::string& name, const std::vector<std::uint8_t>& bytes)
  {
    disc.write(name, std::string(bytes.begin(), bytes.end()));
  }

  // A missing file gives an empty vector, so callers check the size before they index into the
  // bytes.
  std::vector<std::uint8_t> host_file(const std::string& name)
  {
    std::ifstream in(host.path() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  disc_fixture disc;
  temp_dir host;
  input_mgr input;
  game the_game;
  demo player;
};

TEST_F(demo_test, a_recording_plays_back_the_values_the_game_saw)
{
  start(demo::recording, 2);
  ASSERT_EQ(player.get_mode(), demo::recording);
  EXPECT_EQ(options().get_int(os_developer_options::FRAME_LOCK), 20);
  std::vector<std::vector<float>> recorded;
  for (int f = 0; f < 6; ++f)
    recorded.push_back(frame({12, 13}));
  // Pressing Start ends the recording on the next poll, which also writes out the sixth frame's
  // values. The file then holds six frames.
  pressed_control = start_control;
  pressed_state = 1.0f;
  frame({});
  EXPECT_EQ(player.get_mode(), demo::off);
  EXPECT_EQ(options().get_int(os_developer_options::FRAME_LOCK), 0);
  EXPECT_FALSE(the_game.is_level_change_pending()) << "a recording stops where it is";

  const std::vector<std::uint8_t> file = host_file("DEMO/sample2.dem");
  ASSERT_GE(file.size(), 8u);
  EXPECT_EQ(file.size() % 4, 0u);
  EXPECT_EQ(be_u32(file.data() + file.size() - 4), demo::trailer);

  put_on_disc("DEMO\\sample1.dem", file);
  pressed_control = 0;
  // With both callbacks gone, the values seen below can come from the file alone.
  input.set_control_state_monkey_callback(nullptr);
  input.set_control_delta_monkey_callback(nullptr);
  start(demo::playback, 1);
  ASSERT_EQ(player.get_mode(), demo::playback);
  // The first poll of a run leads the recording in: the values of the first frame went out
  // with the second poll, so playback starts there.
  for (std::size_t f = 0; f < recorded.size(); ++f)
    EXPECT_EQ(frame({12, 13}), recorded[f]) << "frame " << f;
  // The six frames are used up, so this seventh poll finds the end. Unlike a recording, a finished
  // playback asks for a level change to the menu and sets its option back to -1.
  frame({});
  EXPECT_EQ(player.get_mode(), demo::off);
  EXPECT_EQ(options().get_int(os_developer_options::PLAYBACK_DEMO), -1);
  EXPECT_TRUE(the_game.is_level_change_pending());
  EXPECT_STREQ(g_scene_name, "M0menu\\menu");
}

TEST_F(demo_test, a_recording_stopped_on_its_first_written_frame_holds_four_zero_words)
{
  // The first poll writes nothing, so the next one, with Start already down, writes the only
  // frame. The frame holds no pairs and packs into a single run of four zeros.
  start(demo::recording, 3);
  frame({});  // the lead-in, spent once a run
  pressed_control = start_control;
  pressed_state = 1.0f;
  frame({13});
  const std::vector<std::uint8_t> file = host_file("DEMO/sample3.dem");
  // 121 bytes of stream, zeros to a whole word, the trailer.
  ASSERT_EQ(file.size(), 128u);
  EXPECT_EQ(be_u32(file.data() + 32), 4u << 3);
  EXPECT_EQ(be_u32(file.data() + 124), demo::trailer);
  put_on_disc("DEMO\\sample1.dem", file);
  pressed_control = 0;
  start(demo::playback, 1);
  EXPECT_EQ(frame({12}), (std::vector<float>{0.0f, 0.0f}));
  EXPECT_EQ(player.get_mode(), demo::playback);
  frame({});
  EXPECT_EQ(player.get_mode(), demo::off);
}

// The player is not told the byte order, so it has to find it from the file. A frame lists its
// full set of values: control 12 falls back to 0 in the second frame because that frame does not
// name it.
TEST_F(demo_test, files_of_either_byte_order_play_the_same)
{
  std::vector<demo_frame> frames;
  std::string error;
  ASSERT_TRUE(read_demo_frames("12=1 40=-0.5 | 12=1\n40=0.25 |\n3* | 7=2\n", frames, error));
  for (bool little : {false, true}) {
    put_on_disc("DEMO\\sample1.dem", write_demo_file(frames, little));
    start(demo::playback, 1);
    EXPECT_EQ(frame({12, 40, 7}), (std::vector<float>{1, 1, -0.5f, 0, 0, 0})) << little;
    EXPECT_EQ(frame({12, 40, 7}), (std::vector<float>{0, 0, 0.25f, 0, 0, 0})) << little;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(frame({12, 7}), (std::vector<float>{0, 0, 0, 2})) << little;
    frame({});
    EXPECT_EQ(player.get_mode(), demo::off) << little;
  }
}

TEST_F(demo_test, a_stop_control_ends_playback_and_frame_lock_comes_back)
{
  options().set_int(os_developer_options::FRAME_LOCK, 30);
  // Twenty frames are far more than the three polls below, so the stop control is what ends this
  // playback and not the end of the file.
  put_on_disc("DEMO\\sample1.dem", write_demo_file(std::vector<demo_frame>(20, demo_frame{{{12, 1.0f}}, {}})));
  start(demo::playback, 1);
  EXPECT_EQ(options().get_int(os_developer_options::FRAME_LOCK), 20);
  frame({12});
  // A light touch of Start is not a stop; a press beyond 0.2 is.
  pressed_control = start_control;
  pressed_state = 0.2f;
  frame({12});
  EXPECT_EQ(player.get_mode(), demo::playback);
  // The size of the value counts and not its sign, so -0.5 stops the demo while exactly 0.2 did
  // not.
  pressed_state = -0.5f;
  frame({12});
  EXPECT_EQ(player.get_mode(), demo::off);
  EXPECT_EQ(options().get_int(os_developer_options::FRAME_LOCK), 30);
  EXPECT_STREQ(g_scene_name, "M0menu\\menu");
}

TEST_F(demo_test, a_soak_test_ends_each_demo_on_its_first_frame_and_keeps_the_frame_lock)
{
  options().set_flag(os_developer_options::DEMO_SOAK_TEST, true);
  options().set_int(os_developer_options::FRAME_LOCK, 30);
  put_on_disc("DEMO\\sample1.dem", write_demo_file(std::vector<demo_frame>(5, demo_frame{})));
  start(demo::playback, 1);
  frame({});
  EXPECT_EQ(player.get_mode(), demo::off);
  EXPECT_EQ(options().get_int(os_developer_options::FRAME_LOCK), 20);
  // The saved frame lock stays for the next demo, which ends the same way.
  start(demo::playback, 1);
  frame({});
  EXPECT_EQ(options().get_int(os_developer_options::FRAME_LOCK), 20);
  options().set_flag(os_developer_options::DEMO_SOAK_TEST, false);
  // With the flag off the five frames play in full and the sixth poll finds the end. Only now does
  // 30 return, which shows that the second start did not save the demo's own 20 over it.
  start(demo::playback, 1);
  frame({});
  for (int i = 0; i < 5; ++i)
    frame({});
  EXPECT_EQ(options().get_int(os_developer_options::FRAME_LOCK), 30);
}

TEST_F(demo_test, more_than_thirty_records_of_a_kind_are_dropped_with_one_warning)
{
  std::vector<int> many;
  for (int c = 100; c < 140; ++c)
    many.push_back(c);
  input.set_control_state_monkey_callback([](int control) { return control >= 100 && control < 140 ? 1.0f : 0.0f; });
  start(demo::recording, 4);
  // The warning count runs on across tests, so only its growth is compared. Two crowded frames
  // must add one warning between them.
  const int warnings = reported_warnings();
  testing::internal::CaptureStderr();
  frame(many);
  frame(many);
  pressed_control = start_control;
  input.set_control_state_monkey_callback([](int control) { return control == start_control ? 1.0f : 0.0f; });
  frame({});
  const std::string reports = testing::internal::GetCapturedStderr();
  EXPECT_EQ(reported_warnings(), warnings + 1) << reports;
  EXPECT_NE(reports.find("more than 29 control states"), std::string::npos);

  put_on_disc("DEMO\\sample1.dem", host_file("DEMO/sample4.dem"));
  input.set_control_state_monkey_callback(nullptr);
  start(demo::playback, 1);
  const std::vector<float> seen = frame(many);
  // Controls 100 to 128 are the 29 that were kept, so i = 28 is the last to read 1. The other
  // eleven play as 0.
  for (std::size_t i = 0; i < many.size(); ++i)
    EXPECT_EQ(seen[2 * i], i < 29 ? 1.0f : 0.0f) << many[i];

  // A file with more than thirty pairs in a frame plays its first 29.
  demo_frame crowded;
  for (int c : many)
    crowded.states.emplace_back(c, 2.0f);
  // Two crowded frames are needed here: the surplus pairs of the first must be read past, or the
  // second would start in the middle of them.
  put_on_disc("DEMO\\sample1.dem", write_demo_file({crowded, crowded}));
  start(demo::playback, 1);
  testing::internal::CaptureStderr();
  const std::vector<float> played = frame(many);
  frame(many);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("more than 29 control states"), std::string::npos);
  EXPECT_EQ(played[2 * 28], 2.0f);
  EXPECT_EQ(played[2 * 29], 0.0f);
  EXPECT_EQ(player.get_mode(), demo::playback) << "the frames after it still play";
}

TEST_F(demo_test, a_damaged_stream_ends_the_playback_with_a_report_naming_the_file)
{
  std::vector<std::uint8_t> cut = write_demo_file(std::vector<demo_frame>(3, demo_frame{{{12, 1.0f}}, {}}));
  // Forty bytes leave the 32-byte dictionary and eight bytes of runs, with no trailer.
  cut.resize(40);
  put_on_disc("DEMO\\sample1.dem", cut);
  start(demo::playback, 1);
  const int errors = reported_errors();
  testing::internal::CaptureStderr();
  // Two whole frames lie in the bytes left; the third runs past them.
  EXPECT_EQ(frame({12}), (std::vector<float>{1.0f, 0.0f}));
  EXPECT_EQ(frame({12}), (std::vector<float>{1.0f, 0.0f}));
  frame({12});
  const std::string reports = testing::internal::GetCapturedStderr();
  EXPECT_EQ(player.get_mode(), demo::off);
  EXPECT_EQ(reported_errors(), errors + 1);
  EXPECT_NE(reports.find("DEMO\\sample1.dem"), std::string::npos) << reports;
}

TEST_F(demo_test, a_playback_without_its_file_leaves_the_demo_off)
{
  EXPECT_NE(start(demo::playback, 1).find("DEMO\\sample1.dem"), std::string::npos);
  EXPECT_EQ(player.get_mode(), demo::off);
  // A failed start must leave the frame lock as it was, since no later stop would put it back.
  EXPECT_EQ(options().get_int(os_developer_options::FRAME_LOCK), 0);
}

TEST_F(demo_test, attract_demos_cycle_through_the_levels_whose_files_exist)
{
  // A single byte is enough here, because begin picks the scene and sets the option without
  // playing the file.
  disc.write("DEMO\\ricdemo1.dem", "x");
  disc.write("DEMO\\uaxdemo1.dem", "x");
  std::vector<std::string> asked;
  for (int i = 0; i < 4; ++i) {
    player.begin();
    asked.push_back(g_scene_name);
  }
  // Row 3's file is missing: the call starts nothing and the row is tried again.
  const std::vector<std::string> expected = {"M1origin\\oricdemo", "M2subway\\suaxdemo", "M2subway\\suaxdemo",
                                             "M2subway\\suaxdemo"};
  EXPECT_EQ(asked, expected);
  EXPECT_EQ(player.get_next_demo_index(), 3);
  // The rows vary the scene, and the demo number asked for is 1. Once the third file exists its
  // row is chosen, and the call after it wraps round to the first.
  EXPECT_EQ(options().get_int(os_developer_options::PLAYBACK_DEMO), 1);
  disc.write("DEMO\\lnbdemo1.dem", "x");
  player.begin();
  EXPECT_STREQ(g_scene_name, "m4quillane\\qlnbdemo");
  player.begin();
  EXPECT_STREQ(g_scene_name, "M1origin\\oricdemo");
  EXPECT_TRUE(input.is_rumble_disabled()) << "an attract demo plays without rumble";
  player.end();
  EXPECT_FALSE(input.is_rumble_disabled());
}

TEST_F(demo_test, the_level_loader_starts_the_demo_the_options_ask_for_and_pad_controls_pass_through_it)
{
  // Controls read from a pad this time: A drives control 12, B control 13, START stops.
  input.set_control_state_monkey_callback(nullptr);
  input.set_control_delta_monkey_callback(nullptr);
  pad_input_mgr pads;
  // The status has to be set before the scan and the poll, as those carry it on to the input
  // manager.
  const auto hold = [&](std::uint16_t buttons) {
    console::pad::status s;
    s.err = console::pad::err_none;
    s.button = buttons;
    console::pad::set_status(0, s);
    input.scan_devices();
    input.poll_devices();
  };
  hold(0);
  for (const auto& [id, axis] : {std::pair{12, 10}, std::pair{13, 11}, std::pair{start_control, 20}}) {
    input.register_control(game_control(id, CT_DIGITAL));
    input.map_control(id, 1, axis);
  }
  hold(console::pad::button_a);
  ASSERT_TRUE(input.is_pad_chosen());

  options().set_int(os_developer_options::RECORD_DEMO, 5);
  testing::internal::CaptureStderr();
  the_game.load_this_level2();
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(g_demo.get_mode(), demo::recording);
  EXPECT_STREQ(g_demo.get_file_name().c_str(), "DEMO\\sample5.dem");
  for (int f = 0; f < 4; ++f) {
    g_demo.poll();
    EXPECT_EQ(input.get_control_state(12), 1.0f);
  }
  hold(console::pad::button_start);
  g_demo.poll();
  ASSERT_EQ(g_demo.get_mode(), demo::off);

  put_on_disc("DEMO\\sample5.dem", host_file("DEMO/sample5.dem"));
  // The recording option is switched off first, so that the playback option is the one that
  // decides what the loader starts.
  options().set_int(os_developer_options::RECORD_DEMO, -1);
  options().set_int(os_developer_options::PLAYBACK_DEMO, 5);
  // Holding B makes the pad say 0 for control 12 and 1 for control 13, the opposite of the
  // recording. Either pad value leaking through would fail a check below.
  hold(console::pad::button_b);
  testing::internal::CaptureStderr();
  the_game.load_this_level2();
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(g_demo.get_mode(), demo::playback);
  g_demo.poll();
  EXPECT_EQ(input.get_control_state(12), 1.0f) << "the recorded value in place of the pad's";
  EXPECT_EQ(input.get_control_state(13), 0.0f);
  console::pad::unplug_all();
}

}

TEST_F(demo_test, demo_frames_end_at_least_a_twentieth_of_a_second_apart_without_spinning)
{
  // The clock now moves only when the test advances it or a wait does, so times can be compared
  // exactly. The local constant hides the fixture's frame method within this test.
  console::os::set_deterministic_time(true);
  constexpr std::uint64_t frame = console::os::timer_clock / 20;
  const std::uint64_t t0 = console::os::get_time();
  player.pace_frame();
  EXPECT_EQ(console::os::get_time(), t0) << "no demo: no wait";

  start(demo::recording, 2);
  player.pace_frame();
  const std::uint64_t first = console::os::get_time();
  // A quarter of the frame has passed, so pace_frame waits out the other three quarters and ends
  // exactly one frame after the first stamp.
  console::os::advance_time(frame / 4);
  player.pace_frame();
  EXPECT_EQ(console::os::get_time(), first + frame) << "the wait moves the time base on";
  console::os::advance_time(2 * frame);
  const std::uint64_t late = console::os::get_time();
  player.pace_frame();
  EXPECT_EQ(console::os::get_time(), late) << "a slow frame waits no more";
  // The stamp becomes the late time itself, so later frames are not shortened to catch up.
  EXPECT_EQ(player.last_frame_stamp, late);
  console::os::set_deterministic_time(false);
}
