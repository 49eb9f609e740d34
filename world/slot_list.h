#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

// A list with holes, as the world keeps its entities: `put` fills the first empty slot,
// a removal empties the slots that held the entry and leaves them as holes. A flat index
// of entries and a two-level bitmap of holes spare the scans, so that building and tearing
// down many entries costs the same per entry however many there are.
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
    const std::size_t i = holes.take_first();
    slots[i] = p;
    where.insert(p, i);
  }

  void append(T* p)
  {
    slots.push_back(p);
    holes.grow_to(slots.size());
    if (p)
      where.insert(p, slots.size() - 1);
    else
      holes.add(slots.size() - 1);
  }

  // Empties every slot that holds the entry; whether there was one.
  bool remove(const T* p)
  {
    if (!p)
      return false;
    bool found = false;
    for (std::size_t i = 0; where.take(p, i);)
    {
      slots[i] = nullptr;
      holes.add(i);
      found = true;
    }
    return found;
  }

  // Empties slot `i` alone.
  void clear_slot(std::size_t i)
  {
    T* p = i < slots.size() ? slots[i] : nullptr;
    if (!p)
      return;
    where.erase(p, i);
    slots[i] = nullptr;
    holes.add(i);
  }

  bool contains(const T* p) const { return where.contains(p); }

  void clear()
  {
    slots.clear();
    where = {};
    holes = {};
  }

private:
  // The slots of the entries: open addressing over a power-of-two table at most half
  // full, linear probing, removal by moving later entries back so that no tombstone stays.
  // An entry listed in several slots has a cell for each.
  class index
  {
  public:
    void insert(const T* p, std::size_t slot)
    {
      if ((used + 1) * 2 > cells.size())
        rehash(cells.empty() ? 64 : cells.size() * 2);
      std::size_t at = home(p);
      while (cells[at].key)
        at = next(at);
      cells[at] = {p, slot};
      ++used;
    }

    // Removes one cell of `p`, giving its slot; false when `p` has none.
    bool take(const T* p, std::size_t& slot)
    {
      const std::size_t at = find(p, [](std::size_t) { return true; });
      if (at == none)
        return false;
      slot = cells[at].slot;
      vacate(at);
      return true;
    }

    void erase(const T* p, std::size_t slot)
    {
      const std::size_t at = find(p, [&](std::size_t s) { return s == slot; });
      if (at != none)
        vacate(at);
    }

    bool contains(const T* p) const
    {
      return find(p, [](std::size_t) { return true; }) != none;
    }

  private:
    struct cell
    {
      const T* key = nullptr;
      std::size_t slot = 0;
    };
    static constexpr std::size_t none = ~std::size_t{0};

    std::size_t home(const T* p) const
    {
      const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
      return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift);
    }
    std::size_t next(std::size_t at) const { return (at + 1) & (cells.size() - 1); }

    template <class Which>
    std::size_t find(const T* p, const Which& which) const
    {
      if (cells.empty())
        return none;
      for (std::size_t at = home(p); cells[at].key; at = next(at))
        if (cells[at].key == p && which(cells[at].slot))
          return at;
      return none;
    }

    void vacate(std::size_t at)
    {
      // Later cells of the run move back over the hole unless that would pass their home.
      const std::size_t mask = cells.size() - 1;
      for (std::size_t n = next(at); cells[n].key; n = next(n))
        if (((n - home(cells[n].key)) & mask) >= ((n - at) & mask))
        {
          cells[at] = cells[n];
          at = n;
        }
      cells[at] = cell{};
      --used;
    }

    void rehash(std::size_t count)
    {
      std::vector<cell> old(count);
      old.swap(cells);
      shift = 64 - static_cast<unsigned>(std::countr_zero(count));
      used = 0;
      for (const cell& c : old)
        if (c.key)
          insert(c.key, c.slot);
    }

    std::vector<cell> cells;
    std::size_t used = 0;
    unsigned shift = 64;
  };

  // The holes as bits, with a bit per word of them that has any, so that the first hole
  // is found in a few words.
  class hole_set
  {
  public:
    bool empty() const { return count == 0; }

    void grow_to(std::size_t slots)
    {
      const std::size_t words = (slots + 63) / 64;
      if (words > bits.size())
      {
        bits.resize(words, 0);
        summary.resize((words + 63) / 64, 0);
      }
    }

    void add(std::size_t i)
    {
      std::uint64_t& w = bits[i / 64];
      const std::uint64_t bit = std::uint64_t{1} << (i % 64);
      if (w & bit)
        return;
      w |= bit;
      summary[i / 4096] |= std::uint64_t{1} << (i / 64 % 64);
      ++count;
    }

    // Removes and gives the lowest hole; there must be one.
    std::size_t take_first()
    {
      std::size_t s = 0;
      while (!summary[s])
        ++s;
      const std::size_t word = s * 64 + static_cast<std::size_t>(std::countr_zero(summary[s]));
      std::uint64_t& w = bits[word];
      const std::size_t i = word * 64 + static_cast<std::size_t>(std::countr_zero(w));
      w &= w - 1;
      if (!w)
        summary[s] &= summary[s] - 1;
      --count;
      return i;
    }

  private:
    std::vector<std::uint64_t> bits;
    std::vector<std::uint64_t> summary;
    std::size_t count = 0;
  };

  std::vector<T*> slots;
  index where;
  hole_set holes;
};
