// The game's pause on a level whose pause menu waits in its suspended instance: the paused
// state runs the menu until it resumes the game, and the level's script passes do not.
#include "console/dvd.h"
#include "console/pad.h"
#include "console/vi.h"
#include "core/developer_options.h"
#include "game/dialog_widget.h"
#include "platform/input/input_mgr.h"
#include "platform/input/rumble_manager.h"
#include "core/stringx.h"
#include "entity/entity.h"
#include "game/exception_report.h"
#include "game/game.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "script/script_manager.h"
#include "script/script_object.h"
#include "scriptlib/script_controller.h"
#include "scriptlib/script_mfg.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/mesh_writer.h"
#include "tools/script_assembler.h"
#include "tools/world_writer.h"
#include "ui/script_widget_holder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
const char search_paths[] = "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n[.ENX]\n\\\n"
                            "[.SX]\n\\\n[.SXB]\n\\\n";

// Static 0 counts the frames "activate()" ran, which resumes the game in its third; static 4
// counts the runs of "deactivate()"; numbers_init() clears both.
const char pausing_script[] = R"sx(object _rooms global
static 8
function _rooms()
ret
end
function numbers_init()
psh imm 0
pop static _rooms 0
psh imm 0
pop static _rooms 4
ret
end
object pause_menu
function pause_menu()
ret
end
function activate()
frame:
psh static _rooms 0
psh imm 1
add
pop static _rooms 0
psh static _rooms 0
psh imm 3
lt
bf resume
bsl "wait_frame()"
bra frame
resume:
psh imm 0
bsl "pause_game(num)"
ret
end
function deactivate()
psh static _rooms 4
psh imm 1
add
pop static _rooms 4
ret
end
)sx";

// A pause menu as a player works it: it waits for START to be let go and pressed again, and
// resumes the game on that press. Static 0 counts its "deactivate()" runs.
const char start_menu_script[] = R"sx(object _rooms global
static 4
function _rooms()
ret
end
function numbers_init()
psh imm 0
pop static _rooms 0
ret
end
object pause_menu
function pause_menu()
ret
end
function activate()
wait:
bsl "wait_frame()"
psh imm 132
bsl "get_control_trigger(num)"
bf wait
psh imm 0
bsl "pause_game(num)"
ret
end
function deactivate()
psh static _rooms 0
psh imm 1
add
pop static _rooms 0
ret
end
)sx";

// The game's own world holds the level; the fixture's stays empty.
class pause_menu_test : public level_fixture
{
protected:
  explicit pause_menu_test(const char* script = pausing_script) : level_fixture(search_paths)
  {
    write_rooms_level(types, script, "levels\\rooms");
    disc.write("levels\\rooms.scn", "rooms\nrooms.terx\nscript_file: rooms.sx\nentities:\n"
                                    "entity HERO_START levels\\start pos -2 0 0 chunkend\nchunkend\n");
    disc.write("levels\\rooms.sin", "chunkend\n");
    g_game_ptr = &the_game;
    level = the_game.get_world();
    loading = reports_of([&] { level->load_scene(stringx("levels\\rooms"), stringx("walker")); });
  }
  ~pause_menu_test() override
  {
    g_game_ptr = nullptr;
    slc_manager::instance = nullptr;
    script::gso = nullptr;
    script::gsoi = nullptr;
    g_scene_name[0] = '\0';
  }

  float stat(int offset) const
  {
    float v = 0.0f;
    std::memcpy(&v, script::gso->get_static_block().at(offset, 4), 4);
    return v;
  }

  slc_manager types;
  game the_game;
  world_dynamics_system* level = nullptr;
  std::string loading;
};
} // namespace

