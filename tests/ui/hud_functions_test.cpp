// The HUD's script functions from assembled scripts: the timer's, the health and enemy
// widgets', the retired ones, the style points, the waiting notices and the hero library's
// compass, altimeter and status functions. Every script pushes a mark first and takes it
// back last: the calls leave the stack as they found it.
#include "hud_fixture.h"

#include "ai/ai_combo_data.h"
#include "script/vm_stack.h"
#include "support/font_files.h"
#include "support/world_fixture.h"
#include "ui/compass_widgets.h"
#include "visual/font_mgr.h"
#include "ui/picture_widgets.h"
#include "ui/screen_widgets.h"
#include "ui/script_widget_holder.h"
#include "ui/status_widgets.h"
#include "ui/text_with_buttons_widget.h"
#include "ui/timer_widget.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// The constructor writes both fonts to the disc before it clears the HUD and builds it again, so
// the HUD under test is built with them there. Results come back through the script's statics: the
// body pops a value at an offset, and num() or widget_at() reads it after the pass.
class hud_functions : public hud_fixture
{
protected:
  hud_functions()
  {
    write_font(disc.disc, "frontendfont", block_glyphs(10, 24));
    write_font(disc.disc, "interface\\font\\E_button_icons_gc_36px", block_glyphs(20, 24));
    the_game->hud_clear();
    the_game->hud_init();
  }

  // The script between the mark pushed and taken back into the static at 124; the reports
  // of its first pass.
  std::string run(const std::string& body, float frame_time = 1.0f / 60.0f)
  {
    // The mark goes into the four bytes at 124, the last ones below 128, so a body may use the
    // offsets under it. A call that takes one value too many or leaves one behind puts something
    // other than 1234 there.
    load_g("psh imm 1234\n" + body + "\npop static g 124", "", 128);
    return pass(frame_time);
  }
  // A static holds a widget as the 32 bits of its handle, which num() hands out as a float. memcpy
  // keeps those bits, where a cast would convert the value. A widget of another kind than W comes
  // back as null.
  template <class W = widget>
  W* widget_at(int offset) const
  {
    const float f = num(offset);
    std::uint32_t handle;
    std::memcpy(&handle, &f, 4);
    return dynamic_cast<W*>(script_handles::find(handle));
  }
  timer_widget& timer() const { return the_game->get_script_widget_holder()->get_timer(); }

  font_mgr fonts;
};

// Leaves the timer on the stack as the object of the method call that follows. A method call uses
// it up, so this text is repeated before the next one.
const std::string timer_value = "bsl \"create_timer_widget()\"\n";
} // namespace

