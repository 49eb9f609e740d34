// The entity's 15 animation slots: playing, restarting, stopping and clearing trees,
// with stopped trees kept for reuse.
#include "entity/entity.h"

#include "core/error.h"
#include "entity/anim/anim_maker.h"
#include "entity/anim/entity_anim.h"
#include "entity/anim/ett_manager.h"
#include "entity/running_world.h"

#include <algorithm>

// Plays animation trees in the entity's numbered slots and recycles the tree objects between
// plays. The play calls end in play_in_slot, which restarts a slot's tree if the same track trees
// are still running in it, and otherwise builds into a spare tree or has a new one made. Calls
// that take names pass through play_by_names first, which draws the track trees from the cache.
// Stopping runs the other way: stop_anim_tree tells the owner or the world, and clear_anim moves
// the tree from its slot to the released list.
const char* const entity::anim_slot_names[num_anim_slots] = {
    "ANIM_PRIMARY_A",   "ANIM_PRIMARY_B",   "ANIM_PRIMARY_C",   "ANIM_PRIMARY_D",   "ANIM_SECONDARY_A",
    "ANIM_SECONDARY_B", "ANIM_SECONDARY_C", "ANIM_SECONDARY_D", "ANIM_SECONDARY_E", "ANIM_TERTIARY_A",
    "ANIM_TERTIARY_B",  "ANIM_TERTIARY_C",  "ANIM_TERTIARY_D",  "ANIM_SCENE",       "ANIM_LIPSYNC_A",
};

namespace
{
constexpr float loop_anim_start = -0.25f;

bool attached(const entity_anim_tree* t) { return t && t->has(ANIM_ATTACHED); }

// Takes the oldest entry that is not null and removes it from the list. The caller then holds the
// only record of the tree and must put it in a slot, or the destructor will not find it.
entity_anim_tree* take_first_released(std::vector<entity_anim_tree*>& released)
{
  for (auto it = released.begin(); it != released.end(); ++it)
    if (*it)
    {
      entity_anim_tree* t = *it;
      released.erase(it);
      return t;
    }
  return nullptr;
}

// The tree turns round where it stands when only the direction changed; otherwise it
// starts again, counted from the end when it plays backwards.
void restart_in_place(entity_anim_tree& t, unsigned int flags, float start)
{
  t.set_flag(ANIM_LOOPING, (flags & ANIM_LOOPING) != 0);
  t.set_flag(ANIM_AUTOKILL, (flags & ANIM_AUTOKILL) != 0);
  const bool reverse = (flags & ANIM_REVERSE) != 0;
  // On a change of direction start is ignored: a tree at time 0.5 carries on from 0.5 the other
  // way.
  if (reverse != t.get_control_a().has(ANIM_REVERSE))
  {
    t.set_flag(ANIM_REVERSE, reverse);
    t.set_time(t.get_control_a().time);
    t.reset_root_position();
    return;
  }
  // Played backwards, a tree lasting 2.0 with start 0.25 is set to 1.75, and with start -0.25 to
  // 2.25. Without a first track tree there is no duration to count from, so start is used as it
  // is.
  t.set_time(reverse && t.get_tree_a() ? t.get_tree_a()->get_duration() - start : start);
}
} // namespace

entity::anim_slot_record::anim_slot_record() { released.reserve(num_anim_slots); }

// The record owns the trees in both lists. A tree must never be in both, or twice in one, since it
// would be deleted twice.
entity::anim_slot_record::~anim_slot_record()
{
  for (entity_anim_tree* t : slots)
    delete t;
  for (entity_anim_tree* t : released)
    delete t;
}

// Creates the record on first use. play_in_slot checks the slot number before coming here, so a
// refused play creates nothing.
entity::anim_slot_record& entity::anim_slots_record()
{
  auto& adv = advanced_ptrs();
  if (!adv.anim_slots)
    adv.anim_slots = std::make_unique<anim_slot_record>();
  return *adv.anim_slots;
}

bool entity::valid_anim_slot(int slot, const char* what) const
{
  if (slot >= 0 && slot < num_anim_slots)
    return true;
  // The 14 is written out in the message and has to change together with num_anim_slots.
  error("%s: %s: animation slot %d is not one of 0 to 14", get_name().c_str(), what, slot);
  return false;
}

