/*
 * Gives the web laser attack an empty body, so calling it does nothing.
 */
#include "hero/tarnokx_attack_standins.h"

void start_web_laser_attack(tarnokX_ai_goal&, entity*, bool) {}
