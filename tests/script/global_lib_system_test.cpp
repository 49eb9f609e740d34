// The console, fog, date and AI functions, the buttons, and game state, cheats and level
// progress, run by assembled scripts.
#include "library_fixture.h"

#include "ai/ai_interface.h"
#include "core/pstring.h"
#include "entity/entity.h"
#include "game/game_settings.h"
#include "items/thrown_item.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"
#include "tools/texture_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Covers the library functions that reach into the running game: date, fog, AI suspension,
// buttons, cheats, level progress, pausing, textures and grenades. The usual path is to set the
// state up through the game or its settings, run a script, and compare both its statics and the
// state it left behind. Several scripts push a marker number before a call and pop it afterwards,
// which shows whether the call took or left more on the stack than it should.
class system_functions : public library_fixture
{
protected:
  game_settings& settings() { return *the_game->get_gamefile(); }
  std::uint32_t handle(int offset) const
  {
    // The slot is read as a float but holds a handle's bits. They are copied as they are, since a
    // cast would convert the number and give a different handle.
    const float f = num(offset);
    std::uint32_t h;
    std::memcpy(&h, &f, 4);
    return h;
  }
};

TEST_F(system_functions, the_system_date_is_the_fixed_date_of_the_game)
{
  load_g("bsl \"systime_year()\"\npop static g 0\nbsl \"systime_month()\"\npop static g 4\n"
         "bsl \"systime_day_of_week()\"\npop static g 8\nbsl \"systime_day()\"\npop static g 12\n"
         "bsl \"systime_hour()\"\npop static g 16\nbsl \"systime_minute()\"\npop static g 20\n"
         "bsl \"systime_second()\"\npop static g 24");
  // Three frames of 1.5 pass, yet the seconds must still read 0, as the date does not follow the
  // clock.
  for (int frame = 0; frame < 3; ++frame)
    EXPECT_EQ(pass(1.5f), "");
  // Year, month, day of the week, day, hour, minute and second. 1 January 2000 was a Saturday, so
  // the 7 means that the days are counted from Sunday as 1.
  const float expected[] = {2000, 1, 7, 1, 0, 0, 0};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(num(4 * i), expected[i]) << "field " << i;
}

TEST_F(system_functions, the_fog_is_the_games_and_takes_its_slots)
{
  the_game->set_fog_color({0.25f, 0.5f, 0.75f, 1.0f});
  the_game->set_fog_distance(3.0f, 40.0f);
  // The 99 lies under the colour on the stack. The game's colour has four components, and if all
  // four were pushed, the pop into static 0 would find one of them and not the 99.
  load_g("psh imm 99\nbsl \"get_fog_color()\"\npop static size 12 g 4\npop static g 0\n"
         "bsl \"get_fog_distance()\"\npop static g 16\npsh str \"ignored\"\nbsl \"add_to_console(str)\"\n"
         "psh str \"ignored\"\nbsl \"console_exec(str)\"\npsh imm 1\npop static g 20");
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(num(0), 99.0f) << "three slots, no more";
  EXPECT_EQ(vec(4), (vector3d{0.25f, 0.5f, 0.75f}));
  // Of the two distances set above, the script gets the second, 40, and not the 3.
  EXPECT_EQ(num(16), 40.0f);
  EXPECT_EQ(num(20), 1.0f);
}

TEST_F(system_functions, suspending_every_brain_counts_and_never_goes_below_zero)
{
  ai_interface* hero_ai = add_entity("HERO", {0, 0, 0}, true)->create_ai_ifc();
  ai_interface* thug_ai = add_entity("THUG", {1, 0, 0})->create_ai_ifc();
  // The script begins with a resume too many. If the count fell to -1, two suspends would bring it
  // to 1 and the next resume to 0, and static 4 would read 0. Held at zero, it goes 0, 1, 2, then
  // 1 and 0, so the hero is disabled at the first two readings and free at the third.
  load_g("bsl \"unsuspend_all_ai()\"\nbsl \"suspend_all_ai()\"\nbsl \"suspend_all_ai()\"\n"
         "bsl \"hero_is_disabled()\"\npop static g 0\nbsl \"unsuspend_all_ai()\"\nbsl \"hero_is_disabled()\"\n"
         "pop static g 4\nbsl \"unsuspend_all_ai()\"\nbsl \"hero_is_disabled()\"\npop static g 8");
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_EQ(num(4), 1.0f) << "two suspends need two resumes";
  EXPECT_EQ(num(8), 0.0f);
  EXPECT_EQ(hero_ai->get_disable_count(), 0);
  EXPECT_EQ(thug_ai->get_disable_count(), 0);
  load_g("bsl \"suspend_all_ai()\"");
  pass();
  EXPECT_EQ(thug_ai->get_disable_count(), 1);
}

