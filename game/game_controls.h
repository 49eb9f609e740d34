#pragma once

#include "platform/input/game_button.h"

// The 143 controls the game registers itself, in registration order.
const int* game_control_registration_order(int& count);
