/*
 * Plays the game's logo, legal, press-start, loading and reconnect screens and checks what was
 * drawn and when. The fixture registers a listener that turns each frame the game sends into a
 * plain record in a shared list, then passes it to an optional callback, through which a test
 * presses buttons by giving the pad a new script. Test bodies run a whole screen sequence first
 * and afterwards pick its frames out by name. Frame time is fixed, so seconds become frame counts:
 * at 0.1 s, a five-second page lasts about fifty retraces. Files the screens read are written to a
 * fixture disc beforehand.
 */
#include "console/input_file.h"
#include "console/os.h"
#include "console/pad.h"
#include "console/vi.h"
#include "core/error.h"
#include "core/localize_manager.h"
#include "game/game.h"
#include "platform/input/input_mgr.h"
#include "platform/gfx/hw_rasta.h"
#include "platform/gfx/vrx_system.h"
#include "platform/master_clock.h"
#include "platform/sound/sox_sound.h"
#include "support/disc_fixture.h"
#include "support/gfx_fixture.h"
#include "support/world_fixture.h"
#include "platform/gfx/vrx_list.h"
#include "tools/texture_writer.h"
#include "ui/entity_widget.h"
#include "ui/picture_widgets.h"
#include "ui/screen_widgets.h"
#include "visual/vr_billboard.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
// One frame a screen sent: the tree's name ("loading" for the loading screen), the retrace
// it was sent at, the alpha of its first child and its text children's positions and texts.
struct screen_frame
{
  std::string name;
  std::uint32_t retrace;
  // Stays at -1 when no tree was drawn or the tree has no child, so a recorded 0 is a real, fully
  // faded frame.
  float first_alpha;
  // Filled in step with child_text: the same index in both is the same line of text.
  std::vector<float> child_y;
  std::vector<std::string> child_text;
};

// Shared by the listener and the test bodies, and it outlives each test, so the fixture's
// constructor empties it.
std::vector<screen_frame> frames;
// Run after each frame is recorded: the test's scripted player.
std::function<void(const screen_frame&)> on_frame;
// A run that misses its press ends here instead of going round for ever.
constexpr std::size_t frame_cap = 400;

// The assertion leaves only this function: a script that does not parse fails the test, but the
// caller carries on.
void script_pad(const std::string& text)
{
  std::string fault;
  ASSERT_TRUE(console::input_file::parse(text, "test input", fault)) << fault;
}

// The pad in port 1 from the next retrace on.
void pad_next(const char* buttons)
{
  // The line opens with the retrace it counts from. At retrace 41, START gives "42 1 START 0 0 0 0
  // 0 0", and the press holds until another script is set.
  script_pad(std::to_string(console::vi::get_retrace_count() + 1) + " 1 " + buttons + " 0 0 0 0 0 0\n");
}

void record(const widget* drawn)
{
  screen_frame f{drawn ? drawn->get_name().c_str() : "loading", console::vi::get_retrace_count(), -1.0f, {}, {}};
  if (drawn)
    for (const widget* child : drawn->get_children()) {
      // A negative value means no child has been looked at yet, so later children leave the first
      // one's alpha alone.
      if (f.first_alpha < 0.0f)
        f.first_alpha = child->get_color(0).a;
      // Pictures fail the cast and are skipped, so indices count text children and not all
      // children.
      if (const auto* text = dynamic_cast<const text_widget*>(child)) {
        f.child_y.push_back(child->get_y());
        f.child_text.emplace_back(text->get_string().c_str());
      }
    }
  // Stored before the callback runs, so a callback that asks frames_of finds the current frame
  // already counted.
  frames.push_back(f);
  if (on_frame)
    on_frame(f);
  // Quitting is how a runaway test ends: the intro tests expect get_quit() to be false afterwards,
  // so reaching the cap also fails them.
  if (frames.size() >= frame_cap && g_game_ptr)
    g_game_ptr->set_quit(true);
}

