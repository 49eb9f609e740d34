/*
 * Implements the script functions for doors, conglomerate members, animations and lights, ending
 * in the table that binds script signatures to classes. Arguments come off the stack last first,
 * and a result, where the signature has one, is pushed as a handle or a number. Calls finish in
 * one pass by returning true, except the waiting animation call: it returns false to be run again
 * and finds its tree through a handle kept on the stack. Wrong kinds of entity are reported to the
 * script and the call still finishes.
 */
#include "scriptlib/entity_lib_parts.h"

#include "script/global_library.h"
#include "script/script_budget.h"

#include "core/error.h"
#include "entity/anim/anim.h"
#include "entity/anim/entity_anim.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "entity/generic_interface.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "scriptlib/object_lib_support.h"
#include "entity/light_source.h"
#include "world/world_dynamics_system.h"

namespace
{
// Every animation a script starts carries it: never culled by distance.
constexpr unsigned int script_anim_flag = 0x80;

// "portal_open()" and "portal_close()", on doors only.
class slf_entity_portal_t : public object_function
{
public:
  // The table makes two of these, with false for opening and true for closing; nothing else
  // differs.
  slf_entity_portal_t(script_library_class* type, const char* signature, bool closed_in)
    : object_function(type, signature), closed(closed_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity_value(stack);
    // A null entity falls through both branches, so it is not reported a second time here.
    if (e && e->is_door())
      e->set_door_closed(closed);
    else if (e)
      complain(stack, *e, "this entity is not a DOOR");
    return true;
  }

private:
  bool closed;
};

// Finds a member by name. A null entity, a wrong kind or an unknown name still pushes a handle,
// that of a null member, so the script finds a result slot whatever happened.
class slf_entity_get_member_t : public object_function
{
public:
  slf_entity_get_member_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_str(stack);
    entity* e = pop_entity_value(stack);
    // A null name becomes an empty string, so the lookup and the messages below have a string to
    // work with.
    const stringx text = name ? *name : stringx();
    entity* member = nullptr;
    if (e && !e->is_a_conglomerate())
      report_script_error(stack,
                          "get_member('" + text + "'): bad entity flavor; this function only works on conglomerates");
    else if (e)
    {
      // The cast relies on the is_a_conglomerate() test above; the two must stay together.
      member = static_cast<conglomerate*>(e)->get_member(text);
      if (!member)
        report_script_error(stack, "conglomerate " + e->get_name() + " does not have a member " + text);
    }
    stack.push_handle(script_handles::of(member));
    return true;
  }
};

// Finds a member by its zero-based position in the conglomerate's member list. The order is that
// of get_members(), and failures push a null member's handle as get_member(str) does.
class slf_entity_get_nth_member_t : public object_function
{
public:
  slf_entity_get_nth_member_t(script_library_class* type, const char* signature) : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float n = stack.pop_num();
    entity* e = pop_entity_value(stack);
    entity* member = nullptr;
    if (e && !e->is_a_conglomerate())
      report_script_error(stack,
                          stringx("get_nth_member(): bad entity flavor; this function only works on conglomerates"));
    else if (e)
    {
      const auto& members = static_cast<conglomerate*>(e)->get_members();
      const auto i = slf::to_int(n);
      // The upper bound is tested on the float itself, so a huge number or one that is not a
      // number fails whatever the conversion made of it; the lower bound is tested on the
      // converted index. With three members, 2 gives the last one and 3 is reported.
      if (n < static_cast<float>(members.size()) && i >= 0)
        member = members[static_cast<std::size_t>(i)];
      else
        report_script_error(stack, stringx("get_nth_member(): index out of range"));
    }
    stack.push_handle(script_handles::of(member));
    return true;
  }
};

// Pushes 0 for a null entity and, after a report, for one that is not a conglomerate, so a script
// loop counting up to the result runs no turns.
class slf_entity_get_num_members_t : public object_function
{
public:
  slf_entity_get_num_members_t(script_library_class* type, const char* signature) : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity_value(stack);
    float count = 0.0f;
    if (e && !e->is_a_conglomerate())
      report_script_error(stack,
                          stringx("get_num_members(): bad entity flavor; this function only works on conglomerates"));
    else if (e)
      count = static_cast<float>(static_cast<conglomerate*>(e)->get_members().size());
    stack.push_num(count);
    return true;
  }
};

// Hands the name to the entity's load_anim() and pushes nothing, as its signature has no result.
// With a null entity or name it does nothing.
class slf_entity_load_anim_t : public object_function
{
public:
  slf_entity_load_anim_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_str(stack);
    entity* e = pop_entity_value(stack);
    if (e && name)
      e->load_anim(*name);
    return true;
  }
};

