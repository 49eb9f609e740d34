/*
 * Implements script functions that create, warm up and destroy entities, and those that handle the
 * items an entity carries. Creation and cache warming go through take_entity, which asks the
 * script's budget first and then the entity maker, and may return null. The handlers then finish
 * the entity according to a mode given at registration, or release it again. Arguments are popped
 * from last to first before anything is decided, and functions with a result push one even when it
 * is a null handle or 0.
 */
#include "scriptlib/entity_lib_parts.h"

#include "script/global_library.h"
#include "script/script_budget.h"

#include "core/error.h"
#include "entity/entity.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "scriptlib/object_lib_support.h"
#include "level/entity_maker.h"
#include "entity/entity_pool.h"
#include "world/world_dynamics_system.h"

#include <vector>

namespace
{
// Pools are warmed by at most this many entities a call: a count beyond it would fill the
// memory with copies.
constexpr int most_precached = 256;
// The limit for cache_entity. Unlike the larger one it is applied without a report.
constexpr int most_cached = 5;

// What the creating functions do after taking the entity.
enum class creation
{
  live,
  in_hero_region,
  time_limited
};

// Takes an entity of the kind from its pool; nothing made is reported with the kind's name.
entity* take_entity(vm_stack& stack, const stringx& kind, unsigned int flags)
{
  // The budget is asked before the maker, so a refused script never touches the pool. The refusal
  // adds no message here; the report below is for a missing maker or a kind that yields nothing.
  if (!may_make(stack, made_kind::entity))
    return nullptr;
  entity* e = g_entity_maker ? g_entity_maker->acquire_entity(kind, flags) : nullptr;
  if (!e)
    report_script_error(stack, "no entity could be made of the kind " + kind);
  return e;
}

// "create_entity(str)", "create_entity_in_hero_region(str)" and
// "create_time_limited_entity(str,num)".
class slf_create_entity_t : public object_function
{
public:
  slf_create_entity_t(script_library_class* type, const char* signature, creation how_in)
    : object_function(type, signature), how(how_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Only the time limited variant has a number above the kind on the stack; popping one for the
    // others would take the kind's slot.
    const float lifetime = how == creation::time_limited ? stack.pop_num() : 0.0f;
    const stringx* kind = pop_str(stack);
    // A time limited entity is taken with no flags, the other two variants with live_flags. A null
    // kind makes nothing and still returns a null handle.
    entity* e = kind ? take_entity(stack, *kind, how == creation::time_limited ? 0 : live_flags) : nullptr;
    if (e)
    {
      e->set_created_entity_default_active_status();
      // The first hero serves as the region source. Without a world or a hero the entity is still
      // returned, just not moved into any region.
      entity* hero = g_world_ptr ? g_world_ptr->get_hero_ptr(0) : nullptr;
      if (how == creation::in_hero_region && hero)
        e->force_regions(hero);
      else if (how == creation::time_limited && g_world_ptr)
        g_world_ptr->make_time_limited(e, lifetime);
    }
    // Reached on failure too, with e null, since the script expects one result whatever happened.
    stack.push_handle(script_handles::of(e));
    return true;
  }

private:
  creation how;
};

// "precache_entity(str,num)" and "cache_entity(str,num)": takes count entities of the kind
// (precaching live ones in their default active state, caching five at most) and releases them
// again, so that later requests reuse them.
class slf_cache_entity_t : public object_function
{
public:
  slf_cache_entity_t(script_library_class* type, const char* signature, bool live_in)
    : object_function(type, signature), live(live_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float count = stack.pop_num();
    const stringx* kind = pop_str(stack);
    if (!kind)
      return true;
    const int most = live ? most_precached : most_cached;
    // Only reports; the loop below does the limiting. Precaching 300 is reported and takes 256,
    // while caching 8 silently takes 5.
    if (live && count > static_cast<float>(most))
      report(stack, "a pool is warmed by at most 256 entities a call");
    // All are held until the loop ends. If each were released at once, the next request could be
    // given the same entity back and the pool would not grow.
    std::vector<entity*> taken;
    // Comparing as floats avoids converting a huge count to int. A fraction rounds up, so 2.5
    // takes three entities, and zero, negative or NaN counts take none.
    for (int i = 0; static_cast<float>(i) < count && i < most; ++i)
    {
      entity* e = take_entity(stack, *kind, live ? live_flags : 0);
      // Stops at the first failure, so an exhausted budget or unknown kind is not tried again up
      // to 256 times. Those already taken are still released below.
      if (!e)
        break;
      if (live)
        e->set_created_entity_default_active_status();
      taken.push_back(e);
    }
    // The maker needs no null test here, since an entity can only be in the list if the maker
    // supplied it.
    for (entity* e : taken)
      g_entity_maker->release_entity(e);
    return true;
  }

private:
  bool live;
};

// The only entity of its pool leaves the world's processing; a copy goes back to its pool.
class slf_create_preloaded_static_entity_t : public object_function
{
public:
  slf_create_preloaded_static_entity_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* kind = pop_str(stack);
    entity* e = kind ? take_entity(stack, *kind, 0) : nullptr;
    // The branch depends on the pool's size after the take: more than one entity sends this one
    // back, while a pool of one, or no pool at all, leads to removal from world processing.
    if (e && e->get_owning_pool() && e->get_owning_pool()->get_entities().size() > 1)
      g_entity_maker->release_entity(e);
    else if (e && g_world_ptr)
      g_world_ptr->remove_entity_from_world_processing(e);
    stack.push_handle(script_handles::of(e));
    return true;
  }
};