TEST_F(hud_functions, the_timer_functions_drive_the_holders_one_timer)
{
  // The time is read before run(), so static 8 holds exactly 30 + 2.5 = 32.5. The functions are
  // added at 10, -3 and 40; the removal from 35 to 45 reaches just the last, which leaves two
  // pending.
  const std::string reports =
      run(timer_value + "pop static g 0\n" + timer_value + "pop static g 4\n" + timer_value +
          "psh imm 30\nbsl timer_widget \"set_time_left(num)\"\n" + timer_value +
          "psh imm 2.5\nbsl timer_widget \"inc_time_left(num)\"\n" + timer_value +
          "bsl timer_widget \"get_time_left()\"\npop static g 8\n" + timer_value +
          "psh str \"later\"\npsh imm 10\nbsl timer_widget \"add_function(str,num)\"\n" + timer_value +
          "psh str \"deep\"\npsh imm -3\nbsl timer_widget \"add_function(str,num)\"\n" + timer_value +
          "psh str \"kept\"\npsh imm 40\nbsl timer_widget \"add_function(str,num)\"\n" + timer_value +
          "psh imm 35\npsh imm 45\nbsl timer_widget \"remove_function(num,num)\"\n" + timer_value +
          "bsl timer_widget \"run()\"\n" + timer_value + "bsl timer_widget \"count_up()\"\n" + timer_value +
          "bsl timer_widget \"is_timer_halted()\"\npop static g 12\n" + timer_value +
          "psh imm 1\npsh imm 0\npsh imm 0\npsh imm 0.5\nbsl timer_widget \"set_digit_color(num,num,num,num)\"\n" +
          timer_value + "psh imm 0\npsh imm 0\npsh imm 1\npsh imm 1\nbsl timer_widget \"set_bg_color(num,num,num,num)\"");
  EXPECT_EQ(reports, "");
  EXPECT_EQ(num(124), 1234.0f);
  EXPECT_EQ(widget_at<timer_widget>(0), &timer());
  EXPECT_EQ(num(0), num(4)) << "the same widget both times";
  EXPECT_EQ(num(8), 32.5f);
  EXPECT_EQ(num(12), 0.0f);
  EXPECT_TRUE(timer().running);
  EXPECT_FALSE(timer().counting_down);
  EXPECT_EQ(timer().get_pending().size(), 2u) << "the one at 40 removed";
  // The four numbers arrive in the order they were pushed, red first and alpha last. The
  // background was coloured afterwards with a red of 0, so a red of 1 here also shows that the
  // digits kept their own colour.
  EXPECT_EQ(timer().get_digit_picture(5)->get_color(0).r, 1.0f);
  EXPECT_EQ(timer().get_digit_picture(5)->get_color(0).a, 0.5f);
  // Pending at this point are the functions at 10 and -3. The direction is changed after the
  // freeze, which must not start the timer again.
  run(timer_value + "bsl timer_widget \"clear_functions()\"\n" + timer_value + "bsl timer_widget \"freeze()\"\n" +
      timer_value + "bsl timer_widget \"count_down()\"");
  EXPECT_EQ(timer().get_pending().size(), 1u) << "the one at -3 stays";
  EXPECT_FALSE(timer().running);
  EXPECT_TRUE(timer().counting_down);
}

TEST_F(hud_functions, enemy_widgets_are_made_under_the_hud_for_characters_with_hit_points)
{
  entity* thug = add_entity("THUG", {1.0f, 0.0f, 0.0f});
  entity* plain = add_entity("PLAIN", {2.0f, 0.0f, 0.0f});
  // This separates the two characters: THUG gets a damage component and PLAIN stays without one,
  // so the last of the four calls has to report and return null.
  thug->create_damage_ifc();
  const auto make = [](const char* function, const char* who, int at) {
    return std::string("psh obj entity ") + who + "\nbsl \"" + function + "\"\npop static g " + std::to_string(at) + "\n";
  };
  const std::string reports = run(make("create_enemy_health_widget(entity)", "THUG", 0) +
                                  make("create_enemy_status_widget(entity)", "THUG", 4) +
                                  make("create_one_bar_enemy_status_widget(entity)", "THUG", 8) +
                                  make("create_enemy_status_widget(entity)", "PLAIN", 12));
  EXPECT_NE(reports.find("has no hit points to show"), std::string::npos) << reports;
  EXPECT_EQ(num(124), 1234.0f);
  ASSERT_NE(widget_at<enemy_health_widget>(0), nullptr);
  EXPECT_EQ(widget_at(0)->get_name(), stringx("Enemy Health Widget"));
  EXPECT_EQ(widget_at(0)->get_parent(), &hud());
  ASSERT_NE(widget_at<enemy_status_widget>(4), nullptr);
  EXPECT_EQ(widget_at(4)->get_name(), stringx("interface-enemy_status"));
  ASSERT_NE(widget_at<one_bar_enemy_status_widget>(8), nullptr);
  EXPECT_EQ(num(12), 0.0f) << "null for a character without hit points";
  (void)plain;
  auto* status = widget_at<enemy_status_widget>(4);
  char handle[32];
  // Hexadecimal digits carry the handle's exact bits into the next script. A decimal immediate
  // such as the 50 below is read as a number instead.
  std::snprintf(handle, sizeof handle, "psh imm 0x%08X\n", static_cast<unsigned>(status->script_handle()));
  const std::string w = handle;
  // The icon has to be set before it is scaled, because scaling without one is reported and the
  // reports must be empty here. The functions are called through health_widget although the object
  // is an enemy_status_widget.
  EXPECT_EQ(run(w + "psh str \"interface\\\\gct\\\\face\"\nbsl health_widget \"set_head_icon(str)\"\n" + w +
                "psh imm 50\nbsl health_widget \"set_max_armor(num)\"\n" + w +
                "psh imm 20\nbsl health_widget \"set_current_armor(num)\"\n" + w +
                "psh imm 0.5\nbsl health_widget \"scale_head_icon(num)\"\n" + w + "bsl health_widget \"flip_horiz()\"\n" +
                w + "psh obj entity HERO\nbsl health_widget \"set_critter(entity)\""),
            "");
  EXPECT_EQ(status->get_direction(), 1);
  EXPECT_EQ(status->get_critter(), hero);
  ASSERT_NE(status->get_head_icon(), nullptr);
  EXPECT_EQ(status->get_head_icon()->get_scale_x(), 0.5f);
  EXPECT_EQ(num(124), 1234.0f);
}

