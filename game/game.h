#pragma once

#include "game/save_game_file.h"

class game_settings;

// The game object; only what the entity code and the settings ask of it so far.
class game
{
public:
  bool matrix_mode_cheat_enabled() const { return matrix_mode_cheat; }
  void set_matrix_mode_cheat(bool on) { matrix_mode_cheat = on; }

  game_settings* get_gamefile() const { return settings; }
  void set_gamefile(game_settings* gamefile) { settings = gamefile; }

  int get_level_num() const { return last_loaded_level; }
  void set_level_num(int level) { last_loaded_level = level; }
  bool is_final_level() const { return final_level; }
  void set_final_level(bool on) { final_level = on; }
  bool get_advance_to_next_level() const { return advance_to_next_level; }
  void set_advance_to_next_level(bool on) { advance_to_next_level = on; }
  bool has_unsaved_progress() const { return unsaved_progress; }
  void set_unsaved_progress(bool on) { unsaved_progress = on; }
  // The console's sound mode at start-up; 0 when the console is set to mono.
  int get_startup_sound_mode() const { return startup_sound_mode; }
  void set_startup_sound_mode(int mode) { startup_sound_mode = mode; }
  const sys_time_stuct& get_system_date() const { return system_date; }
  void set_system_date(const sys_time_stuct& date) { system_date = date; }

  // The memory-card check loop and its dialog; until it exists the request is only noted.
  void do_memory_card_check(int code, bool, int) { last_memory_card_check = code; }
  int get_last_memory_card_check() const { return last_memory_card_check; }

private:
  bool matrix_mode_cheat = false;
  game_settings* settings = nullptr;
  int last_loaded_level = -1;
  bool final_level = false;
  bool advance_to_next_level = false;
  bool unsaved_progress = false;
  int startup_sound_mode = 1;
  sys_time_stuct system_date;
  int last_memory_card_check = -1;
};

extern game* g_game_ptr;