TEST_F(pause_menu_test, the_paused_state_runs_the_suspended_menu_until_it_resumes_the_game)
{
  ASSERT_EQ(loading, "");
  ASSERT_NE(script::gso, nullptr);
  ASSERT_NE(level->get_pause_menu_instance(), nullptr);
  ASSERT_TRUE(level->get_pause_menu_instance()->is_suspended());

  the_game.pause();
  ASSERT_TRUE(the_game.is_paused());
  EXPECT_EQ(the_game.get_cur_state(), GAME_STATE_PAUSED);
  level->get_script_manager().run(0.05f, false);
  EXPECT_EQ(stat(0), 0.0f) << "the level's script pass leaves the pause menu alone";

  for (float frames : {1.0f, 2.0f})
  {
    the_game.advance_state_paused(0.05f);
    EXPECT_EQ(stat(0), frames);
    EXPECT_TRUE(the_game.is_paused());
  }
  the_game.advance_state_paused(0.05f);
  EXPECT_EQ(stat(0), 3.0f);
  EXPECT_FALSE(the_game.is_paused()) << "the menu resumed the game";
  EXPECT_EQ(the_game.get_cur_state(), GAME_STATE_END) << "the pause process ends";
  EXPECT_EQ(stat(4), 1.0f) << "deactivate() joined the same pass";
  level->get_script_manager().run(0.05f, false);
  EXPECT_EQ(stat(4), 1.0f);
  EXPECT_TRUE(level->get_pause_menu_instance()->is_suspended());
}

TEST_F(pause_menu_test, a_pause_ended_from_outside_the_menu_runs_deactivate_in_the_next_level_pass)
{
  the_game.pause();
  the_game.advance_state_paused(0.05f);
  EXPECT_EQ(stat(0), 1.0f);
  the_game.unpause();
  EXPECT_FALSE(the_game.is_paused());
  EXPECT_EQ(stat(4), 0.0f);
  level->get_script_manager().run(0.05f, false);
  EXPECT_EQ(stat(4), 1.0f) << "the instance is suspended, its deactivate() thread is not";
  EXPECT_EQ(stat(0), 1.0f) << "the menu's waiting activate() stays suspended";
  EXPECT_TRUE(level->get_pause_menu_instance()->is_suspended());
  level->get_script_manager().run(0.05f, false);
  EXPECT_EQ(stat(4), 1.0f) << "once";
}

TEST_F(pause_menu_test, a_disabled_pause_does_not_start_the_menu)
{
  the_game.set_pause_disabled(true);
  the_game.pause();
  EXPECT_FALSE(the_game.is_paused());
  EXPECT_NE(the_game.get_cur_state(), GAME_STATE_PAUSED);
  the_game.set_pause_disabled(false);
  the_game.pause();
  EXPECT_TRUE(the_game.is_paused());
  the_game.pause();
  EXPECT_FALSE(the_game.is_paused()) << "pausing while paused resumes";
  EXPECT_EQ(stat(0), 0.0f);
}

TEST_F(pause_menu_test, script_widgets_marked_for_the_pause_hide_while_the_game_is_paused)
{
  the_game.hud_init();
  widget* holder = the_game.get_script_widget_holder();
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(holder->is_shown()) << "made shown with the level";
  auto* marked = new widget("marked", holder, 0.0f, 0.0f);
  auto* kept = new widget("kept", holder, 0.0f, 0.0f);
  kept->set_flag(widget::flag_hidden_during_pause, false);
  holder->show();
  the_game.pause();
  EXPECT_FALSE(marked->is_shown());
  EXPECT_TRUE(kept->is_shown());
  the_game.unpause();
  EXPECT_TRUE(marked->is_shown());
  the_game.hud_clear();
  EXPECT_EQ(the_game.get_script_widget_holder(), nullptr);
}

namespace
{
// The same level with a controller in port 1, an input manager and its rumble; the level
// counts as loaded, so the frame's START handling runs.
class pause_with_pad : public pause_menu_test
{
protected:
  explicit pause_with_pad(const char* script = pausing_script) : pause_menu_test(script)
  {
    console::vi::init();
    console::pad::unplug_all();
    press("");
    inputs.scan_devices();
    rumble = inputs.get_rumble_manager();
    the_game.go_next_state();
    testing::internal::CaptureStderr();
    the_game.load_this_level2();
    testing::internal::GetCapturedStderr();
  }
  ~pause_with_pad() override { console::pad::unplug_all(); }

  // The pad's buttons from the next poll on.
  void press(const char* buttons)
  {
    console::pad::status s;
    s.err = console::pad::err_none;
    s.button = std::strcmp(buttons, "START") == 0 ? console::pad::button_start : 0;
    console::pad::set_status(0, s);
  }
  // One tick of the game: the devices polled, then the game's frame.
  void frame()
  {
    inputs.poll_devices();
    the_game.frame_advance_level();
  }
  bool motor_running() const { return rumble->is_playing(); }