std::vector<screen_frame> frames_of(const std::string& name)
{
  std::vector<screen_frame> out;
  for (const screen_frame& f : frames)
    if (f.name == name)
      out.push_back(f);
  return out;
}

// A deterministic run at a tenth of a second a frame, so the timed screens take few frames.
class screens_test : public gfx_fixture
{
protected:
  // The members are complete by the time this body runs, so the global pointer leads to a finished
  // game.
  screens_test()
  {
    console::vi::set_frame_time(0.1);
    console::pad::unplug_all();
    g_master_clock_is_up = true;
    g_game_ptr = &the_game;
    game::set_screen_listener(record);
    frames.clear();
    on_frame = nullptr;
    // Port 1 starts with no button down from retrace 0; a press comes from a test's own pad_next.
    script_pad("0 1 - 0 0 0 0 0 0\n");
  }
  // The listener and callback go first: on_frame may hold references to locals of a test body that
  // has already returned, and the game must not report to it while being torn down. The frame time
  // is global too, so it returns to a sixtieth for whatever runs next.
  ~screens_test() override
  {
    game::set_screen_listener(nullptr);
    on_frame = nullptr;
    console::input_file::clear();
    console::pad::unplug_all();
    soxShutdown();
    g_game_ptr = nullptr;
    g_master_clock_is_up = false;
    console::vi::set_frame_time(1.0 / 60.0);
  }
  // Members are destroyed in reverse order, so the game goes first and the disc its screens read
  // from goes last.
  disc_fixture files{false, "[.TXT]\n\\\n"};
  localize_manager texts;
  pad_input_mgr pads;
  input_mgr inputs;
  game the_game;
};

TEST_F(screens_test, intros_show_the_logo_page_the_timed_legal_page_and_the_press_start_screen_until_start)
{
  // The empty line in the middle checks that blank lines give no text child.
  files.write("legalgc.txt", "Line one\r\n\r\nLine two\n");
  // START is pressed on the press-start screen's eighth frame, after its first half second.
  int start_frames = 0;
  on_frame = [&](const screen_frame& f) {
    if (f.name != "press start bg")
      return;
    ++start_frames;
    if (start_frames == 8)
      pad_next("START");
  };
  the_game.render_intros();
  EXPECT_FALSE(the_game.get_quit());

  const auto logo = frames_of("trovash");
  // The page fades in over 31 frames, holds for about 3 s (29 to 32 frames) and fades out over 31,
  // so 91 to 94 in all. The fade goes by thirtieths: frame 0 is at 0, frame 15 at 0.5 and frame 30
  // at 1.
  ASSERT_GE(logo.size(), 31u + 29u + 31u);
  EXPECT_LE(logo.size(), 31u + 32u + 31u);
  EXPECT_FLOAT_EQ(logo.front().first_alpha, 0.0f);
  EXPECT_FLOAT_EQ(logo[30].first_alpha, 1.0f);
  EXPECT_FLOAT_EQ(logo[15].first_alpha, 15.0f / 30.0f);
  // The fade out is the last 31 frames, and its first is still at full alpha.
  EXPECT_FLOAT_EQ(logo[logo.size() - 31].first_alpha, 1.0f);
  EXPECT_FLOAT_EQ(logo.back().first_alpha, 0.0f);
  EXPECT_EQ(the_game.get_trovash_page(), nullptr) << "deleted after its end";

  const auto legal = frames_of("legal bg");
  ASSERT_FALSE(legal.empty());
  // The page stays up for 5 s after the logo page's 0.5 s pause, a frame a tenth.
  EXPECT_GE(legal.back().retrace - legal.front().retrace, 49u);
  EXPECT_LE(legal.back().retrace - legal.front().retrace, 51u);
  EXPECT_GE(legal.front().retrace - logo.back().retrace, 5u);
  ASSERT_EQ(legal.front().child_text, (std::vector<std::string>{"Line one", "Line two"}));
  // Lines start below 0.16 and step by 0.04. The second stands at 0.24, not 0.28, because the
  // blank line between them takes no step.
  EXPECT_FLOAT_EQ(legal.front().child_y[0], 0.16f + 0.04f);
  EXPECT_FLOAT_EQ(legal.front().child_y[1], 0.16f + 0.08f);

  const auto start = frames_of("press start bg");
  ASSERT_GE(start.size(), 5u) << "up for half a second before START counts";
  EXPECT_EQ(start.front().child_text, std::vector<std::string>{"$Press START"});
  // The press asked for at the eighth frame counts from the next retrace, so the ninth is the
  // first frame that can see it; ten leaves one to spare.
  EXPECT_LE(start.size(), 10u) << "left at the press, long before the timeout";
  EXPECT_TRUE(the_game.was_press_start_answered());
  EXPECT_EQ(the_game.get_press_start_screen(), nullptr);
  EXPECT_FALSE(the_game.is_any_pad()) << "every controller answers only during the screens";
}

