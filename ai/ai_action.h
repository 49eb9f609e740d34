#pragma once

#include <cstdint>
#include <list>
#include <vector>

class ai_goal;

// One pooled step of a goal's behaviour (an animation, an attack, a script call). Each class
// keeps its own pool of free and used actions; a goal acquires one, runs it every frame until
// it finishes and releases it back.
class ai_action
{
public:
  explicit ai_action(ai_goal* owner);
  virtual ~ai_action() = default;
  ai_action(const ai_action&) = delete;
  ai_action& operator=(const ai_action&) = delete;

  virtual void set_owner(ai_goal* g) { owner = g; }
  // True when the action has finished.
  virtual bool frame_advance(float dt) = 0;
  virtual void going_into_service() { in_service = true; }
  virtual void going_out_of_service() { in_service = false; }
  // Back to its class's pool.
  virtual void release() = 0;

  bool is_in_service() const { return in_service; }
  uint32_t get_id() const { return id; }
  ai_goal* get_owner() const { return owner; }

  // Every action class's pool registers here on first use.
  struct cache
  {
    virtual ~cache() = default;
    virtual void reserve() = 0;
    // Frees every action of the pool, used ones too.
    virtual void release_all() = 0;
  };
  static void reserve_ai_caches();
  static void release_ai_caches();

protected:
  static void register_cache(cache* c) { ai_caches().push_back(c); }

private:
  static std::vector<cache*>& ai_caches();

  ai_goal* owner = nullptr;
  uint32_t id = 0;
  bool in_service = false;
};

// The pool of one action class T (constructible from its goal): acquire takes the first free
// action, else makes one; reserve tops the free list up to `reserved`. A class that builds on
// another pooled action names it as Base and still keeps a pool of its own.
template <class T, int reserved = 0, class Base = ai_action>
class pooled_ai_action : public Base
{
public:
  using Base::Base;

  static T* acquire(ai_goal* owner)
  {
    pool& p = get_pool();
    T* a = nullptr;
    if (p.free.empty())
      a = new T(owner);
    else
    {
      a = p.free.front();
      p.free.pop_front();
    }
    a->set_owner(owner);
    p.used.push_front(a);
    return a;
  }
  void release() override
  {
    pool& p = get_pool();
    p.used.remove(static_cast<T*>(this));
    p.free.push_back(static_cast<T*>(this));
  }
  static std::size_t free_count() { return get_pool().free.size(); }
  static std::size_t used_count() { return get_pool().used.size(); }

private:
  struct pool : ai_action::cache
  {
    std::list<T*> free;
    std::list<T*> used;
    void reserve() override
    {
      while (free.size() + used.size() < static_cast<std::size_t>(reserved))
        free.push_back(new T(nullptr));
    }
    void release_all() override
    {
      for (T* a : free)
        delete a;
      for (T* a : used)
        delete a;
      free.clear();
      used.clear();
    }
  };
  static pool& get_pool()
  {
    static pool* p = [] {
      auto* made = new pool;
      ai_action::register_cache(made);
      return made;
    }();
    return *p;
  }
};