  pad_input_mgr pads;
  input_mgr inputs;
  rumble_manager* rumble = nullptr;
};
} // namespace

TEST_F(pause_with_pad, a_pause_saves_the_rumble_keeps_the_motors_still_and_replays_it_after)
{
  rumble->vibrate(0.6f, true);
  ASSERT_TRUE(motor_running());
  the_game.pause();
  ASSERT_TRUE(the_game.is_paused());
  EXPECT_FALSE(motor_running()) << "the pause stops the motors";
  rumble->vibrate(0.9f, false);
  the_game.advance_state_paused(0.05f);
  EXPECT_FALSE(motor_running()) << "nothing rumbles while paused";
  the_game.unpause();
  ASSERT_TRUE(motor_running()) << "the saved rumble plays again";
  EXPECT_FLOAT_EQ(rumble->get_level(), 0.6f);

  rumble->stop_vibration();
  the_game.pause();
  the_game.unpause();
  EXPECT_FALSE(motor_running()) << "no rumble, nothing to replay";
}

TEST_F(pause_with_pad, the_reconnect_message_holds_the_pause_menu_until_start)
{
  the_game.set_controller_unplugged_msg(true);
  frame();
  ASSERT_TRUE(the_game.is_paused()) << "the missing-controller pause pauses the game";
  EXPECT_EQ(the_game.get_cur_state(), GAME_STATE_PAUSED);
  for (int i = 0; i < 3; ++i)
    frame();
  EXPECT_EQ(stat(0), 0.0f) << "the menu waits behind the message";
  EXPECT_TRUE(the_game.get_controller_unplugged_msg());
  press("START");
  frame();
  press("");
  EXPECT_FALSE(the_game.get_controller_unplugged_msg()) << "START takes the message away";
  EXPECT_TRUE(the_game.is_paused()) << "and leaves the pause menu";
  frame();
  EXPECT_EQ(stat(0), 1.0f) << "the menu runs now";
}

TEST_F(pause_with_pad, pulling_the_pad_out_pauses_on_the_reconnect_message_until_start_on_it_again)
{
  frame();
  console::pad::status gone;
  gone.err = console::pad::err_no_controller;
  console::pad::set_status(0, gone);
  frame();
  EXPECT_TRUE(the_game.is_paused()) << "the game pauses at once";
  EXPECT_TRUE(the_game.get_controller_unplugged_msg()) << "on the reconnect message";
  for (int i = 0; i < 3; ++i)
    frame();
  EXPECT_EQ(stat(0), 0.0f) << "the pause menu is not started";
  press("");
  frame();
  EXPECT_TRUE(the_game.get_controller_unplugged_msg()) << "the pad back, the message waits for START";
  press("START");
  frame();
  press("");
  frame();
  EXPECT_FALSE(the_game.get_controller_unplugged_msg());
  EXPECT_FALSE(the_game.is_paused()) << "the game goes on";
}

TEST_F(pause_with_pad, an_intro_freezes_the_heroes_and_the_unload_lets_go_of_the_level)
{
  the_game.level_has_intro_scene_anim();
  testing::internal::CaptureStderr();
  the_game.load_this_level2();
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(the_game.is_hero_frozen());

  rumble->vibrate(0.5f, true);
  rumble->set_vibration_allowed(false);
  dialog_widget::init_for_stash_use();
  ASSERT_NE(dialog_widget::res_background, nullptr);
  std::snprintf(g_scene_name, sizeof g_scene_name, "%s", "levels\\rooms");
  the_game.unload_current_level();
  EXPECT_STREQ(crash_level_name(), "levels\\rooms") << "kept for the crash report";
  remember_crash_level("");
  EXPECT_FALSE(the_game.is_hero_frozen());
  EXPECT_FALSE(motor_running());
  EXPECT_TRUE(rumble->is_vibration_allowed());
  EXPECT_EQ(dialog_widget::res_background, nullptr) << "the dialogs' archive set-up goes with the level";
  EXPECT_FALSE(inputs.is_scene_vibration_active());
}