TEST_F(system_functions, the_game_object_is_a_handle)
{
  load_g("bsl \"get_game_object()\"\npop static g 0");
  EXPECT_EQ(pass(), "");
  // The number a script gets is looked up in the handle table, and it must lead back to this very
  // game object.
  EXPECT_EQ(script_handles::find(handle(0)), the_game.get());
}

TEST_F(system_functions, the_button_numbers_are_the_first_configurations)
{
  const char* const buttons[] = {"get_jump_button()",  "get_kick_button()",        "get_punch_button()",
                                 "get_web_button()",   "get_web_mod_button()",     "get_lock_camera_button()",
                                 "get_crawl_button()", "get_zip_button()",         "get_swing_button()",
                                 "get_user_cam_button()"};
  // The 77 is pushed before swap_button_function(), whose own result goes to static 40. Finding
  // the 77 in static 44 then proves that the function consumed no argument.
  std::string body = "psh imm 77\nbsl \"swap_button_function()\"\npop static g 40\npop static g 44\n";
  for (int i = 0; i < 10; ++i)
    body += std::string("bsl \"") + buttons[i] + "\"\npop static g " + std::to_string(4 * i) + "\n";
  load_g(body + "bsl \"reset_control_mappings()\"");
  EXPECT_EQ(pass(), "");
  // The order of the names matters, because the numbers run on from 184 for the jump button to 193
  // for the user camera.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(num(4 * i), 184.0f + static_cast<float>(i)) << buttons[i];
  EXPECT_EQ(num(40), 0.0f);
  EXPECT_EQ(num(44), 77.0f) << "swap_button_function() takes nothing";
}

TEST_F(system_functions, cheats_typed_in_any_case_toggle_their_rows)
{
  load_g("psh str \"TulipZarMonkey\"\nbsl \"process_cheat(str)\"\npop static g 0\n"
         "psh str \"nonsense\"\nbsl \"process_cheat(str)\"\npop static g 4\n"
         "psh str \"QUIBENS\"\nbsl \"process_cheat(str)\"\npop static g 8\n"
         "bsl \"next_level_cheat_enabled()\"\npop static g 12\nbsl \"get_level_cheat_status()\"\npop static g 16\n"
         "bsl \"is_stealth_cheat_enabled()\"\npop static g 20");
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_EQ(num(4), 0.0f);
  // Row 16 belongs to the first cheat, which was typed in mixed case; the unknown word gave 0 and
  // changed nothing here.
  EXPECT_TRUE(settings().bonus_get_state(16));
  EXPECT_EQ(num(12), 1.0f);
  EXPECT_EQ(num(16), 0.0f);
  EXPECT_EQ(num(20), 0.0f);
  load_g("psh str \"tulipzarmonkey\"\nbsl \"process_cheat(str)\"\npop static g 0");
  pass();
  // The result says that the word was recognised, not that the row is now on: it is 1 for
  // switching off as well.
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_FALSE(settings().bonus_get_state(16)) << "typed again it toggles back";
}

TEST_F(system_functions, the_master_code_opens_its_rows_and_never_toggles)
{
  // Typed twice, because a code that toggled would pass the first round and switch its rows off in
  // the second.
  for (int typed = 0; typed < 2; ++typed)
  {
    load_g("psh str \"PLOVETUM\"\nbsl \"process_cheat(str)\"\npop static g 0\nbsl \"get_level_cheat_status()\"\n"
           "pop static g 4");
    pass();
    EXPECT_EQ(num(0), 1.0f);
    EXPECT_EQ(num(4), 1.0f);
    for (int row : {0, 1, 2, 17, 19})
      EXPECT_TRUE(settings().bonus_get_state(row)) << "row " << row << ", typed " << typed + 1;
  }
}

TEST_F(system_functions, a_costume_cheat_dresses_the_hero_and_takes_the_others_off)
{
  // Another costume is put on first, so that the cheat has one to take off.
  settings().set_costume(4);
  load_g("psh str \"dwalk\"\nbsl \"process_cheat(str)\"\npop static g 0");
  pass();
  EXPECT_TRUE(settings().bonus_get_state(9));
  EXPECT_FALSE(settings().bonus_get_state(4));
  stringx hero;
  settings().get_str(pstring("HERO_NAME"), hero);
  EXPECT_EQ(std::string(hero.c_str()), "scikivora");
  // The cheat changes the hero's name in the settings, while the chosen costume goes back to -1,
  // meaning none.
  EXPECT_EQ(settings().get_costume(), -1);
}