void entity::load_anim(const stringx& name) const
{
  if (!ett_manager::instance)
  {
    error("%s: load_anim('%s'): no animation cache", get_name().c_str(), name.c_str());
    return;
  }
  // The directory name is joined straight to the animation name, with no separator added here.
  ett_manager::instance->load(has_dirname() ? get_dirname() + name : name);
}

entity_anim_tree* entity::play_anim(int slot, const stringx& name, float start, unsigned int flags, short loops)
{
  return play_by_names(slot, name, nullptr, 1.0f, 0.0f, start, flags, loops);
}

entity_anim_tree* entity::play_anim(const stringx& name, float start, unsigned int flags, short loops)
{
  return play_anim(ANIM_PRIMARY_A, name, start, flags, loops);
}

entity_anim_tree* entity::play_loop_anim(const stringx& name, unsigned int flags, short loops)
{
  return play_anim(ANIM_PRIMARY_A, name, loop_anim_start, flags, loops);
}

entity_anim_tree* entity::play_anim(int slot, const stringx& name_a, const stringx& name_b, float weight_a,
                                    float weight_b, float start, unsigned int flags, short loops)
{
  return play_by_names(slot, name_a, &name_b, weight_a, weight_b, start, flags, loops);
}

entity_anim_tree* entity::play_anim(int slot, const stringx& name, const entity_track_tree& tree, float start,
                                    unsigned int flags, short loops)
{
  return play_in_slot(slot, name, tree, nullptr, 1.0f, 0.0f, start, flags, loops, nullptr);
}

entity_anim_tree* entity::play_anim(int slot, const stringx& name, const entity_track_tree& a,
                                    const entity_track_tree& b, float weight_a, float weight_b, float start,
                                    unsigned int flags, short loops)
{
  return play_in_slot(slot, name, a, &b, weight_a, weight_b, start, flags, loops, nullptr);
}

// The cache counts a use for every track tree handed out: one a play does not keep goes
// back, so that replays do not pin an archive animation in memory.
entity_anim_tree* entity::play_by_names(int slot, const stringx& name_a, const stringx* name_b, float weight_a,
                                        float weight_b, float start, unsigned int flags, short loops)
{
  // Checked before the cache is asked, so that a bad slot number leaves no use counted.
  if (!valid_anim_slot(slot, "play_anim"))
    return nullptr;
  ett_manager* cache = ett_manager::instance;
  // Without a cache both pointers stay null, and the play is reported below as an animation that
  // was not loaded.
  const entity_track_tree* a = cache ? cache->acquire(name_a) : nullptr;
  const entity_track_tree* b = cache && name_b ? cache->acquire(*name_b) : nullptr;
  const bool missing_a = !a;
  const bool missing_b = name_b && !b;
  if (missing_a || missing_b)
  {
    for (const stringx* missing : {missing_a ? &name_a : nullptr, missing_b ? name_b : nullptr})
      if (missing)
        error("%s: play_anim('%s'): must load anim before playing", get_name().c_str(), missing->c_str());
    if (cache)
    {
      // When only one of two names is missing, the other has already been counted and must be
      // given back.
      cache->release_tree(a);
      cache->release_tree(b);
    }
    return nullptr;
  }
  // Two names such as "walk" and "run" give the tree name "(walk+run)".
  const stringx tree_name = name_b ? stringx("(") + name_a + "+" + *name_b + ")" : name_a;
  bool restarted = false;
  entity_anim_tree* t = play_in_slot(slot, tree_name, *a, b, weight_a, weight_b, start, flags, loops, &restarted);
  // A restarted tree still has the uses counted when it was first played, so the ones just
  // acquired are surplus.
  if (restarted)
  {
    cache->release_tree(a);
    cache->release_tree(b);
  }
  return t;
}

