#include "entity/entity_id.h"

#include "entity/entity.h"
#include "core/error.h"

int entity_id::unique_entity_id_idx = 0;
entity_id entity_id::unique_id;
entity_manager* entity_manager::instance = nullptr;

void entity_id::set_entity_id(const char* name)
{
  if (!entity_manager::instance)
  {
    error("No entity registry to name '%s'; the entity stays anonymous.", name);
    val = anonymous_val;
    return;
  }
  val = entity_manager::instance->intern(name);
}

stringx entity_id::get_val() const
{
  return entity_manager::instance ? entity_manager::instance->name_of(val) : stringx("garbage");
}

entity_id& entity_id::make_unique_id()
{
  const stringx name = stringx("_ENTID_") + stringx(unique_entity_id_idx++);
  unique_id.set_entity_id(name.c_str());
  return unique_id;
}

entity_manager::entity_manager()
{
  const auto unregistered = names.emplace("UNREG", entity_id::anonymous_val).first;
  by_number.emplace(entity_id::anonymous_val, unregistered);
}

entity_manager::~entity_manager() { purge(); }

uint32_t entity_manager::intern(const char* name)
{
  const auto [it, added] = names.emplace(name, next_number);
  if (added)
  {
    by_number.emplace(next_number, it);
    ++next_number;
  }
  return it->second;
}

stringx entity_manager::name_of(uint32_t val) const
{
  const auto found = by_number.find(val);
  return found == by_number.end() ? stringx("garbage") : stringx(found->second->first.c_str());
}

void entity_manager::register_entity(entity* e)
{
  const entity_id id = e->get_id();
  if (id == ANONYMOUS)
    return;
  if (!entities.emplace(id, e).second)
    error(stringx("Same entity name appears twice: ") + id.get_val());
}

void entity_manager::deregister_entity(entity* e)
{
  const entity_id id = e->get_id();
  if (id == ANONYMOUS)
    return;
  const auto found = entities.find(id);
  // A second entity of a taken name was never entered; the name and the map entry
  // belong to the first one, which stays findable.
  if (found != entities.end() && found->second != e)
    return;
  const auto named = by_number.find(id.val);
  if (named == by_number.end())
    error("Tried to delete unrecognized entity_id: %u", id.val);
  else
  {
    names.erase(named->second);
    by_number.erase(named);
  }
  if (found != entities.end())
    entities.erase(found);
}

entity* entity_manager::find_entity(const entity_id& id, entity_flavor_t flavor, bool quiet) const
{
  const auto found = entities.find(id);
  if (found == entities.end())
  {
    if (!quiet)
      error(stringx("Unable to find entity ") + id.get_val());
    return nullptr;
  }
  entity* e = found->second;
  if (flavor != IGNORE_FLAVOR && flavor != e->get_flavor())
    error(stringx("Entity ") + id.get_val() + " is not a " + flavor_name(flavor));
  return e;
}

void entity_manager::purge()
{
  entities.clear();
  names.clear();
  by_number.clear();
  next_number = 0;
}