// A pooled entity goes back to its pool (once); any other is destroyed. The heroes and the
// members of conglomerates, which others hold on to, are refused.
class slf_destroy_entity_t : public object_function
{
public:
  slf_destroy_entity_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity(stack);
    if (!e || !g_entity_maker)
      return true;
    // This test has to come first, so that neither destroying nor releasing can reach a hero or a
    // conglomerate member. The script gets a report naming the entity.
    if (e->is_hero() || e->get_ext_flag(EXFLAG_CONGLOM_MEMBER))
      report(stack, script_name_of(*e) + " is a hero or a member and is not destroyed");
    else if (!e->get_owning_pool())
      g_entity_maker->destroy_entity(e);
    else if (!e->get_ext_flag(EXFLAG_POOL_FREE))
      g_entity_maker->release_entity(e);
    return true;
  }
};

// The argument is the item and the object is the one that receives it. Heroes are turned away with
// a warning before the item is even looked at, and an entity that is not an item is reported.
class slf_entity_add_item_t : public object_function
{
public:
  slf_entity_add_item_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* it = pop_entity(stack);
    entity* e = pop_entity_value(stack);
    if (!e || !it)
      return true;
    if (e->is_hero())
      warning("This doesn't actually give the item to the hero.  Talk to a coder to find out the new way to do this");
    else if (!it->is_an_item())
      complain(stack, *e, script_name_of(*it) + " is not an item");
    else
      e->add_item_entity(it);
    return true;
  }
};

class slf_entity_get_num_items_t : public object_function
{
public:
  slf_entity_get_num_items_t(script_library_class* type, const char* signature) : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const entity* e = pop_entity_value(stack);
    stack.push_num(e ? static_cast<float>(e->get_num_items()) : 0.0f);
    return true;
  }
};

// The carried item at an index: "get_item(num)" the item while its count is not 0,
// "get_item_quantity(num)" its count.
class slf_entity_get_item_t : public object_function
{
public:
  slf_entity_get_item_t(script_library_class* type, const char* signature, bool quantity_in)
    : object_function(type, signature), quantity(quantity_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int i = slf::to_int(stack.pop_num());
    const entity* e = pop_entity_value(stack);
    // With two items carried, indexes 0 and 1 are valid; -1 and 2 give a quantity of 0 and a null
    // item.
    const bool named = e && i >= 0 && i < e->get_num_items();
    const int count = named ? e->get_item_count(static_cast<unsigned int>(i)) : 0;
    // A count other than 0 implies that named was true, so e is not null where the item is
    // fetched.
    if (quantity)
      stack.push_num(static_cast<float>(count));
    else
      stack.push_handle(count != 0 ? script_handles::of(e->get_item_entity(static_cast<unsigned int>(i))) : 0);
    return true;
  }

private:
  bool quantity;
};

class slf_entity_get_item_by_name_t : public object_function
{
public:
  slf_entity_get_item_by_name_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_str(stack);
    const entity* e = pop_entity_value(stack);
    entity* found = nullptr;
    if (e && name)
    {
      // The search is made in upper case, so med and MED find the same item. The copy is needed
      // because the script's own string must not change.
      stringx upper = *name;
      upper.to_upper();
      found = e->find_item_entity_by_name(upper);
    }
    stack.push_handle(script_handles::of(found));
    return true;
  }
};

class slf_entity_disgorge_items_t : public object_function
{
public:
  slf_entity_disgorge_items_t(script_library_class* type, const char* signature) : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    if (entity* e = pop_entity_value(stack))
      e->disgorge_items(nullptr);
    return true;
  }
};

// Entries under _global_slc are called without an object, so their handlers pop arguments only;
// those under entity also pop the entity, last. The template argument chooses the variant and must
// fit the signature, because it decides what is popped and pushed.
const library_entry creation_entries[] = {
  {"_global_slc", "create_entity(str)", "entity", make_set_function<slf_create_entity_t, creation::live>},
  {"_global_slc", "precache_entity(str,num)", "", make_set_function<slf_cache_entity_t, true>},
  {"_global_slc", "create_entity_in_hero_region(str)", "entity",
   make_set_function<slf_create_entity_t, creation::in_hero_region>},
  {"_global_slc", "create_preloaded_static_entity(str)", "entity",
   make_library_function<slf_create_preloaded_static_entity_t>},
  {"_global_slc", "cache_entity(str,num)", "", make_set_function<slf_cache_entity_t, false>},
  {"_global_slc", "destroy_entity(entity)", "", make_library_function<slf_destroy_entity_t>},
  {"_global_slc", "create_time_limited_entity(str,num)", "entity",
   make_set_function<slf_create_entity_t, creation::time_limited>},
  {"entity", "add_item(entity)", "", make_library_function<slf_entity_add_item_t>},
  {"entity", "get_num_items()", "num", make_library_function<slf_entity_get_num_items_t>},
  {"entity", "get_item(num)", "entity", make_set_function<slf_entity_get_item_t, false>},
  {"entity", "get_item_by_name(str)", "entity", make_library_function<slf_entity_get_item_by_name_t>},
  {"entity", "get_item_quantity(num)", "num", make_set_function<slf_entity_get_item_t, true>},
  {"entity", "disgorge_items()", "", make_library_function<slf_entity_disgorge_items_t>},
};
} // namespace

std::span<const library_entry> entity_creation_entries() { return creation_entries; }
