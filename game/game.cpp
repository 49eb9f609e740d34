#include "game/game.h"

game* g_game_ptr = nullptr;