TEST_F(screens_test, with_no_intro_set_no_screen_is_shown)
{
  os_developer_options::instance->set_flag(os_developer_options::NO_INTRO, true);
  const std::uint32_t before = console::vi::get_retrace_count();
  the_game.render_intros();
  EXPECT_TRUE(frames.empty());
  // Two retraces of slack are far less than any timed page: the logo alone takes at least 91
  // frames.
  EXPECT_LE(console::vi::get_retrace_count() - before, 2u);
}

TEST_F(screens_test, a_start_press_in_the_first_half_second_keeps_the_screen_but_stops_the_replay)
{
  // Pressed as the screen first shows, and held.
  on_frame = [](const screen_frame& f) {
    // The list already holds the current frame, so a size of 1 is the screen's first frame and the
    // script is set just once.
    if (f.name == "press start bg" && frames_of("press start bg").size() == 1)
      pad_next("START");
  };
  // Longer frames keep the run under the cap. At 0.1 s the 30 s timeout alone would take 300
  // frames, which with the logo's 91 or more and the legal page's fifty or so passes 400.
  console::vi::set_frame_time(0.2);
  the_game.render_intros();
  EXPECT_FALSE(the_game.get_quit());
  const auto start = frames_of("press start bg");
  ASSERT_FALSE(start.empty());
  // Up to its 30 s timeout (150 frames of 0.2 s), once: no second attract round.
  EXPECT_GE(start.back().retrace - start.front().retrace, 147u);
  EXPECT_LE(start.back().retrace - start.front().retrace, 151u);
  EXPECT_FALSE(the_game.was_press_start_answered());
}

