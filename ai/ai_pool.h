#pragma once

#include <cstddef>
#include <list>

// The class-wide pools of the AI's pooled kinds (actions, locomotion commands): each class
// keeps a free and a used list of objects of its kind, and every pair that is set up is
// registered, so that the level's last brain can delete them all.

// One pool list; the objects it still holds when the program ends go with it.
template <class Base>
struct ai_pool_list : std::list<Base*>
{
  ai_pool_list() = default;
  ai_pool_list(const ai_pool_list&) = delete;
  ai_pool_list& operator=(const ai_pool_list&) = delete;
  ~ai_pool_list()
  {
    for (Base* b : *this)
      delete b;
  }
};

// The registered lists, each pool's used list just ahead of its free list.
template <class Base>
using ai_pool_registry = std::list<ai_pool_list<Base>*>;

namespace ai_pool
{
// The reports the pools give; both print and return.
void report_unused_release();
// True, with a report, while a brain exists.
bool refuse_release_while_brains_exist();

template <class Base>
void set_up(ai_pool_registry<Base>& registry, ai_pool_list<Base>& free, ai_pool_list<Base>& used)
{
  registry.push_front(&free);
  registry.push_front(&used);
}

// The most recently released object, else (setting the pool up when both lists are empty) a
// new one; bound to the owner and put at the front of the used list.
template <class T, class Base, class Owner>
T* acquire(ai_pool_registry<Base>& registry, ai_pool_list<Base>& free, ai_pool_list<Base>& used, Owner* owner)
{
  T* made = nullptr;
  if (!free.empty())
  {
    made = static_cast<T*>(free.front());
    free.pop_front();
  }
  else
  {
    if (used.empty())
      set_up(registry, free, used);
    made = new T(owner);
  }
  made->set_owner(owner);
  used.push_front(made);
  return made;
}

// Into the front of the free list; one not in the used list is reported and kept where it is.
template <class Base>
void release(Base* b, ai_pool_list<Base>& free, ai_pool_list<Base>& used)
{
  for (auto it = used.begin(); it != used.end(); ++it)
    if (*it == b)
    {
      used.erase(it);
      free.push_front(b);
      return;
    }
  report_unused_release();
}

// Builds objects without an owner into the free list until the pool holds `count`.
template <class T, class Base>
void top_up(ai_pool_registry<Base>& registry, ai_pool_list<Base>& free, ai_pool_list<Base>& used, std::size_t count)
{
  if (free.empty() && used.empty() && count > 0)
    set_up(registry, free, used);
  for (std::size_t n = free.size() + used.size(); n < count; ++n)
    free.push_front(new T(nullptr));
}

// Deletes every object of every registered list, used ones too, and forgets the pools;
// refused while any brain exists.
template <class Base>
void release_all(ai_pool_registry<Base>& registry)
{
  if (refuse_release_while_brains_exist())
    return;
  for (ai_pool_list<Base>* list : registry)
  {
    for (Base* b : *list)
      delete b;
    list->clear();
  }
  registry.clear();
}

// The objects of the used lists.
template <class Base>
std::size_t used_count(const ai_pool_registry<Base>& registry)
{
  std::size_t n = 0;
  bool used = true;
  for (const ai_pool_list<Base>* list : registry)
  {
    if (used)
      n += list->size();
    used = !used;
  }
  return n;
}
} // namespace ai_pool