TEST_F(hud_functions, retired_functions_report_or_do_nothing_and_keep_the_stack_balanced)
{
  // Arguments are pushed just as for working functions, and the retired ones still have to take
  // them: one, none, two, none, none, none, one. get_level_high_score() must also leave a value,
  // or the pop into static 0 would take the mark.
  const std::string reports =
      run("psh imm 7\nbsl \"activate_boss_bar(character)\"\nbsl \"hide_boss_bar()\"\npsh imm 1\npsh imm 2\n"
          "bsl \"give_color_clue(num,num)\"\nbsl \"clear_color_clues()\"\nbsl \"show_clues_while_letterboxed()\"\n"
          "bsl \"get_level_high_score()\"\npop static g 0\npsh imm 99\nbsl \"set_level_score(num)\"");
  EXPECT_EQ(num(124), 1234.0f);
  EXPECT_EQ(num(0), 0.0f);
  std::size_t count = 0;
  // Searching on from one past the last hit counts every occurrence once and ends at npos.
  for (std::size_t at = reports.find("This script function is out of date"); at != std::string::npos;
       at = reports.find("This script function is out of date", at + 1))
    ++count;
  EXPECT_EQ(count, 2u) << reports;
  EXPECT_NE(reports.find("This function is DEAD [get_level_high_score()]"), std::string::npos);
  EXPECT_NE(reports.find("This function is DEAD [set_level_score()]"), std::string::npos);
}

TEST_F(hud_functions, style_points_are_clamped_below_60000)
{
  // Being static, the score can be read by a lambda without captures, and it stays alive should
  // the hook be called after the test body has ended.
  static int score = 0;
  g_ui_hooks.style_score = [] { return score; };
  struct row
  {
    int score;
    float points;
  };
  // The rows stand on both sides of the upper limit, 60000 becoming 59999 and 59999 staying, and
  // the last one shows that a negative score gives 0.
  for (const row r : {row{75000, 59999.0f}, row{60000, 59999.0f}, row{59999, 59999.0f}, row{12, 12.0f}, row{-5, 0.0f}}) {
    score = r.score;
    run("bsl \"get_style_points()\"\npop static g 0");
    EXPECT_EQ(num(0), r.points) << r.score;
  }
}

