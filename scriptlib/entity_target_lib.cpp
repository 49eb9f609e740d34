/*
 * Gives scripts entity functions for looping animations, carried items, AI speech, path graphs,
 * grappling and the blur flag, and keeps retired targeting calls answering with a message and
 * zeros. The AI functions don't touch the AI themselves: they go through function pointers in
 * g_script_ai_hooks, tested before each use, so an unset hook makes the call do nothing or answer
 * 0. The animation wait is the one function here that can return false, which has it called again
 * later; it keeps its state in a stack slot between calls. The table at the end binds signatures
 * to classes.
 */
#include "scriptlib/entity_lib_parts.h"

#include "script/global_library.h"

#include "core/error.h"
#include "core/pstring.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "script/vm_stack.h"
#include "scriptlib/object_lib_support.h"
#include "scriptlib/script_ai_hooks.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cstdint>

// Items used, retired targeting, AI speech, path graphs, grapples and the blur flag.
namespace
{
// Carried by every animation a script starts: it is advanced however far from the cameras.
constexpr unsigned int script_started_anim = 0x80;

// "wait_looping_anim(str,num,num)": name, play count, reverse. The tree is kept by handle
// in the slot above the arguments, so a tree removed meanwhile ends the wait.
class slf_entity_wait_looping_anim_t : public object_function
{
public:
  slf_entity_wait_looping_anim_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    // One word is enough, as word 0 holds the handle of the tree. It is set up before the pops,
    // while the arguments still lie below its slot.
    slf::waiting_state state(stack, 1);
    // The arguments are popped again on every call of the wait, although name, count and reverse
    // matter only on the first.
    const float reverse = stack.pop_num();
    const float count = stack.pop_num();
    const stringx* name = pop_str(stack);
    entity* e = pop_entity_value(stack);
    // Losing the entity during the wait ends it on the next call, and the tree is then not killed
    // from here.
    if (!state || !e || !name)
      return true;
    // The entry is zero on the first call, which starts the animation; later calls go on to look
    // at the tree.
    if (!entry)
      return start(state, *e, *name, count, reverse != 0.0f);
    // Looking the handle up afresh yields null once the tree is gone, where a stored pointer would
    // dangle.
    entity_anim_tree* tree = script_handles::find_as<entity_anim_tree>(state.get_word(0));
    if (!tree)
      return true;
    if (!tree->is_finished())
      return false;
    // The finished tree is removed by this function, not by the script. Without a world there is
    // nothing to remove it from, and the wait ends all the same.
    if (g_world_ptr)
      g_world_ptr->kill_anim(tree);
    return true;
  }

private:
  // An animation that is not loaded starts nothing, and the wait ends at once.
  static bool start(slf::waiting_state& state, entity& e, const stringx& name, float count, bool reverse)
  {
    const unsigned int flags = ANIM_LOOPING | script_started_anim | (reverse ? ANIM_REVERSE : 0u);
    // A count of 1 plays once (no loops left); 0 gives -1, which never ends.
    const std::int32_t loops = std::clamp(slf::to_int(count - 1.0f), -32768, 32767);
    // The clamp above keeps the value unchanged by the cast to short: a count of 3 passes 2 loops,
    // and a count of 40000 gives 39999 and is passed as 32767 instead of wrapping to a negative
    // number.
    entity_anim_tree* tree = e.play_loop_anim(name, flags, static_cast<short>(loops));
    // Stored before the result is known to be good; a null tree makes this call return true, so
    // its handle is never looked up.
    state.set_word(0, script_handles::of(tree));
    return tree == nullptr;
  }
};

// A retired function: reports its message (an error or a warning), takes its slots off and
// pushes its fixed result, all zero.
class slf_entity_retired_t : public object_function
{
public:
  // The message is not owned, so it has to outlive the function object; the rows below use string
  // literals.
  struct retirement
  {
    const char* message;
    bool is_error;
  };
  // The description comes in as a pointer because the table passes the address of a constant as a
  // template argument. It is copied at once and must not be null.
  slf_entity_retired_t(script_library_class* type, const char* signature, const retirement* how_in)
    : object_function(type, signature), how(*how_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // One slot for the entity plus those of the arguments, counted from the signature text, so the
    // values are never read. For "set_current_target_pos(vector3d)" that is 1 + 3 = 4 slots.
    drop_slots(stack, 1 + signature_argument_slots(get_signature()));
    // The message is passed through "%s", so a percent sign in it would be printed and not taken
    // as a format.
    if (how.is_error)
      error("%s", how.message);
    else
      warning("%s", how.message);
    // One zero for every four bytes of the result: the 12 bytes of a vector3d give three, an
    // entity gives one, and a function without a result gives none.
    for (int i = 0; i < get_result_bytes() / 4; ++i)
      stack.push_handle(0);
    return true;
  }

private:
  retirement how;
};