// Plays once and removes itself at its end, so the script gets no tree to hold.
class slf_entity_play_anim1_t : public object_function
{
public:
  slf_entity_play_anim1_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_str(stack);
    entity* e = pop_entity_value(stack);
    if (e && name)
      e->play_anim(*name, 0.0f, script_anim_flag | ANIM_AUTOKILL, -1);
    stack.push_handle(0);
    return true;
  }
};

// Name, start time, flags. A tree that removes itself at its end is not handed out.
class slf_entity_play_anim3_t : public object_function
{
public:
  slf_entity_play_anim3_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The flags are the last argument and so come off first. The script's value can add bits but
    // cannot clear script_anim_flag.
    unsigned int flags = static_cast<unsigned int>(slf::to_int(stack.pop_num())) | script_anim_flag;
    const float start = stack.pop_num();
    const stringx* name = pop_str(stack);
    entity* e = pop_entity_value(stack);
    // Three cases follow. Without ANIM_LOOPING, ANIM_AUTOKILL is added and the script gets 0. With
    // ANIM_LOOPING alone, the tree lives on and its handle is returned. With both, the error is
    // reported, the animation is still started and the script gets 0.
    if (!(flags & ANIM_LOOPING))
      flags |= ANIM_AUTOKILL;
    else if (flags & ANIM_AUTOKILL)
      report_script_error(stack, stringx("play_anim3(): cannot AUTOKILL a LOOPING anim"));
    // Only the low 16 bits of the flags reach play_anim(); a null entity or name starts nothing
    // and leaves the tree null.
    entity_anim_tree* tree = e && name ? e->play_anim(*name, start, flags & 0xFFFF, -1) : nullptr;
    stack.push_handle(flags & ANIM_AUTOKILL ? 0 : script_handles::of(tree));
    return true;
  }
};

// Plays the animation and waits for its end, keeping the tree's handle in the slot above its
// arguments; the result is how far the tree's time ran past its end, and the tree goes. A tree
// that is gone meanwhile is reported and the wait ends with 0.
class slf_entity_wait_play_anim_t : public object_function
{
public:
  // timed selects the three-argument form; it decides how many slots are popped and so must agree
  // with the signature in the table.
  slf_entity_wait_play_anim_t(script_library_class* type, const char* signature, bool timed_in)
    : object_function(type, signature), timed(timed_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    // Made before the pops, while the top of the stack still marks the end of the arguments, above
    // which its slot lies.
    slf::waiting_state state(stack, 1);
    const int given = timed ? slf::to_int(stack.pop_num()) : 0;
    const float start = timed ? stack.pop_num() : 0.0f;
    const stringx* name = pop_str(stack);
    entity* e = pop_entity_value(stack);
    if (!e || !name || !state)
      return stack.push_num(0.0f);
    // entry is zero on the first pass only, which starts the animation; later passes go on to
    // check the tree.
    if (!entry)
      return begin(stack, state, *e, *name, start, given);
    // Looked up again on every pass instead of keeping a pointer, because the tree may be removed
    // between two passes.
    entity_anim_tree* tree = script_handles::find_as<entity_anim_tree>(state.get_word(0));
    if (!tree)
    {
      complain(stack, *e, "the animation it waits for was removed");
      return stack.push_num(0.0f);
    }
    // Returning false has the call repeated. The popped arguments are still in their slots, so the
    // next pass pops the same values again.
    if (!tree->is_finished())
      return false;
    // Read before kill_anim(), after which the tree must not be touched. A tree ending at 2.0
    // whose time has reached 2.03 gives 0.03.
    const float overshoot = tree->get_control_a().time - tree->get_control_a().end;
    if (g_world_ptr)
      g_world_ptr->kill_anim(tree);
    return stack.push_num(overshoot);
  }

private:
  // First pass: starts the animation and stores its handle for the passes that follow. If no tree
  // comes back there is nothing to wait for, and the call ends at once with 0.
  bool begin(vm_stack& stack, slf::waiting_state& state, entity& e, const stringx& name, float start, int given) const
  {
    unsigned int flags = script_anim_flag;
    if (timed)
    {
      // ANIM_AUTOKILL is taken out of the script's flags: a tree that removed itself at its end
      // would be gone before the overshoot could be read, and a normal finish would be reported as
      // a removal.
      flags |= static_cast<unsigned int>(given) & ~ANIM_AUTOKILL;
      if (flags & ANIM_LOOPING)
        report_script_error(stack,
                            stringx("wait_play_anim3(): use of ANIM_LOOPING in this function will create an infinite loop"));
    }
    entity_anim_tree* tree = e.play_anim(name, start, flags & 0xFFFF, -1);
    if (!tree)
      return stack.push_num(0.0f);
    // The handle must be stored before returning false, since the next pass takes an empty slot
    // for a removed tree.
    state.set_word(0, script_handles::of(tree));
    return false;
  }