TEST_F(hud_functions, a_new_power_notice_waits_its_seconds_of_frame_time)
{
  // Static 0 is set by the instructions after the waiting call, so it stays 0 until the wait is
  // over and serves the loop below as the sign of its end.
  const std::string reports =
      run("psh str \"Web Shot\"\npsh str \"~circle\"\npsh imm 1\nbsl \"wait_web_power_text(str,str,num)\"\n"
          "psh imm 1\npop static g 0",
          0.25f);
  EXPECT_EQ(reports, "");
  text_widget& line = hud().get_combo_text();
  EXPECT_TRUE(line.is_shown());
  EXPECT_EQ(std::string(line.get_raw_string().c_str()), "$New Power: Web Shot")
      << "the key's own text without a language table";
  EXPECT_TRUE(hud().get_text_with_buttons().is_shown());
  EXPECT_EQ(std::string(hud().get_text_with_buttons().get_button(0)->get_string().c_str()), "&");
  int passes = 1;
  // The first pass starts the wait without counting its own frame: passes 2 to 5 add 0.25 each and
  // reach 1.0 exactly, as 0.25 has no rounding error in a float. The limit of 20 ends the loop if
  // the wait does not.
  while (num(0) == 0.0f && passes < 20) {
    pass(0.25f);
    ++passes;
  }
  EXPECT_EQ(passes, 5) << "four more passes of 0.25 s";
  EXPECT_FALSE(line.is_shown());
  EXPECT_FALSE(hud().get_text_with_buttons().is_shown());
  EXPECT_EQ(num(124), 1234.0f) << "the arguments found again on every repetition";
}

TEST_F(hud_functions, a_combo_notice_shows_the_lock_names_buttons_and_reports_bad_letters)
{
  ai_interface* ai = hero->create_ai_ifc();
  combo_move move;
  move.lock_name = stringx("combo_JKp");
  move.style_move = 4;
  // The move is stored under "jab" but asked for by its lock name, so the notice has to search the
  // moves for "combo_JKp". Its style_move of 4 is what the hook must then receive.
  ai->create_combo_data()->moves[pstring("jab")] = move;
  static unsigned asked = 99;
  g_ui_hooks.style_move_name = [](unsigned m) {
    asked = m;
    return "Triple";
  };
  EXPECT_EQ(run("psh str \"combo_JKp\"\npsh imm 0\nbsl \"wait_pretty_combo_text(str,num)\"\npsh imm 1\npop static g 0"),
            "");
  EXPECT_EQ(asked, 4u);
  EXPECT_EQ(std::string(hud().get_combo_text().get_raw_string().c_str()), "$New Combo: Triple");
  const text_with_buttons_widget& buttons = hud().get_text_with_buttons();
  EXPECT_EQ(std::string(buttons.get_button(0)->get_string().c_str()), "#");
  EXPECT_EQ(std::string(buttons.get_button(1)->get_string().c_str()), "&");
  EXPECT_EQ(std::string(buttons.get_button(2)->get_string().c_str()), "$$") << "a single $ with a language table";
  // Static 0 is still unset after the first pass even with a duration of 0; a second one is needed
  // to get past the call.
  pass();
  EXPECT_EQ(num(0), 1.0f) << "a duration of 0 ends at the first repetition";
  // In "combo_JKp" the three button letters stand at places 6, 7 and 8. "comb_x" is 6 characters
  // long and ends at place 5, so none of the three exists, and no move has this lock name either.
  const std::string bad = run("psh str \"comb_x\"\npsh imm 0\nbsl \"wait_pretty_combo_text(str,num)\"");
  std::size_t count = 0;
  for (std::size_t at = bad.find("Combo with bad name: comb_x"); at != std::string::npos;
       at = bad.find("Combo with bad name: comb_x", at + 1))
    ++count;
  EXPECT_EQ(count, 4u) << "once for the length, once for each of the three places past its end\n" << bad;
  EXPECT_NE(bad.find("Nonexistent lock name for combo."), std::string::npos);
  EXPECT_TRUE(hud().get_combo_text().is_shown()) << "the notice shows all the same";
}

