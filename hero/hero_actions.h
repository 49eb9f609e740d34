#pragma once

class ai_action;
class ai_interface;
class ai_locomotion_tarnok;
class entity;
class stringx;
class tarnokX_ai_goal;

// What the hero's pooled actions share. An action reaches the hero through its context: the
// hero locomotion when it is the brain's current locomotion, and the hero goal when that goal
// owns the action. Either may be missing (an action run by another brain or a test goal), and
// then everything that needs it is skipped.

ai_locomotion_tarnok* hero_locomotion_of(const ai_action& action);
tarnokX_ai_goal* hero_goal_of(const ai_action& action);

// The name's "HANG_" form while the locomotion hangs, else its "CROUCH_" form while the brain
// is crouched, else the name itself.
stringx hero_anim_form(const char* name, const ai_locomotion_tarnok* loco, const ai_interface* brain);

// What most actions do at their end: kill their own slot and restart the base slot's tree.
void end_action_animation(entity& hero, int slot);
