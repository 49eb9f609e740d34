/*
 * Fills the script library's AI hook table with small functions that find an entity's AI interface
 * and pass the call on: voice, grapples, named values, and orders such as movement, radio and
 * combo files. hook_up_script_ai sets the four groups in turn; they fill different entries, so
 * their order does not matter. No entity is touched until a hook is called.
 */
#include "game/script_ai_hooks_setup.h"

#include "ai/ai_combo_data.h"
#include "ai/ai_interface.h"
#include "ai/ai_radio.h"
#include "entity/entity.h"
#include "scriptlib/script_ai_hooks.h"
#include "world/world_dynamics_system.h"

namespace
{
// The entity must have an AI interface: the pointer is dereferenced without a test.
ai_interface& ai_of(entity* e) { return *e->ai_ifc(); }

ai_radio_message radio_message(entity* e, int kind, entity* subject, const vector3d& p1, const vector3d& p2)
{
  // kind is cast as it stands, so the caller must pass a value of eRadioMessage.
  ai_radio_message m(&ai_of(e), static_cast<eRadioMessage>(kind), 1.0f);
  m.set_subject(subject);
  m.pos1 = p1;
  m.pos2 = p2;
  return m;
}

void hook_up_voice()
{
  g_script_ai_hooks.say_file = [](entity* e, const stringx& file, float priority) {
    ai_of(e).get_voice_box().say_file(file, priority, 1.0f);
  };
  g_script_ai_hooks.say_command = [](entity* e, const stringx& command, float priority) {
    const int found = ai_voice_box::find_command(command);
    // A negative index means that no command has this name; nothing is said then, and nothing is
    // reported.
    if (found >= 0)
      ai_of(e).get_voice_box().say(static_cast<eVoiceCommand>(found), priority, 1.0f, 0.0f);
  };
  g_script_ai_hooks.say_group = [](entity* e, const pstring& group, float priority) {
    ai_of(e).get_voice_box().say(group, priority, 1.0f);
  };
  g_script_ai_hooks.shut_up = [](entity* e) { ai_of(e).get_voice_box().shut_up(true); };
  g_script_ai_hooks.is_speaking = [](entity* e) { return ai_of(e).get_voice_box().is_speaking(); };
}

void hook_up_grapples()
{
  g_script_ai_hooks.grapple_pickup = [](entity* e, entity* slave) {
    // A slave that is null or has no AI interface is ignored, and whatever e held before stays as
    // it was.
    if (slave && slave->ai_ifc())
      ai_of(e).set_grapple_slave(slave->ai_ifc(), true);
  };
  g_script_ai_hooks.grapple_slave = [](entity* e) {
    const ai_interface* slave = ai_of(e).get_grapple_slave();
    return slave ? slave->get_my_entity() : nullptr;
  };
  g_script_ai_hooks.grapple_putdown = [](entity* e) { ai_of(e).release_grapple_slave(true, true); };
}

void hook_up_named_values()
{
  g_script_ai_hooks.set_goal_num = [](entity* e, const pstring& goal, const pstring& name, float value) {
    ai_of(e).set_goal_num(goal, name, value);
  };
  g_script_ai_hooks.get_goal_num = [](entity* e, const pstring& goal, const pstring& name, float& out) {
    ai_of(e).get_goal_num(goal, name, out);
  };
  g_script_ai_hooks.set_goal_str = [](entity* e, const pstring& goal, const pstring& name, const stringx& value) {
    ai_of(e).set_goal_str(goal, name, value);
  };
  g_script_ai_hooks.get_goal_str = [](entity* e, const pstring& goal, const pstring& name, stringx& out) {
    ai_of(e).get_goal_str(goal, name, out);
  };
  g_script_ai_hooks.set_loco_num = [](entity* e, const pstring& name, float value) {
    ai_of(e).set_loco_num(name, value);
  };
  g_script_ai_hooks.get_loco_num = [](entity* e, const pstring& name, float& out) {
    ai_of(e).get_loco_num(name, out);
  };
}

void hook_up_orders()
{
  g_script_ai_hooks.set_path_graph = [](entity* e, const stringx& name) {
    // The name is looked up in the world at call time; with no world, the current graph is set to
    // null instead of staying what it was.
    ai_of(e).set_current_path_graph(g_world_ptr ? g_world_ptr->get_path_graph(name) : nullptr);
  };
  g_script_ai_hooks.go_to = [](entity* e, const vector3d& point, float radius, bool run, bool force) {
    ai_of(e).goto_position(point, radius, run, true, force);
  };
  g_script_ai_hooks.set_desired_threat = [](entity* e, entity* threat) { ai_of(e).set_desired_threat(threat); };
  g_script_ai_hooks.send_radio = [](entity* e, entity* to, int kind, entity* subject, const vector3d& p1,
                                    const vector3d& p2) {
    ai_of(e).send_message(to->ai_ifc(), radio_message(e, kind, subject, p1, p2));
  };
  g_script_ai_hooks.broadcast_radio = [](entity* e, int audience, int kind, entity* subject, const vector3d& p1,
                                         const vector3d& p2) {
    ai_of(e).broadcast_message(audience, radio_message(e, kind, subject, p1, p2));
  };
  g_script_ai_hooks.investigate = [](entity* e, const vector3d& point) {
    ai_interface& ai = ai_of(e);
    ai.investigate_pos = point;
    // Or-ed in so that the other bits of flags2 survive; the position is stored first, so the flag
    // is not raised beside an old point.
    ai.flags2 |= ai_interface::flags2_investigate_pos;
  };
  g_script_ai_hooks.append_combo_file = [](entity* e, const stringx& file) {
    ai_interface& ai = ai_of(e);
    // Must be read before create_combo_data runs: it records whether the entity had combo data
    // already, so a first file is read with append false and one that joins existing data with
    // append true.
    const bool append = ai.get_combo_data() != nullptr;
    ai.create_combo_data()->read_data(file, append);
  };
}
} // namespace

void hook_up_script_ai()
{
  hook_up_voice();
  hook_up_grapples();
  hook_up_named_values();
  hook_up_orders();
}