TEST_F(screens_test, the_loading_screen_draws_between_load_steps_with_the_meter_and_one_of_four_tips)
{
  // A single character gives no tip, so the tips counted below can come only from the level's own
  // file.
  files.write("tips\\english\\menu.txt", "m\n");
  // The background's six tiles and the meter's picture, each a colour of its own.
  for (int tile = 0; tile < 6; ++tile)
    files.write("LOADTEX\\TKLOAD0" + std::to_string(tile) + ".gct", write_texture(solid_image(8, 8, {20, 30, 90, 255}), {}));
  files.write("LOADTEX\\rvessik.gct", write_texture(solid_image(32, 32, {250, 140, 20, 255}), {}));
  // Lines of one character give no tip: this file's fourth slot stays empty.
  files.write("tips\\english\\sample.txt", "tip one\ntip two\ntip three\nx\ntip five\ntip six\ntip 7\ntip 8\n"
                                            "tip 9\ntip 10\n");
  // The last part of this name picks the level's tips file, here sample.txt.
  std::snprintf(g_stash_name, sizeof g_stash_name, "levels\\sample\\sample");
  // Without this mark the widgets are built with no tips.
  the_game.set_loading_screen_active(true);
  the_game.construct_loading_widgets();
  ASSERT_TRUE(the_game.has_loading_widgets());
  ASSERT_NE(the_game.get_load_meter(), nullptr);
  // The line "x" leaves the fourth slot empty, and the longer lines after it do not raise the
  // count.
  EXPECT_EQ(the_game.get_tip_count(), 3);
  EXPECT_EQ(the_game.get_tips()[3], nullptr);
  // Which tip is picked is left open; picking the empty fourth slot would fail.
  EXPECT_LT(the_game.get_chosen_tip(), 3);
  EXPECT_EQ(*the_game.get_tips()[0]->get_widget_text(), stringx("tip one"));
  EXPECT_FLOAT_EQ(the_game.get_load_meter()->get_x(), 448.0f / 640.0f);
  EXPECT_FLOAT_EQ(the_game.get_load_meter()->get_y(), 96.0f / 480.0f);
  EXPECT_EQ(*the_game.get_wait_text()->get_widget_text(), stringx("$Please Wait"));

  const std::uint32_t before = console::vi::get_retrace_count();
  for (int step = 0; step < 3; ++step)
    the_game.render_load_meter();
  EXPECT_EQ(frames_of("loading").size(), 3u);
  EXPECT_GE(console::vi::get_retrace_count() - before, 3u) << "each step is a frame of its own";
  // Three draws have taken the meter from x 0.7 to 0.75 and from y 0.2 to 0.203.
  EXPECT_FLOAT_EQ(the_game.get_load_meter()->get_x(), 0.75f);
  EXPECT_NEAR(the_game.get_load_meter()->get_y(), 96.0f / 480.0f + 0.003f, 1e-6);
  // The last frame: the meter's picture over the background's, the meter hanging from its
  // origin near its bottom centre.
  vrxWaitForSender();
  EXPECT_TRUE(near_color(shown(100, 300), {20, 30, 90, 255}, 2)) << "the background's picture";
  // 0.75 of 640 is 480, so this column passes through the meter's origin, and row 75 lies above
  // it, inside the picture.
  EXPECT_TRUE(near_color(shown(480, 75), {250, 140, 20, 255}, 2)) << "the meter's picture";
  EXPECT_FALSE(the_game.get_load_meter()->is_shown()) << "hidden between frames";

  // A second build while the widgets exist changes nothing.
  const bitmap_widget* meter = the_game.get_load_meter();
  the_game.construct_loading_widgets();
  EXPECT_EQ(the_game.get_load_meter(), meter);
  the_game.destroy_loading_widgets();
  EXPECT_FALSE(the_game.has_loading_widgets());
  the_game.render_load_meter();
  EXPECT_EQ(frames_of("loading").size(), 3u) << "no screen without its widgets";
}

TEST_F(screens_test, the_loading_screen_falls_back_to_the_menu_tips_and_builds_no_tips_while_inactive)
{
  files.write("tips\\english\\menu.txt", "menu tip\n");
  std::snprintf(g_stash_name, sizeof g_stash_name, "levels\\sample\\sample");
  the_game.set_loading_screen_active(true);
  // Catches what is reported during the build, so the test can show that falling back to the
  // menu's file is silent.
  const std::string heard = reports_of([&] { the_game.construct_loading_widgets(); });
  EXPECT_EQ(heard.find("Screen text"), std::string::npos) << "a level without tips of its own is no fault: " << heard;
  // The menu's file fills all thirteen slots, wrapping round its one line.
  EXPECT_EQ(the_game.get_tip_count(), 13);
  EXPECT_LT(the_game.get_chosen_tip(), 13);
  EXPECT_EQ(*the_game.get_tips()[12]->get_widget_text(), stringx("menu tip"));
  // The widgets must go before the second build, which would otherwise change nothing. The screen
  // is not marked active again, so that build makes a background but no tips.
  the_game.destroy_loading_widgets();
  the_game.construct_loading_widgets();
  EXPECT_EQ(the_game.get_tip_count(), 0) << "the load marks the screen active each time";
  ASSERT_NE(the_game.get_loading_background(), nullptr);
}

