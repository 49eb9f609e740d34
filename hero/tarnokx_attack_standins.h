#pragma once

class entity;
class tarnokX_ai_goal;

// The hero attack the decision tree reaches whose action is not built yet: it starts
// nothing and changes nothing the player sees.

void start_web_laser_attack(tarnokX_ai_goal& goal, entity* target, bool lock);
