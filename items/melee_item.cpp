// Melee weapons: construction, copies and the entity file's "melee_effects:" section.

#include "items/melee_item.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "world/world_dynamics_system.h"

namespace
{
void unknown_melee_keyword(chunk_file& f, const stringx& word, const char* section)
{
  f.report_fault(stringx("unknown keyword '") + word + "' in " + section + " section");
}
} // namespace

melee_item::melee_item(const entity_id& id, unsigned int flags) : melee_item(id, ITEM, flags) {}

melee_item::melee_item(const entity_id& id, entity_flavor_t flavor, unsigned int flags)
    : handheld_item(id, flavor, flags)
{
  init_defaults();
}

melee_item::melee_item(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags)
    : handheld_item(f, id, flavor, flags)
{
  init_defaults();
}

// Called by the constructors, so a file that gives no damage section leaves a modifier of 1 and no
// extra range.
void melee_item::init_defaults()
{
  handheld_item::init_defaults();
  damage_mod = 1.0f;
  ext_range = 0.0f;
}

entity* melee_item::make_instance(const entity_id& new_id, unsigned int new_flags) const
{
  auto* copy = new melee_item(new_id, new_flags);
  copy->copy_instance_data(*this);
  return copy;
}

// The base data goes first, then the two melee values; a new melee field must be added here or
// copies will keep its default.
void melee_item::copy_instance_data(const melee_item& source)
{
  handheld_item::copy_instance_data(source);
  damage_mod = source.damage_mod;
  ext_range = source.ext_range;
}

// Takes only its own section and reports it as read; other labels go on to the item's handler.
bool melee_item::handle_enx_chunk(chunk_file& f, stringx& label)
{
  if (label != "melee_effects:")
    return item::handle_enx_chunk(f, label);
  read_melee_effects(f);
  return true;
}

void melee_item::read_melee_effects(chunk_file& f)
{
  // Each nested reader consumes its section up to the end mark, so this loop carries on with the
  // word after it.
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    if (word == "damage:")
      read_damage_chunk(f);
    else if (word == "orientation:")
      read_orientation_chunk(f);
    else if (word == "ai_info:")
      read_ai_info_chunk(f);
    else if (word == "preload")
    {
      // The world keeps one preloaded entity per name.
      const stringx name = next_word(f);
      // The name is read even without a world; otherwise it would be taken for the next keyword.
      if (g_world_ptr)
        g_world_ptr->create_preloaded_entity_or_subclass(name, stringx());
    }
    else
      unknown_melee_keyword(f, word, "melee_effects");
  }
}

void melee_item::read_damage_chunk(chunk_file& f)
{
  // Values may come in any order, and a repeated one overwrites the earlier. Only the unknown word
  // itself is consumed, so a number after it is looked up as a keyword too.
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    if (word == "damage_mod")
      damage_mod = read_value<float>(f);
    else if (word == "ext_range")
      ext_range = read_value<float>(f);
    else
      unknown_melee_keyword(f, word, "damage");
  }
}