TEST_F(system_functions, a_level_request_clears_the_advance_flag_unless_the_tutorial_holds_it)
{
  // The first request clears the flag and records level 5. The flag is then set again together
  // with the tutorial flag, and the request for level 7 must leave both the 1 and the 5 in place.
  load_g("psh imm 1\nbsl \"set_advance_to_next_level(num)\"\nbsl \"advance_to_next_level()\"\npop static g 0\n"
         "psh str \"levels\\\\two\"\npsh str \"levels\\\\two\"\npsh imm 5\nbsl \"load_level(str,str,num)\"\n"
         "bsl \"advance_to_next_level()\"\npop static g 4\nbsl \"get_last_loaded_level()\"\npop static g 8\n"
         "psh imm 1\nbsl \"set_advance_to_next_level(num)\"\npsh imm 1\nbsl \"set_tutorial_flag(num)\"\n"
         "psh str \"levels\\\\three\"\npsh str \"levels\\\\three\"\npsh imm 7\nbsl \"load_level(str,str,num)\"\n"
         "bsl \"advance_to_next_level()\"\npop static g 12\nbsl \"get_last_loaded_level()\"\npop static g 16");
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_EQ(num(4), 0.0f);
  EXPECT_EQ(num(8), 5.0f);
  EXPECT_EQ(num(12), 1.0f) << "a tutorial's request changes neither";
  EXPECT_EQ(num(16), 5.0f);
  EXPECT_TRUE(the_game->has_unsaved_progress());
}

TEST_F(system_functions, the_bonus_total_sums_the_current_records_entries)
{
  game_data& record = settings().get_current();
  // The result of find_key() is dereferenced at once, so both names must be real keys of the
  // table.
  record.set_value(*game_data::find_key(pstring("M1A_COMPLETE_BONUS")), 1200.0f);
  record.set_value(*game_data::find_key(pstring("M2D_BONUS4")), -200.0f);
  load_g("bsl \"get_bonus_total()\"\npop static g 0\nbsl \"get_demo_status()\"\npop static g 4\n"
         "psh imm 1\nbsl \"set_is_demo_playing(num)\"");
  EXPECT_EQ(pass(), "");
  // 1200 and -200 make 1000: a negative entry lowers the total and is not skipped.
  EXPECT_EQ(num(0), 1000.0f);
  EXPECT_EQ(num(4), 0.0f);
  EXPECT_TRUE(the_game->is_demo_playing());
}

TEST_F(system_functions, pausing_toggles)
{
  // The level brings its own pause_menu object, with the activate() and deactivate() functions
  // that the menu needs. The argument 1 toggles and 0 unpauses, so the third reading follows a
  // pause and a release within the same run.
  const std::string level = "object _lib global\nfunction _lib()\nret\nend\n"
                            "object pause_menu\nfunction pause_menu()\nret\nend\n"
                            "function activate()\nret\nend\nfunction deactivate()\nret\nend\n"
                            "object g global\nstatic 16\nfunction g()\n"
                            "psh imm 1\nbsl \"pause_game(num)\"\nbsl \"is_paused()\"\npop static g 0\n"
                            "psh imm 1\nbsl \"pause_game(num)\"\nbsl \"is_paused()\"\npop static g 4\n"
                            "psh imm 1\nbsl \"pause_game(num)\"\npsh imm 0\nbsl \"pause_game(num)\"\n"
                            "bsl \"is_paused()\"\npop static g 8\nret\nend\n";
  load_level(level);
  pass();
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_EQ(num(4), 0.0f) << "pausing a paused game unpauses it";
  EXPECT_EQ(num(8), 0.0f);
}

TEST_F(system_functions, a_texture_is_preloaded_from_its_folder_or_gct)
{
  // Keeps the graphics library started for the length of this test only, so that later tests find
  // it stopped.
  graphics_started graphics;
  const std::string picture = write_texture(solid_image(4, 4, {10, 20, 30, 255}), {});
  disc.write("gct\\foo.gct", picture);
  disc.write("ui\\bar.gct", picture);
  // A name without a folder is looked for in gct\, and the extension is added to it.
  load_g("psh str \"foo\"\nbsl \"preload_texture(str)\"");
  EXPECT_EQ(pass(), "");
  EXPECT_NE(vrxTextureBank.Search(vrxFixedString("foo")), nullptr);
  EXPECT_EQ(std::string(vrxGetTexturePath()), "gct\\");
  // The folder in the name replaces the default one, the name is put into lower case, and .tga
  // gives way to .gct. The texture path stays at the folder used last.
  load_g("psh str \"ui\\Bar.tga\"\nbsl \"preload_texture(str)\"");
  EXPECT_EQ(pass(), "");
  EXPECT_NE(vrxTextureBank.Search(vrxFixedString("bar")), nullptr);
  EXPECT_EQ(std::string(vrxGetTexturePath()), "ui\\");
}