TEST_F(hud_functions, a_waiting_call_without_room_for_its_time_ends_with_a_report)
{
  // The three arguments, 4 bytes each, fill the 12 bytes completely. The time that the waiting
  // call keeps on the stack between repetitions then has no room.
  vm_stack stack(12, nullptr);
  stack.push_handle(0);
  stack.push_handle(0);
  stack.push_num(1.0f);
  script_library_class::function* f = slc_global->find_function("wait_web_power_text(str,str,num)");
  ASSERT_NE(f, nullptr);
  // The function is called directly, without a script. True means that the call is finished; false
  // would have it repeated on a stack that can never hold its time.
  const std::string heard = reports_of([&] { EXPECT_TRUE((*f)(stack, 0)); });
  EXPECT_TRUE(stack.faulted());
  EXPECT_NE(heard.find("stack overflow"), std::string::npos) << heard;
  EXPECT_FALSE(hud().get_combo_text().is_shown());
}

TEST_F(hud_functions, the_hero_library_aims_shows_and_hands_out_the_huds_parts)
{
  // A vector3d is pushed as its three numbers, x first. The maximum of -1 leaves both distances as
  // they were, so the swap made by the 30 before it is still seen below.
  const std::string reports = run(
      "psh imm 2\npsh imm 3\npsh imm 4\nbsl \"tarnok_set_compass_dest(vector3d)\"\n"
      "psh imm 30\nbsl \"tarnok_set_compass_min_dist(num)\"\n"
      "psh imm -1\nbsl \"tarnok_set_compass_max_dist(num)\"\n"
      "bsl \"tarnok_show_compass()\"\nbsl \"tarnok_get_compass()\"\npop static g 0\n"
      "psh imm 0\npsh imm 60\npsh imm 0\nbsl \"tarnok_set_altimeter_dest(vector3d)\"\n"
      "bsl \"tarnok_show_altimeter()\"\nbsl \"tarnok_get_altimeter()\"\npop static g 4\n"
      "bsl \"tarnok_hide_status()\"\nbsl \"tarnok_add_stealth_head()\"\npop static g 8");
  EXPECT_EQ(reports, "");
  EXPECT_EQ(num(124), 1234.0f);
  tarnok_compass_widget& compass = hud().get_compass();
  EXPECT_EQ(compass.get_dest(), (vector3d{2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(compass.min_dist, 15.0f) << "30 above the maximum of 15: swapped";
  EXPECT_EQ(compass.max_dist, 30.0f);
  EXPECT_TRUE(compass.is_shown());
  EXPECT_TRUE(hud().compass_on);
  EXPECT_EQ(widget_at(0), &compass);
  EXPECT_TRUE(hud().get_altimeter().is_shown());
  EXPECT_TRUE(hud().altimeter_on);
  // Cells count down from the top: 60 lies 40 percent below 100, and 0.4 of 24.3 cells is 9.7, cut
  // to 9.
  EXPECT_EQ(hud().get_altimeter().get_dest_cell(), 9) << "60 of 0 to 100, without the hero locomotion";
  EXPECT_EQ(widget_at(4), &hud().get_altimeter());
  EXPECT_FALSE(hud().get_status().is_shown());
  // This calls add_stealth_head() a second time, after the script did, and it has to return the
  // head that is already there.
  EXPECT_EQ(widget_at(8), hud().get_status().add_stealth_head());
  run("bsl \"tarnok_hide_compass()\"\nbsl \"tarnok_hide_altimeter()\"\nbsl \"tarnok_show_status()\"");
  EXPECT_FALSE(compass.is_shown());
  EXPECT_FALSE(hud().compass_on);
  EXPECT_FALSE(hud().altimeter_on);
  EXPECT_TRUE(hud().get_status().is_shown());
}

TEST_F(hud_functions, the_hero_status_bottom_is_its_backings)
{
  run("bsl \"get_hero_status_widget_bottom()\"\npop static g 0");
  EXPECT_FLOAT_EQ(num(0), hud().get_status().get_backing()->get_bottom());
  // Rules out that the two agree merely because both are 0.
  EXPECT_GT(num(0), 0.0f);
}