// The carried item of that name (upper-cased) or id (lower-cased) is used; a used hand-held
// item is kept active by the world.
class slf_entity_use_item_t : public object_function
{
public:
  slf_entity_use_item_t(script_library_class* type, const char* signature, bool by_id_in)
    : object_function(type, signature), by_id(by_id_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* text = pop_str(stack);
    entity* e = pop_entity_value(stack);
    if (!e || !text)
      return true;
    // The case is changed on a copy, which leaves the script's own string alone.
    stringx key = *text;
    if (by_id)
      key.to_lower();
    else
      key.to_upper();
    entity* it = by_id ? e->find_item_entity_by_id(key) : e->find_item_entity_by_name(key);
    // An item that isn't carried is no error; the call ends without a report.
    if (!it)
      return true;
    e->use_item_entity(it);
    if (it->is_a_handheld_item() && g_world_ptr)
      g_world_ptr->guarantee_active(it);
    return true;
  }

private:
  bool by_id;
};

class slf_entity_get_last_item_used_t : public object_function
{
public:
  slf_entity_get_last_item_used_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const entity* e = pop_entity_value(stack);
    // A missing entity and an entity that has used nothing both push the handle of null, so the
    // script can't tell them apart.
    stack.push_handle(script_handles::of(e ? e->get_last_item_entity_used() : nullptr));
    return true;
  }
};

// "ai_say_file(str,num)", "ai_say_command(str,num)" and "ai_say_group(str,num)".
enum class speech
{
  file,
  command,
  group
};

// Pops the same three values for each kind of speech and then hands them to the hook of that kind.
// The hooks want the text in different forms, which is why the branches are not merged.
class slf_entity_ai_say_t : public object_function
{
public:
  slf_entity_ai_say_t(script_library_class* type, const char* signature, speech what_in)
    : object_function(type, signature), what(what_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float priority = stack.pop_num();
    const stringx* text = pop_str(stack);
    entity* e = pop_entity_value(stack);
    if (!e || !text)
      return true;
    // A command is said through the sound component, made here when missing.
    if (what == speech::command)
      e->create_sound_ifc();
    // A hook that is unset, or an entity that can_ask turns down, makes the call silent: nothing
    // is reported and no other kind of speech is tried.
    if (what == speech::file && can_ask(e, g_script_ai_hooks.say_file))
      g_script_ai_hooks.say_file(e, *text, priority);
    else if (what == speech::command && can_ask(e, g_script_ai_hooks.say_command))
    {
      // Commands are passed in upper case, made on a copy; a file name goes through as the script
      // wrote it.
      stringx command = *text;
      command.to_upper();
      g_script_ai_hooks.say_command(e, command, priority);
    }
    else if (what == speech::group && can_ask(e, g_script_ai_hooks.say_group))
      g_script_ai_hooks.say_group(e, pstring(text->c_str()), priority);
    return true;
  }

private:
  speech what;
};

class slf_entity_ai_shut_up_t : public object_function
{
public:
  slf_entity_ai_shut_up_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity_value(stack);
    // The entity is not tested here, so can_ask has to turn down a null entity as well as an unset
    // hook. The same holds for the other functions below that call it straight after the pop.
    if (can_ask(e, g_script_ai_hooks.shut_up))
      g_script_ai_hooks.shut_up(e);
    return true;
  }
};

class slf_entity_ai_is_speaking_t : public object_function
{
public:
  slf_entity_ai_is_speaking_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity_value(stack);
    // The hook is called only after can_ask agrees, since && stops at the first false; in that
    // case the script gets 0, "not speaking".
    stack.push_num(slf::truth(can_ask(e, g_script_ai_hooks.is_speaking) && g_script_ai_hooks.is_speaking(e)));
    return true;
  }
};

class slf_entity_set_path_graph_t : public object_function
{
public:
  slf_entity_set_path_graph_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_str(stack);
    entity* e = pop_entity_value(stack);
    if (name && can_ask(e, g_script_ai_hooks.set_path_graph))
      g_script_ai_hooks.set_path_graph(e, *name);
    return true;
  }
};

// PICKED_UP is raised on the argument whether or not it could be carried.
class slf_entity_grapple_pickup_t : public object_function
{
public:
  slf_entity_grapple_pickup_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* slave = pop_entity(stack);
    entity* e = pop_entity_value(stack);
    // The entity that picks up needs an AI. Without one the argument gets no signal either.
    if (!slave || !e || !e->has_ai_ifc())
      return true;
    // An unset hook skips the pickup itself but not the signal that follows.
    if (g_script_ai_hooks.grapple_pickup)
      g_script_ai_hooks.grapple_pickup(e, slave);
    slave->raise_signal(entity::PICKED_UP);
    return true;
  }
};

