/*
 * Turns names into small numbers and back. A map finds the id of an upper-cased name, and a list
 * indexed by id gives the name, so the two must grow and be emptied together.
 */
#include "entity/anim/anim_id_manager.h"

#include "platform/error.h"

#include <cctype>

anim_id_manager& anim_id_manager::get()
{
  static anim_id_manager registry;
  return registry;
}

short anim_id_manager::anim_id(const char* name)
{
  std::string key(name ? name : "");
  for (char& c : key)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto found = ids.find(key);
  if (found != ids.end())
    return found->second;
  // Past the last id a name would wrap to -1 and bind to any entity.
  if (names.size() >= static_cast<size_t>(full_id))
  {
    error("Too many animation ids; '%s' gets none", key.c_str());
    return full_id;
  }
  const auto id = static_cast<short>(names.size());
  ids.emplace(key, id);
  names.push_back(key);
  return id;
}

const char* anim_id_manager::get_name(short id) const
{
  if (id < 0 || static_cast<size_t>(id) >= names.size())
    return "NO_ID";
  return names[static_cast<size_t>(id)].c_str();
}

void anim_id_manager::clear()
{
  // Numbering starts again at 0, so an id kept from before may come to mean another name.
  ids.clear();
  names.clear();
}
