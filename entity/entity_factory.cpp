/*
 * Holds the global maker pointer and reduces "items\gun.ent" to the key "GUN".
 */
#include "entity/entity_factory.h"

#include "core/filespec.h"

entity_factory* g_entity_maker = nullptr;

stringx entity_factory::template_key(const stringx& name)
{
  stringx key = filespec(name).name;
  key.to_upper();
  return key;
}
