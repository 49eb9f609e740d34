/*
 * Reads, stores and copies the two damage values of a turret, one against living targets and one
 * against machines. The values come from a "damage:" block inside "turret_info:", and other labels
 * go to the conglomerate. An instance made from a turret takes both values along with the
 * conglomerate's data.
 */
#include "items/turret.h"

#include "core/chunk_file.h"
#include "core/error.h"

namespace
{
int32_t turret_read_int(chunk_file& f)
{
  int v = 0;
  serial_in(f, &v);
  return v;
}
} // namespace

turret::turret(const entity_id& id, unsigned int flags) : conglomerate(id, TURRET, flags) {}

turret::turret(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags)
    : conglomerate(f, id, flavor, flags)
{
}

entity* turret::make_instance(const entity_id& new_id, unsigned int new_flags) const
{
  auto* copy = new turret(new_id, new_flags);
  copy->copy_instance_data(*this);
  return copy;
}

void turret::copy_instance_data(const turret& source)
{
  conglomerate::copy_instance_data(source);
  bio_damage = source.bio_damage;
  mechanical_damage = source.mechanical_damage;
}

bool turret::handle_enx_chunk(chunk_file& f, stringx& label)
{
  if (label != "turret_info:")
    return conglomerate::handle_enx_chunk(f, label);
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    if (word == "damage:")
      read_damage_chunk(f);
    else
      f.report_fault(stringx("unknown keyword '") + word + "' in turret_info section");
  }
  return true;
}

void turret::read_damage_chunk(chunk_file& f)
{
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    // Sets both values, so its place matters: normal_damage 10 followed by bio_damage 4 leaves 4
    // and 10, while the reverse order leaves 10 and 10.
    if (word == "normal_damage")
      bio_damage = mechanical_damage = turret_read_int(f);
    else if (word == "bio_damage")
      bio_damage = turret_read_int(f);
    else if (word == "mechanical_damage")
      mechanical_damage = turret_read_int(f);
    else
      f.report_fault(stringx("unknown keyword '") + word + "' in damage section");
  }
}