entity_anim_tree* entity::play_in_slot(int slot, const stringx& name, const entity_track_tree& a,
                                       const entity_track_tree* b, float weight_a, float weight_b, float start,
                                       unsigned int flags, short loops, bool* restarted)
{
  if (!valid_anim_slot(slot, "play_anim"))
    return nullptr;
  anim_slot_record& record = anim_slots_record();
  // A reference to the slot itself: assigning t below fills the slot, and clear_anim emptying the
  // slot also makes t null.
  entity_anim_tree*& t = record.slots[slot];
  if (!t)
    t = take_first_released(record.released);
  if (t)
  {
    // The track trees are compared by address, not by name. A restart takes over only the flags
    // and start; the weights and loops passed in are not applied.
    if (attached(t) && t->get_tree_a() == &a && t->get_tree_b() == b && !t->is_finished())
    {
      restart_in_place(*t, flags, start);
      if (restarted)
        *restarted = true;
      return t;
    }
    if (attached(t))
    {
      // Stopping empties the slot and puts its tree at the back of the released list, so the tree
      // taken next may be a different one that was released earlier.
      stop_anim_tree(t);
      t = take_first_released(record.released);
    }
    // The slot already holds t, so these calls build into it and the result needs no storing.
    if (b)
      return g_anim_maker->create_anim(t, name, a, *b, weight_a, weight_b, flags, start, slot, loops, anim_owner);
    return g_anim_maker->create_anim(t, name, a, flags, start, slot, loops, anim_owner);
  }
  t = b ? g_anim_maker->create_anim(name, a, *b, weight_a, weight_b, this, flags, start, slot, loops, anim_owner)
        : g_anim_maker->create_anim(name, a, this, flags, start, slot, loops, anim_owner);
  return t;
}

// Returns null for a bad slot number without reporting it, and also for a tree that is in the slot
// but not attached.
entity_anim_tree* entity::get_anim_tree(int slot) const
{
  const anim_slot_record* record = get_anim_slots();
  if (!record || slot < 0 || slot >= num_anim_slots)
    return nullptr;
  entity_anim_tree* t = record->slots[slot];
  return attached(t) ? t : nullptr;
}

// The tree's owner, or the world (or, without one, the entity itself) clears the tree into
// the released list.
void entity::stop_anim_tree(entity_anim_tree* tree)
{
  if (anim_owner)
    anim_owner->kill_anim(tree);
  else
    running_world::kill_anim(tree);
  // If the owner or world has already cleared the tree, no slot holds it any more and this call
  // does nothing.
  clear_anim(tree);
}

void entity::kill_anim(int slot)
{
  if (!valid_anim_slot(slot, "kill_anim"))
    return;
  if (entity_anim_tree* t = get_anim_tree(slot))
    stop_anim_tree(t);
}

void entity::kill_anim_slots()
{
  if (!get_anim_slots())
    return;
  for (int slot = 0; slot < num_anim_slots; ++slot)
    if (entity_anim_tree* t = get_anim_tree(slot))
      stop_anim_tree(t);
  // Trees left unattached in a slot, or cleared without the world, may still be on its list.
  if (!running_world::exists() || anim_owner)
    return;
  for (entity_anim_tree* t : adv_ptrs->anim_slots->slots)
    if (t)
      running_world::kill_anim(t);
  for (entity_anim_tree* t : adv_ptrs->anim_slots->released)
    running_world::kill_anim(t);
}

// An empty slot counts as finished, though anim_fading says false for it.
bool entity::anim_finished(int slot) const
{
  const entity_anim_tree* t = get_anim_tree(slot);
  return !t || t->is_finished();
}

bool entity::anim_fading(int slot) const
{
  const entity_anim_tree* t = get_anim_tree(slot);
  if (!t)
    return false;
  const anim_control_t& c = t->get_control_a();
  // With end 2.0 and fade_time 0.5, this is true from time 1.5 onwards.
  return c.end - c.time <= c.fade_time;
}

void entity::clear_anim(entity_anim_tree* tree)
{
  anim_slot_record* record = adv_ptrs ? adv_ptrs->anim_slots.get() : nullptr;
  if (!record || !tree)
    return;
  for (int slot = 0; slot < num_anim_slots; ++slot)
  {
    // Only an attached tree found in a slot is cleared, which makes a second call for the same
    // tree harmless.
    if (record->slots[slot] != tree || !attached(tree))
      continue;
    tree->deconstruct();
    tree->detach();
    // A duplicate entry would let two slots take the same tree.
    if (std::find(record->released.begin(), record->released.end(), tree) == record->released.end())
      record->released.push_back(tree);
    record->slots[slot] = nullptr;
    // Active trees in the slots below are attached again once this one is gone: clearing slot 4
    // goes through slots 0 to 3, in rising order. Higher slots are left alone.
    for (int lower = 0; lower < slot; ++lower)
      if (entity_anim_tree* t = record->slots[lower]; attached(t) && t->has(ANIM_ACTIVE))
        t->attach();
    return;
  }
}
