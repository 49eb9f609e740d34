#pragma once

class ai_interface;
class entity;
class tarnokX_ai_goal;

// The hero attacks the decision tree reaches whose actions are not built yet: each starts
// nothing and changes nothing the player sees.

void start_web_laser_attack(tarnokX_ai_goal& goal, entity* target, bool lock);
void start_grapple_punch(tarnokX_ai_goal& goal, bool right_fist);
void start_grapple_slam(tarnokX_ai_goal& goal, ai_interface& ridden);
