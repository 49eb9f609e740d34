#pragma once

#include "core/stringx.h"
#include "core/vector.h"
#include "script/global_lib_support.h"
#include "script/vm_stack.h"

#include <cstdint>
#include <string>

class entity;

// Makes a function of class F whose constructor takes one setting after the signature, for
// the registration tables.
template <class F, auto setting>
script_library_class::function* make_set_function(script_library_class* type, const char* signature)
{
  return new F(type, signature, setting);
}

// An entity as scripts write it: "$" and its name.
std::string script_name_of(const entity& e);

// Base of the functions of the object script libraries. A value or argument that is null,
// unset, stale or of the wrong kind is reported through the calling thread; the function
// then takes its arguments off the stack, pushes its neutral result and finishes.
class object_function : public global_function
{
public:
  // Registered in `type`, the global type for a global function; the registration declares
  // the result.
  using global_function::global_function;

protected:
  // The object of a value of type T; null (reported, naming `kind`) when it is null,
  // unset, stale or of another kind.
  template <class T>
  T* pop_object(vm_stack& stack, const char* kind) const
  {
    T* object = script_handles::find_as<T>(stack.pop_handle());
    if (!object)
      report(stack, std::string("the ") + kind + " value is null, unset or stale");
    return object;
  }
  // The entity a method is called on.
  entity* pop_entity_value(vm_stack& stack) const;
  // The entity of a handle taken off already; null (reported) as for pop_entity_value.
  entity* entity_of(vm_stack& stack, std::uint32_t handle) const;
  // An entity argument that may be null: false (reported) only when it is stale or no
  // entity; `out` is null then.
  bool pop_optional_entity(vm_stack& stack, entity*& out) const;
  // Reports "$" + the entity's name + "." + the function's name + "(): " + `what`.
  void complain(vm_stack& stack, const entity& e, const std::string& what) const;
};

// A retired function of one slot (an entity value or argument): reports that it is out of
// date through `error` and pushes a zero slot.
class retired_object_function : public object_function
{
public:
  retired_object_function(script_library_class* type, const char* signature, const char* message_in)
    : object_function(type, signature), message(message_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override;

private:
  const char* message;
};

inline constexpr char out_of_date[] = "This script function is out of date";
// The acquisition flags of the entities scripts create live (the hero's); caching and
// preloading use none.
inline constexpr unsigned int live_flags = 0x81;

// Whether the scripted-camera check stops a change of `e`: it is the world's scripted
// camera and the calling thread's camera priority is not the camera's (compared exactly).
bool camera_check_blocks(vm_stack& stack, const entity* e);

// The time a timed wait on `e` spends this frame: the script pass's frame time scaled by the
// entity's time dilation.
float scaled_frame_step(const entity& e);

// The region update after a move: the entity's regions are computed from its position.
void update_entity_region(entity& e);
// After a scripted move: the 3D sound emitter follows the entity (made when missing).
void move_sound_emitter(entity& e);
// After a scripted move: the entity's AI gives up its navigation cell.
void update_ai_path(entity& e);
// Before a scripted move: a character stops riding the entity it stood on.
void drop_control_parent(entity& e);

// Takes `n` slots off, whatever they hold (an empty stack gives none).
void drop_slots(vm_stack& stack, int n);

// The bare name of a sound name that may carry a directory and an extension; empty for null.
stringx sound_bare_name(const stringx* text);
// A sound prepared for the loaded source of that name (any case), or 0. When the source is
// there but the sound library has no instance left, the thread is ended with a report: a
// script making sounds in a loop holds them all.
unsigned int prepare_named_sound(vm_stack& stack, const stringx& name);
// Ends the thread with the report of a sound library without an instance left for `name`.
void report_sound_instances_taken(vm_stack& stack, const stringx& name);
