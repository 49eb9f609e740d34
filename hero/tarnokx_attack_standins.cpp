#include "hero/tarnokx_attack_standins.h"

void start_web_laser_attack(tarnokX_ai_goal&, entity*, bool) {}
void start_grapple_punch(tarnokX_ai_goal&, bool) {}
void start_grapple_slam(tarnokX_ai_goal&, ai_interface&) {}
