/*
 * Shares the null-game handling of simple script calls: game_number pushes 0 without a game, and
 * game_setter ignores its value.
 */
#include "game/global_lib_game_support.h"

#include "game/game.h"
#include "script/vm_stack.h"

game_settings* game_file_settings() { return g_game_ptr ? g_game_ptr->get_gamefile() : nullptr; }

game_number::game_number(const char* signature, reader read_in) : global_function(signature), read(read_in) {}

bool game_number::operator()(vm_stack& stack, entry_t) { return stack.push_num(g_game_ptr ? read(*g_game_ptr) : 0.0f); }

game_setter::game_setter(const char* signature, writer write_in) : global_function(signature), write(write_in) {}

bool game_setter::operator()(vm_stack& stack, entry_t)
{
  // Popped before the check, so the stack stays balanced without a game.
  const float value = stack.pop_num();
  if (g_game_ptr)
    write(*g_game_ptr, value);
  return true;
}
