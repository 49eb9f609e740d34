/*
 * Flattens the tables that the script libraries register into lists of declarations and answers
 * questions about them. Each list is built on the first call, in a function-local static, and does
 * not change afterwards, so the references and pointers handed out stay valid while the program
 * runs. The lookups search library_declarations() alone, so a function of an object library is not
 * found by them. The combined list holds its own copies of both sets.
 */
#include "game/library_declarations.h"

#include "game/script_functions.h"
#include "hero/hero_lib.h"
#include "scriptlib/ai_lib.h"
#include "script/global_library.h"
#include "script/list_lib.h"
#include "script/vector3d_lib.h"
#include "scriptlib/anim_lib.h"
#include "scriptlib/beam_lib.h"
#include "scriptlib/entity_lib.h"
#include "scriptlib/gun_lib.h"
#include "scriptlib/item_lib.h"
#include "scriptlib/polytube_lib.h"
#include "scriptlib/scanner_lib.h"
#include "scriptlib/scene_anim_lib.h"
#include "scriptlib/script_controller.h"
#include "scriptlib/script_mfg.h"
#include "scriptlib/signal_lib.h"
#include "scriptlib/sound_inst_lib.h"
#include "scriptlib/switch_lib.h"
#include "scriptlib/trigger_lib.h"
#include "ui/entity_widget_lib.h"
#include "ui/widget_lib.h"

#include <algorithm>

const std::vector<library_declaration>& library_declarations()
{
  static const std::vector<library_declaration> all = [] {
    std::vector<library_declaration> out;
    // Global entries carry no type of their own here, so each is given the "_global_slc" marker
    // that library_call_slots and is_declared_type test for.
    for (const global_function_entry& e : global_library_entries())
      out.push_back({"_global_slc", e.signature, e.result});
    for (std::span<const library_entry> entries :
         {vector3d_library_entries(), list_library_entries(), widget_library_entries(), tarnok_library_entries(),
          ai_library_entries()})
      for (const library_entry& e : entries)
        out.push_back({e.type, e.signature, e.result});
    return out;
  }();
  return all;
}

const std::vector<library_declaration>& object_library_declarations()
{
  static const std::vector<library_declaration> all = [] {
    std::vector<library_declaration> out;
    for (std::span<const library_entry> entries :
         {anim_library_entries(), entity_library_entries(), beam_library_entries(), gun_library_entries(), item_library_entries(),
          signal_library_entries(), sound_instance_library_entries(), switch_library_entries(), trigger_library_entries(), controller_library_entries(), mfg_library_entries(),
          scanner_library_entries(), scene_anim_library_entries(), polytube_library_entries(), entity_widget_library_entries()})
      for (const library_entry& e : entries)
        out.push_back({e.type, e.signature, e.result});
    return out;
  }();
  return all;
}

const std::vector<library_declaration>& callable_library_declarations()
{
  static const std::vector<library_declaration> all = [] {
    std::vector<library_declaration> out = library_declarations();
    const auto& objects = object_library_declarations();
    out.insert(out.end(), objects.begin(), objects.end());
    return out;
  }();
  return all;
}

const library_declaration* find_library_declaration(std::string_view type, std::string_view signature)
{
  const auto& all = library_declarations();
  // The signature must match character for character, and the first match in registration order
  // wins.
  const auto it = std::find_if(all.begin(), all.end(), [&](const library_declaration& d) {
    return d.type == type && d.signature == signature;
  });
  return it == all.end() ? nullptr : &*it;
}

int library_call_slots(const library_declaration& d)
{
  // A search from position 0 is a prefix test: for type "vector3d" a signature starting
  // "vector3d(" is a constructor. The bracket keeps out functions whose names merely begin with
  // the type's name.
  const bool constructor = d.signature.rfind(d.type + "(", 0) == 0;
  const bool object = d.type != "_global_slc" && !constructor;
  return (object ? script_type_slots(d.type) : 0) + signature_argument_slots(d.signature);
}

bool is_declared_type(std::string_view type)
{
  // The marker is stored as a type in the list, so without this test it would pass for a declared
  // one.
  if (type == "_global_slc")
    return false;
  const auto& all = library_declarations();
  return std::any_of(all.begin(), all.end(), [type](const library_declaration& d) { return d.type == type; });
}
