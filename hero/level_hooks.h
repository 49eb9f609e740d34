#pragma once

#include "core/stringx.h"
#include "script/script.h"

class entity;

// Starts the level script's function of that signature with the entity and the values pushed
// after it; a level without scripts or without the function runs nothing.
template <class... Values>
void start_level_hook(const char* signature, entity* first, const Values&... values)
{
  if (!script::gso)
    return;
  const int index = script::find_function(stringx(signature));
  if (index < 0 || !script::new_thread(index))
    return;
  script::push_arg(first);
  (script::push_arg(values), ...);
  script::exec_thread(false);
}