  bool timed;
};

// Retired: "load_effect_visual(str)" does nothing; "play_effect(str,vector3d,num)" pushes a
// zero slot.
class slf_retired_effect_t : public object_function
{
public:
  slf_retired_effect_t(script_library_class* type, const char* signature, bool play_in)
    : object_function(type, signature), play(play_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Five slots are one for the string, three for the vector and one for the number; the other
    // form has just its string. The count must follow the signature to leave the stack level.
    drop_slots(stack, play ? 5 : 1);
    if (play)
      stack.push_handle(0);
    return true;
  }

private:
  bool play;
};

// A light of default settings at the point.
class slf_create_light_t : public object_function
{
public:
  slf_create_light_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d at = slf::pop_vector(stack);
    const stringx* name = pop_str(stack);
    if (!may_make(stack, made_kind::entity))
      return true;
    // A null name or a missing world leaves the light null, and the call then pushes a null
    // light's handle.
    light_source* light = name && g_world_ptr ? g_world_ptr->add_light_source(*name, true, true, ANONYMOUS) : nullptr;
    if (light)
    {
      // Works on a copy of the placement and replaces only the position. The light's family is
      // marked and the change announced after the copy is written back, so that they act on the
      // new placement.
      po p = light->get_rel_po();
      p.set_position(at);
      light->set_rel_po(p);
      light->dirty_family(false);
      light->po_changed();
    }
    stack.push_handle(script_handles::of(light));
    return true;
  }
};

// Only a light source is removed: any other entity is reported and left alone.
class slf_kill_light_t : public object_function
{
public:
  slf_kill_light_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity(stack);
    if (!e || !g_world_ptr)
      return true;
    // Both tests guard the cast to light_source that follows.
    if (e->get_flavor() == LIGHT_SOURCE && e->is_a_light_source())
      g_world_ptr->remove_light_source(static_cast<light_source*>(e));
    else
      report_script_error(stack, "kill_light(): $" + e->get_name() + " is not a light source");
    return true;
  }
};

// "is_character()" and "entity_to_character(entity)" say it in their own ways.
constexpr char to_character_retired[] = "this script function is out of date";

// The order counts: these are rows 84 to 99 of the first registration. Each signature also fixes
// what its class pops and pushes, so the two have to change together.
const library_entry member_entries[] = {
  {"entity", "portal_open()", "", make_set_function<slf_entity_portal_t, false>},
  {"entity", "portal_close()", "", make_set_function<slf_entity_portal_t, true>},
  {"entity", "get_member(str)", "entity", make_library_function<slf_entity_get_member_t>},
  {"entity", "get_member(num)", "entity", make_library_function<slf_entity_get_nth_member_t>},
  {"entity", "get_num_members()", "num", make_library_function<slf_entity_get_num_members_t>},
  {"entity", "is_character()", "num", make_set_function<retired_object_function, out_of_date>},
  {"_global_slc", "entity_to_character(entity)", "entity", make_set_function<retired_object_function, to_character_retired>},
  {"entity", "load_anim(str)", "", make_library_function<slf_entity_load_anim_t>},
  {"entity", "play_anim(str)", "anim", make_library_function<slf_entity_play_anim1_t>},
  {"entity", "play_anim(str,num,num)", "anim", make_library_function<slf_entity_play_anim3_t>},
  {"entity", "wait_play_anim(str)", "num", make_set_function<slf_entity_wait_play_anim_t, false>},
  {"entity", "wait_play_anim(str,num,num)", "num", make_set_function<slf_entity_wait_play_anim_t, true>},
  {"_global_slc", "load_effect_visual(str)", "", make_set_function<slf_retired_effect_t, false>},
  {"_global_slc", "play_effect(str,vector3d,num)", "num", make_set_function<slf_retired_effect_t, true>},
  {"_global_slc", "create_light(str,vector3d)", "entity", make_library_function<slf_create_light_t>},
  {"_global_slc", "kill_light(entity)", "", make_library_function<slf_kill_light_t>},
};
} // namespace

std::span<const library_entry> entity_member_entries() { return member_entries; }