TEST_F(screens_test, a_menu_tips_text_that_holds_no_tips_is_reported)
{
  // The file is there but empty. Nothing is left to fall back on after the menu's tips, so this is
  // reported, while a level's missing file is not.
  files.write("tips\\english\\menu.txt", "");
  std::snprintf(g_stash_name, sizeof g_stash_name, "levels\\sample\\sample");
  the_game.set_loading_screen_active(true);
  const std::string heard = reports_of([&] { the_game.construct_loading_widgets(); });
  EXPECT_NE(heard.find("tips\\english\\menu.txt: the tips text holds no tips"), std::string::npos) << heard;
  EXPECT_EQ(the_game.get_tip_count(), 0);
  the_game.destroy_loading_widgets();
}

TEST_F(screens_test, with_no_load_screen_set_no_loading_widget_is_built_or_drawn)
{
  std::snprintf(g_stash_name, sizeof g_stash_name, "levels\\sample\\sample");
  os_developer_options::instance->set_flag(os_developer_options::NO_LOAD_SCREEN, true);
  the_game.construct_loading_widgets();
  EXPECT_EQ(the_game.get_load_meter(), nullptr) << "nothing is built without the screen";
  // Drawing must cope with widgets that were never built and send no frame.
  the_game.render_load_meter();
  EXPECT_TRUE(frames.empty());
}

TEST_F(screens_test, the_reconnect_message_is_built_at_each_load_and_drawn_only_while_the_pause_holds)
{
  files.write("gct\\black.gct", write_texture(solid_image(8, 8, {0, 0, 0, 255}), {}));
  the_game.construct_controller_unplugged_widget();
  const widget* message = the_game.get_controller_unplugged_widget();
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->get_name(), stringx("disconnect_container"));
  std::vector<std::string> names;
  for (const widget* child : message->get_children())
    names.emplace_back(child->get_name().c_str());
  // The order matters below, where the backing is taken as child 0 and the logo as child 3.
  EXPECT_EQ(names, (std::vector<std::string>{"disconnect_bkg", "disconnect_text1", "disconnect_text2",
                                             "disconnect_kivora_overlay"}));
  const auto* logo = dynamic_cast<const entity_widget*>(message->get_children()[3]);
  ASSERT_NE(logo, nullptr) << "the logo's entity widget";
  EXPECT_EQ(logo->get_layer(), 3);
  EXPECT_FLOAT_EQ(logo->get_x(), 0.5f);
  EXPECT_FLOAT_EQ(logo->get_y(), 0.5f);
  const auto* back = dynamic_cast<const bitmap_widget*>(message->get_children()[0]);
  ASSERT_NE(back, nullptr);
  EXPECT_FLOAT_EQ(back->get_scaled_width(), 1.0f);
  EXPECT_FLOAT_EQ(back->get_color(0).a, 0.8f);
  // The interface over a white screen: the black backing at 0.8 darkens it while the pause
  // holds. A scene clears with the colour the last scene drawn left, so each is drawn twice.
  const auto centre_after_interface = [&] {
    for (int i = 0; i < 2; ++i) {
      vrxListInit();
      vrxSetClearFlags(0);
      vrxSetClearColor(1.0f, 1.0f, 1.0f, 1.0f);
      widget::begin_interface_scene(3);
      the_game.render_interface();
      widget::end_interface_scene();
      draw();
      vrxWaitForSender();
    }
    console::gx::color c = pixel(320, 224);
    // Blending may leave any alpha behind, so it is fixed here and the comparison rests on the
    // colour alone.
    c.a = 255;
    return c;
  };
  // The message exists already but its flag is off, so the white stays untouched.
  EXPECT_TRUE(near_color(centre_after_interface(), {255, 255, 255, 255}, 1));
  the_game.set_controller_unplugged_msg(true);
  // Black at 0.8 over white leaves 255 * 0.2 = 51.
  EXPECT_TRUE(near_color(centre_after_interface(), {51, 51, 51, 255}, 3));
  // Destroying the widget also clears the flag, so no pause message stays switched on without a
  // widget.
  the_game.destroy_controller_unplugged_widget();
  EXPECT_EQ(the_game.get_controller_unplugged_widget(), nullptr);
  EXPECT_FALSE(the_game.get_controller_unplugged_msg());
}

}  // namespace

