/*
 * Registers tables of script functions into library classes that already exist, and works out
 * stack slots from type names and signatures; the result's slots set the bytes each new function
 * declares, at 4 a slot.
 */
#include "script/global_library.h"

#include "core/error.h"

#include <string>
#include <vector>

void register_library_entries(std::span<const library_entry> entries)
{
  for (const library_entry& e : entries)
  {
    script_library_class* type = slc_manager::instance ? slc_manager::instance->find(e.type) : nullptr;
    if (type)
      e.make(type, e.signature)->declare_result_bytes(script_type_slots(e.result) * 4);
    else
      error("library class %s not registered for %s", e.type, e.signature);
  }
}

int script_type_slots(std::string_view type)
{
  if (type.empty())
    return 0;
  return type == "vector3d" ? 3 : 1;
}

int signature_argument_slots(std::string_view signature)
{
  const std::size_t open = signature.find('(');
  const std::size_t close = signature.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return 0;
  std::string_view types = signature.substr(open + 1, close - open - 1);
  int slots = 0;
  while (!types.empty())
  {
    const std::size_t comma = types.find(',');
    // For "num,vector3d" this adds 1 and then 3. The names are compared exactly, so a space before
    // "vector3d" would make it count as 1.
    slots += script_type_slots(types.substr(0, comma));
    types = comma == std::string_view::npos ? std::string_view() : types.substr(comma + 1);
  }
  return slots;
}
