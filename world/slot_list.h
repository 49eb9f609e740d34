#pragma once

#include <cstddef>
#include <functional>
#include <queue>
#include <unordered_map>
#include <vector>

// A list with holes, as the world keeps its entities: `put` fills the first empty slot,
// a removal empties the slots that held the entry and leaves them as holes. An index of
// entries and holes spares the scans, so building and tearing down many entries costs
// in proportion to their number.
template <class T>
class slot_list
{
public:
  const std::vector<T*>& items() const { return slots; }
  std::size_t size() const { return slots.size(); }
  T* at(std::size_t i) const { return slots[i]; }

  // Fills the first empty slot, else appends. A null entry is a hole.
  void put(T* p)
  {
    if (holes.empty())
      return append(p);
    if (!p)
      return;
    const std::size_t i = holes.top();
    holes.pop();
    slots[i] = p;
    where.emplace(p, i);
  }

  void append(T* p)
  {
    slots.push_back(p);
    if (p)
      where.emplace(p, slots.size() - 1);
    else
      holes.push(slots.size() - 1);
  }

  // Empties every slot that holds the entry; whether there was one.
  bool remove(const T* p)
  {
    if (!p)
      return false;
    auto [first, last] = where.equal_range(p);
    if (first == last)
      return false;
    for (auto it = first; it != last; ++it)
    {
      slots[it->second] = nullptr;
      holes.push(it->second);
    }
    where.erase(first, last);
    return true;
  }

  // Empties slot `i` alone.
  void clear_slot(std::size_t i)
  {
    T* p = i < slots.size() ? slots[i] : nullptr;
    if (!p)
      return;
    auto [first, last] = where.equal_range(p);
    for (auto it = first; it != last; ++it)
      if (it->second == i)
      {
        where.erase(it);
        break;
      }
    slots[i] = nullptr;
    holes.push(i);
  }

  bool contains(const T* p) const { return where.count(p) != 0; }

  void clear()
  {
    slots.clear();
    where.clear();
    holes = {};
  }

private:
  std::vector<T*> slots;
  std::unordered_multimap<const T*, std::size_t> where;
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> holes;
};