TEST_F(screens_test, a_missing_legal_text_is_traced_by_name_and_the_page_shows_no_lines)
{
  const std::string heard = reports_of([&] { the_game.create_legal_page(); });
  EXPECT_NE(heard.find("Screen text 'legalgc.txt' is missing"), std::string::npos) << heard;
  ASSERT_NE(the_game.get_legal_page(), nullptr);
  for (const widget* child : the_game.get_legal_page()->get_children())
    EXPECT_EQ(child->get_name(), stringx("bg")) << "only the picture's tiles";
}

TEST_F(screens_test, a_legal_text_with_no_line_is_reported_by_name)
{
  // An empty file and one of nothing but line breaks count the same, and both get a different
  // report from a missing file.
  for (const char* text : {"", "\n\r\n"})
  {
    files.write("legalgc.txt", text);
    const std::string heard = reports_of([&] { the_game.create_legal_page(); });
    EXPECT_NE(heard.find("Screen text 'legalgc.txt' holds no line"), std::string::npos) << heard;
  }
}

TEST_F(screens_test, the_loading_widgets_read_their_files_whole_from_the_disc)
{
  // Ten bytes is no multiple of the alignment of 32, so the size check shows that the true length
  // is returned, not a rounded one.
  files.write("loadtex\\picture.gct", "0123456789");
  vrxFileBuf buf;
  ASSERT_TRUE(loading_widgets_readfile_callback("loadtex\\picture.gct", &buf, 32));
  ASSERT_EQ(buf.size, 10u);
  EXPECT_EQ(std::string(static_cast<const char*>(buf.data), buf.size), "0123456789");
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buf.data) % 32, 0u);
  loading_widgets_releasefile_callback(&buf);
  EXPECT_EQ(buf.data, nullptr);
  EXPECT_EQ(buf.size, 0u);

  files.write("loadtex\\empty.gct", "");
  for (const char* refused : {"loadtex\\absent.gct", "loadtex\\empty.gct"}) {
    // A stale size is planted so that the zero below proves a refused read resets it.
    buf.size = 7;
    EXPECT_FALSE(loading_widgets_readfile_callback(refused, &buf, 32)) << refused;
    EXPECT_EQ(buf.data, nullptr) << refused;
    EXPECT_EQ(buf.size, 0u) << refused;
  }
  EXPECT_FALSE(loading_widgets_readfile_callback("loadtex\\picture.gct", nullptr, 32));

  // Taken before the build, so that whatever the loading widgets install can be compared with what
  // stands after they are destroyed.
  const auto reader = vrxSystemCallbacks.read_file;
  const auto releaser = vrxSystemCallbacks.release_file;
  the_game.construct_loading_widgets();
  the_game.destroy_loading_widgets();
  EXPECT_EQ(vrxSystemCallbacks.read_file, reader) << "the normal callbacks come back";
  EXPECT_EQ(vrxSystemCallbacks.release_file, releaser);
}

TEST_F(screens_test, each_frame_of_a_level_counts_its_billboard_batches_afresh)
{
  // The captured reports serve as the failure text if the level does not load.
  const std::string loading = reports_of([&] { the_game.load_this_level2(); });
  ASSERT_TRUE(the_game.is_level_loaded()) << loading;
  hw_rasta rasta;
  // Puts the counter where a run that drew the most batches would leave it; render has to start
  // again from zero.
  g_debug_num_bb_batches = g_debug_max_batches;
  the_game.render();
  EXPECT_EQ(g_debug_num_bb_batches, 0) << "billboards would stop for good once a run had drawn the most";
  g_debug_num_bb_batches = 0;
}