class slf_entity_grapple_putdown_t : public object_function
{
public:
  slf_entity_grapple_putdown_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity_value(stack);
    // The slave is fetched and signalled before the putdown hook runs, because afterwards the
    // grapple may no longer name it.
    entity* slave =
        can_ask(e, g_script_ai_hooks.grapple_slave) ? g_script_ai_hooks.grapple_slave(e) : nullptr;
    // Unlike the pickup, an unset putdown hook also holds back the signal: PUT_DOWN is raised only
    // when the putdown call follows.
    if (!slave || !g_script_ai_hooks.grapple_putdown)
      return true;
    slave->raise_signal(entity::PUT_DOWN);
    g_script_ai_hooks.grapple_putdown(e);
    return true;
  }
};

// The entity's own flag; the members of a conglomerate keep theirs.
class slf_entity_set_entity_blur_t : public object_function
{
public:
  slf_entity_set_entity_blur_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float on = stack.pop_num();
    entity* e = pop_entity_value(stack);
    // What counts as on is decided after conversion to an integer, not by slf::is_true as for the
    // switches such as "set_visible(num)".
    if (e)
      e->set_ext_flag(EXFLAG_ENTITY_BLUR, slf::to_int(on) != 0);
    return true;
  }
};

using retired = slf_entity_retired_t::retirement;
// These constants have static storage, which lets the table use their addresses as template
// arguments. The bool picks the report: true for an error, false for a warning.
constexpr retired materials_retired{"This script function is out of date.  Get a clue man.", true};
constexpr retired target_retired{"Function 'entity::set_current_target( entity )' no longer valid", false};
constexpr retired target_pos_retired{"Function 'entity::set_current_target_pos( vector3d )' no longer valid", false};
constexpr retired target_norm_retired{"Function 'entity::set_current_target_norm( vector3d )' no longer valid",
                                      false};
constexpr retired get_target_retired{"Function 'entity::get_current_target()' no longer valid", false};
constexpr retired get_target_pos_retired{"Function 'entity::get_current_target_pos()' no longer valid", false};
constexpr retired get_target_norm_retired{"Function 'entity::get_current_target_norm()' no longer valid", false};

// For the retired rows the signature and result type do the work, as they set how many slots are
// dropped and how many zeros are pushed. Changing such a row changes its effect on the stack
// without any change to the class.
const library_entry target_entries[] = {
  {"entity", "wait_looping_anim(str,num,num)", "", make_library_function<slf_entity_wait_looping_anim_t>},
  {"entity", "set_alternative_materials(str)", "", make_set_function<slf_entity_retired_t, &materials_retired>},
  {"entity", "use_item(str)", "", make_set_function<slf_entity_use_item_t, false>},
  {"entity", "use_item_by_id(str)", "", make_set_function<slf_entity_use_item_t, true>},
  {"entity", "set_current_target(entity)", "", make_set_function<slf_entity_retired_t, &target_retired>},
  {"entity", "set_current_target_pos(vector3d)", "", make_set_function<slf_entity_retired_t, &target_pos_retired>},
  {"entity", "set_current_target_norm(vector3d)", "", make_set_function<slf_entity_retired_t, &target_norm_retired>},
  {"entity", "get_current_target()", "entity", make_set_function<slf_entity_retired_t, &get_target_retired>},
  {"entity", "get_current_target_pos()", "vector3d", make_set_function<slf_entity_retired_t, &get_target_pos_retired>},
  {"entity", "get_current_target_norm()", "vector3d",
   make_set_function<slf_entity_retired_t, &get_target_norm_retired>},
  {"entity", "get_last_item_used()", "entity", make_library_function<slf_entity_get_last_item_used_t>},
  {"entity", "ai_say_file(str,num)", "", make_set_function<slf_entity_ai_say_t, speech::file>},
  {"entity", "ai_shut_up()", "", make_library_function<slf_entity_ai_shut_up_t>},
  {"entity", "ai_is_speaking()", "num", make_library_function<slf_entity_ai_is_speaking_t>},
  {"entity", "ai_say_command(str,num)", "", make_set_function<slf_entity_ai_say_t, speech::command>},
  {"entity", "ai_say_group(str,num)", "", make_set_function<slf_entity_ai_say_t, speech::group>},
  {"entity", "set_path_graph(str)", "", make_library_function<slf_entity_set_path_graph_t>},
  {"entity", "ai_grapple_pickup(entity)", "", make_library_function<slf_entity_grapple_pickup_t>},
  {"entity", "ai_grapple_putdown()", "", make_library_function<slf_entity_grapple_putdown_t>},
  {"entity", "set_entity_blur(num)", "", make_library_function<slf_entity_set_entity_blur_t>},
};
} // namespace

std::span<const library_entry> entity_target_entries() { return target_entries; }
