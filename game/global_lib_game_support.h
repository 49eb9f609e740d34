#pragma once

#include "script/global_lib_support.h"

class game;
class game_settings;

// The running game's saved settings, null before the game exists.
game_settings* game_file_settings();

// Takes nothing and pushes a number the game gives; 0 without a game.
class game_number : public global_function
{
public:
  using reader = float (*)(game& g);
  game_number(const char* signature, reader read);
  bool operator()(vm_stack& stack, entry_t) override;

private:
  reader read;
};

// Takes one number and hands it to the game; nothing without a game.
class game_setter : public global_function
{
public:
  using writer = void (*)(game& g, float value);
  game_setter(const char* signature, writer write);
  bool operator()(vm_stack& stack, entry_t) override;

private:
  writer write;
};
