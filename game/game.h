#pragma once

// The game object; only what the entity code asks of it so far.
class game
{
public:
  bool matrix_mode_cheat_enabled() const { return matrix_mode_cheat; }
  void set_matrix_mode_cheat(bool on) { matrix_mode_cheat = on; }

private:
  bool matrix_mode_cheat = false;
};

extern game* g_game_ptr;
