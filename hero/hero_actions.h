#pragma once

#include "ai/ai_hooks.h"

#include <cstdint>
#include <vector>

class ai_action;
class ai_interface;
class ai_locomotion_tarnok;
class entity;
class grenade;
class polytube;
class rumble_manager;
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

// Standing and running, or crouched and crawling.
bool on_ground_mode(int loco_mode);

// What most actions do at their end: kill their own slot and restart the base slot's tree.
void end_action_animation(entity& hero, int slot);

// A web attack's move is unlocked by its game setting, the developer flag COMBOS_ENABLED or
// the unlockables row 17.
bool hero_move_unlocked(const char* setting);
// Whether a sweep or burst of the hero hurts the entity: a visible one that is the hero
// brain's enemy, or, without a brain, a special target.
bool hero_attack_hurts(const ai_interface* hero_brain, const entity* e);
// Whether the line from the hero to e hits nothing but e (terrain, beamable and colliding
// entities, capsules skipped).
bool hero_line_reaches(entity& hero, entity& e);
// A character or object a strike can hurt: with a damage component, and alive.
bool damageable_and_alive(const entity& e);
// Stops the entity's physics: its velocity and its three force vectors to zero; nothing
// without a physical component.
void zero_motion(entity* e);
// The entity's sound group at volume and pitch 1; nothing without a sound component.
void play_hero_sound(entity* on, const char* group);
// Starts the level script's function in a new thread; its id, 0 when none started.
uint32_t start_hero_script(const char* signature, const std::vector<script_call_arg>& args);
script_call_arg entity_arg(entity* e);
script_call_arg num_arg(float n);
script_call_arg vector_arg(const vector3d& v);
// The hero's web catches a live grenade unless it is wired to a radio detonator.
void catch_grenade(grenade& g);
// Gives a web line back: destroyed when no pool owns it, else released to its pool unless
// already free there. The pointer is cleared.
void give_back_tube(polytube*& tube);
// The pad's rumble, or null.
rumble_manager* hero_rumble();