namespace
{
int start_heard = 0;
void hear_start(signaller*, const char*) { ++start_heard; }

TEST_F(pause_with_pad, the_games_frame_updates_the_first_script_controller_and_the_unload_clears_both)
{
  script_controller* first = get_script_controller(0);
  script_controller* second = get_script_controller(1);
  ASSERT_TRUE(first && second) << "the game makes both";
  start_heard = 0;
  first->signal_ptr(24)->add_callback(hear_start, nullptr, false);
  second->signal_ptr(24)->add_callback(hear_start, nullptr, false);
  frame();
  press("START");
  frame();
  EXPECT_EQ(start_heard, 1) << "START_PRESSED of the first controller only";
  EXPECT_TRUE(first->signal_raised(24));
  script_mfg::get_instance()->raise_signal(3);
  the_game.unload_current_level();
  EXPECT_FALSE(first->signal_raised(24)) << "raised signals cleared";
  EXPECT_FALSE(script_mfg::get_instance()->signal_raised(3));
  first->raise_signal(24);
  EXPECT_EQ(start_heard, 1) << "callbacks cleared";
}
} // namespace

namespace
{
// Frames of a 60th of a second, so that the START cool-downs run down as on the console.
class start_on_the_pause_menu : public pause_with_pad
{
protected:
  explicit start_on_the_pause_menu(const char* script = start_menu_script) : pause_with_pad(script)
  {
    os_developer_options::instance->set_int(os_developer_options::FRAME_LOCK, 60);
    // The game was made before this input manager: its controls are registered and mapped now.
    the_game.setup_input_registrations();
    the_game.reset_control_mappings();
    // The pad counts as put in at the first poll: the START after an insertion only resumes.
    frame();
    tap_start(15);
  }
  ~start_on_the_pause_menu() override { os_developer_options::instance->set_int(os_developer_options::FRAME_LOCK, 0); }

  // START held for a frame, then let go for `frames` frames.
  void tap_start(int frames)
  {
    press("START");
    frame();
    press("");
    for (int i = 0; i < frames; ++i)
      frame();
  }
};
} // namespace

TEST_F(start_on_the_pause_menu, start_resumes_the_pause_at_any_delay_and_that_press_does_not_pause_again)
{
  // Within the pause's 1.5 s cool-down and well after it, where the press once resumed and
  // paused again in the same frame.
  for (int frames_paused : {30, 89, 90, 94, 95, 120, 400}) {
    SCOPED_TRACE(frames_paused);
    frame();
    tap_start(0);
    ASSERT_TRUE(the_game.is_paused());
    for (int i = 1; i < frames_paused; ++i)
      frame();
    ASSERT_TRUE(the_game.is_paused()) << "the menu waits for START";
    // Past the next pause's cool-down, which runs from this pause on.
    tap_start(100);
    EXPECT_FALSE(the_game.is_paused()) << "the press resumed the game and it stays resumed";
    EXPECT_EQ(the_game.get_cur_state(), GAME_STATE_RUNNING);
  }
  EXPECT_EQ(stat(0), 7.0f) << "each pause's end closed its menu";
}

namespace
{
// A menu that only its entry closes, A being its choice: START does not reach it, nor the
// pad pulled out, which START's control also reads.
const std::string entry_menu_script = [] {
  std::string text = start_menu_script;
  const std::string start = "psh imm 132";
  text.replace(text.find(start), start.size(), "psh imm 0");
  return text;
}();

class entry_on_the_pause_menu : public start_on_the_pause_menu
{
protected:
  entry_on_the_pause_menu() : start_on_the_pause_menu(entry_menu_script.c_str()) {}
};
} // namespace

TEST_F(entry_on_the_pause_menu, a_pad_pulled_out_while_the_menu_is_open_still_closes_the_menu)
{
  frame();
  tap_start(10);
  ASSERT_TRUE(the_game.is_paused());
  console::pad::status gone;
  gone.err = console::pad::err_no_controller;
  console::pad::set_status(0, gone);
  frame();
  frame();
  ASSERT_TRUE(the_game.get_controller_unplugged_msg()) << "the pause is the reconnect message's now";
  press("");
  frame();
  tap_start(2);
  ASSERT_FALSE(the_game.is_paused()) << "START on the message goes on with the game";
  EXPECT_EQ(stat(0), 1.0f) << "the menu left open behind the message is closed with the level's scripts";
}
