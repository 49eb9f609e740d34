#pragma once

#include "ai/ai_pool.h"

#include <cstddef>
#include <cstdint>

class ai_goal;
class ai_interface;
class entity;

// One pooled step of a goal's behaviour (an animation, an attack, a script call). Each class
// keeps its own pool of free and used actions; a goal acquires one, sets it up, puts it in
// service with ai_goal::add_action, runs it every frame until it finishes and releases it
// back. Actions are never deleted while brains exist: one taken again keeps its id and
// whatever its last run left, so setup and going_into_service set everything a run reads.
class ai_action
{
public:
  // Flag bit: between going_into_service and going_out_of_service.
  static constexpr uint32_t in_service_flag = 0x1;
  // Flag bit: the hero's emergency inputs may not cut the action short.
  static constexpr uint32_t uninterruptible_flag = 0x00400000;

  // Takes the next id of the program-wide counter (the first action built is 1).
  explicit ai_action(ai_goal* owner);
  virtual ~ai_action() = default;
  // Pooled: a top-up's actions share one allocation.
  static void* operator new(std::size_t size) { return ai_pool::allocate_one(size); }
  static void operator delete(void* p) { ai_pool::deallocate(p); }
  ai_action(const ai_action&) = delete;
  ai_action& operator=(const ai_action&) = delete;

  // Back to its class's pool; one not in its used list is reported and kept where it is.
  virtual void release() = 0;
  virtual void set_owner(ai_goal* g) { owner = g; }
  // True when the action has finished.
  virtual bool frame_advance(float dt) = 0;
  virtual void going_out_of_service() { flags &= ~in_service_flag; }
  virtual void going_into_service() { flags |= in_service_flag; }

  bool is_in_service() const { return (flags & in_service_flag) != 0; }
  bool is_uninterruptible() const { return (flags & uninterruptible_flag) != 0; }
  void set_uninterruptible(bool on) { flags = on ? flags | uninterruptible_flag : flags & ~uninterruptible_flag; }
  uint32_t get_id() const { return id; }
  ai_goal* get_owner() const { return owner; }
  // The owner goal's brain and entity; null without them.
  ai_interface* get_ai_interface() const;
  entity* get_my_entity() const;

  // Tops the pools of the commonest actions up to their reserved counts.
  static void reserve_ai_caches();
  // Deletes every action of every pool, used ones too, and forgets the pools; refused with
  // a report while any brain exists.
  static void release_ai_caches();
  // How many pool lists are registered (two per class set up).
  static std::size_t registered_lists() { return ai_caches.size(); }
  // Actions acquired and not yet released, of every pool.
  static std::size_t in_use_count();

protected:
  using action_list = ai_pool_list<ai_action>;

private:
  template <class T, class Base>
  friend class pooled_ai_action;

  ai_goal* owner;
  uint32_t flags = 0;
  uint32_t id;

  static inline uint32_t action_id_counter = 0;
  static inline ai_pool_registry<ai_action> ai_caches;
};

// The pool of one action class T, constructible from its goal. A class that builds on
// another pooled action names it as Base and still keeps a pool of its own.
template <class T, class Base = ai_action>
class pooled_ai_action : public Base
{
public:
  using Base::Base;

  static T* acquire(ai_goal* goal) { return ai_pool::acquire<T>(ai_action::ai_caches, free_list, used_list, goal); }
  void release() override { ai_pool::release<ai_action>(this, free_list, used_list); }
  static void reserve(std::size_t count) { ai_pool::top_up<T>(ai_action::ai_caches, free_list, used_list, count); }
  static std::size_t free_count() { return free_list.size(); }
  static std::size_t used_count() { return used_list.size(); }

private:
  static inline ai_action::action_list free_list;
  static inline ai_action::action_list used_list;
};
