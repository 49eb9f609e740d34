#pragma once

#include <cstddef>
#include <iterator>
#include <list>
#include <new>
#include <vector>

// The class-wide pools of the AI's pooled kinds (actions, locomotion commands): each class
// keeps a free and a used list of objects of its kind, and every pair that is set up is
// registered, so that the level's last brain can delete them all.

// One pool list, its most recent object last; the objects it still holds when the program
// ends go with it.
template <class Base>
struct ai_pool_list : std::vector<Base*>
{
  ai_pool_list() = default;
  ai_pool_list(const ai_pool_list&) = delete;
  ai_pool_list& operator=(const ai_pool_list&) = delete;
  ~ai_pool_list()
  {
    for (auto it = this->rbegin(); it != this->rend(); ++it)
      delete *it;
  }
};

// The registered lists, each pool's used list just ahead of its free list.
template <class Base>
using ai_pool_registry = std::list<ai_pool_list<Base>*>;

namespace ai_pool
{
// The storage of pooled objects, for their classes' own new and delete: one made alone has an
// allocation of its own; those a top-up makes at once share one block, which goes with the
// last of them to be deleted.
void* allocate_one(std::size_t size);
void deallocate(void* object);

// Room for `count` objects of `size` bytes in one block, handed out slot by slot.
class block_slots
{
public:
  block_slots(std::size_t size, std::size_t count);
  block_slots(const block_slots&) = delete;
  block_slots& operator=(const block_slots&) = delete;
  // The next slot, for a placement new; `count` of them in all.
  void* next();

private:
  std::byte* first;
  std::size_t stride;
  std::size_t handed = 0;
};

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
    made = static_cast<T*>(free.back());
    free.pop_back();
  }
  else
  {
    if (used.empty())
      set_up(registry, free, used);
    made = new T(owner);
  }
  made->set_owner(owner);
  used.push_back(made);
  return made;
}

// Onto the free list as its most recent; one not in the used list is reported and kept where it is.
template <class Base>
void release(Base* b, ai_pool_list<Base>& free, ai_pool_list<Base>& used)
{
  for (auto it = used.rbegin(); it != used.rend(); ++it)
    if (*it == b)
    {
      used.erase(std::next(it).base());
      free.push_back(b);
      return;
    }
  report_unused_release();
}

// Builds objects without an owner into the free list until the pool holds `count`, the
// last built coming first; the ones built here share one block.
template <class T, class Base>
void top_up(ai_pool_registry<Base>& registry, ai_pool_list<Base>& free, ai_pool_list<Base>& used, std::size_t count)
{
  static_assert(alignof(T) <= alignof(std::max_align_t), "a block slot keeps the usual alignment");
  if (free.empty() && used.empty() && count > 0)
    set_up(registry, free, used);
  const std::size_t held = free.size() + used.size();
  if (held >= count)
    return;
  free.reserve(free.size() + count - held);
  block_slots slots(sizeof(T), count - held);
  for (std::size_t n = held; n < count; ++n)
    free.push_back(::new (slots.next()) T(nullptr));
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
    for (auto it = list->rbegin(); it != list->rend(); ++it)
      delete *it;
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
