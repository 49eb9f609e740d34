#pragma once

class entity;
class pstring;
class stringx;
struct vector3d;

// The calls the entity library makes into an entity's AI, filled in by the game. Each is
// given an entity that has an AI; an unset call answers as though it had none.
struct script_ai_hooks
{
  // The voice box: a sound file, a command named in upper case (unknown names say nothing),
  // a sound group, all at volume 1; silence forgetting the pending command; whether a line
  // is pending, queued or sounding.
  void (*say_file)(entity* e, const stringx& file, float priority) = nullptr;
  void (*say_command)(entity* e, const stringx& command, float priority) = nullptr;
  void (*say_group)(entity* e, const pstring& group, float priority) = nullptr;
  void (*shut_up)(entity* e) = nullptr;
  bool (*is_speaking)(entity* e) = nullptr;
  // The locomotion's path graph of that name in the level; none clears it.
  void (*set_path_graph)(entity* e, const stringx& name) = nullptr;
  // `slave`'s AI is carried by `e`'s when it has one and can be carried.
  void (*grapple_pickup)(entity* e, entity* slave) = nullptr;
  // The entity `e`'s AI carries, or null.
  entity* (*grapple_slave)(entity* e) = nullptr;
  // Both let go, their grapple animations killed, the slave unparented.
  void (*grapple_putdown)(entity* e) = nullptr;
  void (*go_to)(entity* e, const vector3d& point, float radius, bool run, bool force) = nullptr;
  // Named values of the first goal of a type, and of the current locomotion; a getter that
  // finds nothing leaves `out` alone.
  void (*set_goal_num)(entity* e, const pstring& goal, const pstring& name, float value) = nullptr;
  void (*get_goal_num)(entity* e, const pstring& goal, const pstring& name, float& out) = nullptr;
  void (*set_goal_str)(entity* e, const pstring& goal, const pstring& name, const stringx& value) = nullptr;
  void (*get_goal_str)(entity* e, const pstring& goal, const pstring& name, stringx& out) = nullptr;
  void (*set_loco_num)(entity* e, const pstring& name, float value) = nullptr;
  void (*get_loco_num)(entity* e, const pstring& name, float& out) = nullptr;
  void (*set_desired_threat)(entity* e, entity* threat) = nullptr;
  // A radio message of priority 1 from `e`'s AI about `subject` (null allowed) with two
  // positions, to `to`'s AI, or broadcast to an audience.
  void (*send_radio)(entity* e, entity* to, int kind, entity* subject, const vector3d& p1,
                     const vector3d& p2) = nullptr;
  void (*broadcast_radio)(entity* e, int audience, int kind, entity* subject, const vector3d& p1,
                          const vector3d& p2) = nullptr;
  // The point becomes the AI's next investigation.
  void (*investigate)(entity* e, const vector3d& point) = nullptr;
  // Appended to the AI's combo tables, made empty first when it has none.
  void (*append_combo_file)(entity* e, const stringx& file) = nullptr;
};

extern script_ai_hooks g_script_ai_hooks;

// Whether the entity has an AI and the game has given that call.
bool has_ai_of(const entity* e);
template <class Hook>
bool can_ask(const entity* e, Hook hook)
{
  return hook && has_ai_of(e);
}