TEST_F(system_functions, a_texture_folder_or_name_too_long_is_reported_and_nothing_loads)
{
  const std::string long_name(33, 'n');
  // A folder of 300 characters, joined at run time since a script's own texts are shorter.
  const std::string half(150, 'd');
  graphics_started graphics;
  // A recognisable path is set first; finding it unchanged at the end shows that a refused texture
  // does not switch folders on the way.
  vrxSetTexturePath("before\\");
  // The name is one character over its limit of 32. The second call joins the two halves with no
  // spaces between them, so its folder is too long although its name, x, is short.
  load_g("psh str \"" + long_name + "\"\nbsl \"preload_texture(str)\"\npsh str \"" + half + "\"\npsh str \"" + half +
         "\\x\"\npsh imm 0\nbsl \"str_append(str,str,num)\"\nbsl \"preload_texture(str)\"");
  const std::string reports = pass();
  EXPECT_NE(reports.find("preload_texture(str): the texture name " + long_name + " is longer than 32 characters"),
            std::string::npos)
    << reports;
  EXPECT_NE(reports.find("the texture folder is longer than 255 characters; nothing is loaded"), std::string::npos)
    << reports;
  EXPECT_EQ(vrxTextureBank.Search(vrxFixedString("x")), nullptr);
  EXPECT_EQ(std::string(vrxGetTexturePath()), "before\\");
}

// The tests that start the graphics library stop it again at their end.
class system_functions_unstarted : public system_functions
{
};

TEST_F(system_functions_unstarted, before_the_graphics_library_starts_no_texture_is_loaded)
{
  // Whether the library is started is a state of the whole process, so this stops the test at once
  // if the condition it is about does not hold.
  ASSERT_FALSE(vrxIsStarted()) << "an earlier test in this process started the graphics library";
  load_g("psh str \"foo\"\nbsl \"preload_texture(str)\"");
  const std::string reports = pass();
  EXPECT_NE(reports.find("preload_texture(str): the graphics library is not started; nothing is loaded"),
            std::string::npos)
    << reports;
}

TEST_F(system_functions, every_live_grenade_is_cleared)
{
  auto* weapon = new thrown_item(entity_id("FRAG"), 0);
  world->add_item(weapon);
  weapon->spawn_grenade({0, 1, 0}, 1.0f, true, {0, 0, 0});
  weapon->spawn_grenade({0, 1, 0}, 1.0f, true, {0, 0, 0});
  // The list is shared by all weapons, so this also confirms that no earlier test left a grenade
  // in it.
  ASSERT_EQ(thrown_item::all_grenades.size(), 2u);
  load_g("bsl \"clear_all_grenades()\"\nbsl \"in_grimbo_mode()\"\npop static g 0\n"
         "bsl \"use_brel_grimbo_as_enemy()\"\npop static g 4");
  EXPECT_EQ(pass(), "");
  // Both records have to agree: the shared list is empty and the weapon itself counts no live
  // grenade.
  EXPECT_TRUE(thrown_item::all_grenades.empty());
  EXPECT_EQ(weapon->get_num_live_grenades(false), 0);
  EXPECT_EQ(num(0), 0.0f);
  EXPECT_EQ(num(4), 0.0f);
}

TEST_F(system_functions, the_artists_levels_use_the_villains_variant_with_the_artists_costume)
{
  settings().set_costume(5);
  // One of the two names is in capitals, and the level must be recognised all the same.
  the_game->load_new_level(stringx("levels\\city_b"), stringx("levels\\CITY_B"), 0);
  load_g("bsl \"use_brel_grimbo_as_enemy()\"\npop static g 0");
  pass();
  EXPECT_EQ(num(0), 1.0f);
  // The costume stays as it was, so the changed answer comes from the level alone.
  the_game->load_new_level(stringx("levels\\city_q"), stringx("levels\\city_q"), 0);
  load_g("bsl \"use_brel_grimbo_as_enemy()\"\npop static g 0");
  pass();
  EXPECT_EQ(num(0), 0.0f) << "not an artist's level";
}
