/*
 * Reads the effect words of weapon sections and readies the effects they name. A section passes a
 * word to read_effect_keyword, which stores its value or declines it, and prepare_effect later
 * uses the stored name and cache size.
 */
#include "items/effect_sections.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "entity/entity.h"
#include "entity/cached_special_effect.h"
#include "entity/entity_factory.h"
#include "entity/entity_pool.h"
#include "world/world_dynamics_system.h"

#include <string>

namespace
{
const char* const effect_script_signature = "(item,entity,vector3d,vector3d)";
constexpr unsigned int effect_sample_flags = 0x81;
} // namespace

void report_unknown_keyword(chunk_file& f, const stringx& word, const char* section)
{
  f.report_fault(stringx("unknown keyword '") + word + "' in " + section + " section");
}

int bounded_count(chunk_file& f, const char* keyword, int value, int limit)
{
  // A value equal to the limit passes unreported; with a limit of 10, 12 is reported and becomes
  // 10.
  if (value <= limit)
    return value;
  f.report_fault(stringx(keyword) + " " + std::to_string(value).c_str() + " is more than " +
        std::to_string(limit).c_str() + "; " + std::to_string(limit).c_str() + " are used");
  return limit;
}

bool read_effect_keyword(chunk_file& f, const stringx& word, cached_special_effect& fx, int max_cache)
{
  // The value is read only once its word has matched, so after false the caller can still try the
  // word against its own keywords.
  if (word == "effect")
    fx.effect_name = next_word(f);
  else if (word == "script")
    fx.script_name = next_word(f) + effect_script_signature;
  else if (word == "lifetime")
    fx.lifetime = read_value<float>(f);
  else if (word == "cache")
    fx.cache_size = bounded_count(f, "cache", read_value<int>(f), max_cache);
  else
    return false;
  return true;
}

void prepare_effect(cached_special_effect& fx)
{
  if (!fx.effect_name.length() || !g_world_ptr || !g_entity_maker)
    return;
  g_world_ptr->create_preloaded_entity_or_subclass(fx.effect_name, stringx());
  if (entity* sample = g_entity_maker->acquire_entity(fx.effect_name, effect_sample_flags))
  {
    const entity_pool* pool = sample->get_owning_pool();
    // A pool with more than this one entity takes the sample back; otherwise the sample stays out,
    // removed from world processing.
    if (pool && pool->get_entities().size() > 1)
      g_entity_maker->release_entity(sample);
    else
      g_world_ptr->remove_entity_from_world_processing(sample);
    sample->set_visible(false);
  }
  fx.fill_cache();
}
