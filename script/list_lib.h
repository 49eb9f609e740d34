#pragma once

#include "core/script_handle.h"
#include "core/vector.h"
#include "script/global_library.h"
#include "script/script_library_class.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The elements of entity and widget lists: the handle of what was added, so that one that
// has been destroyed since reads as null.
struct entity_element
{
  std::uint32_t handle = 0;
};
struct widget_element
{
  std::uint32_t handle = 0;
};

template <class E>
class script_list;

// The bytes that the scripts' lists hold in all, counted by the lists, their elements (a
// string element by its text too) and their iterators. A script that would take them past
// the limit has its thread ended with a report, so that a thread building lists without
// waiting cannot exhaust the heap before its instruction budget ends it.
constexpr std::size_t script_list_bytes_limit = std::size_t{1} << 20;
std::size_t script_list_bytes();
// Whether `more` bytes still fit within the limit.
bool script_lists_fit(std::size_t more);
// Moves the count of all lists by `bytes` (negative: released).
void count_script_list_bytes(std::ptrdiff_t bytes);

template <class E>
std::size_t element_bytes(const E&)
{
  return sizeof(E);
}
inline std::size_t element_bytes(const std::unique_ptr<script_string>& e)
{
  return sizeof(e) + sizeof(script_string) + (e ? static_cast<std::size_t>(e->text.length()) : 0);
}

// A position in one list, from -1 (one before the first element) to the size (one past the
// last). It names the list and the position, never an element's storage.
template <class E>
class script_list_iterator : public script_referent
{
public:
  script_list_iterator(script_list<E>& list_in, int position_in) : list(list_in), position(position_in) {}

  script_list<E>& list;
  const int position;
};

// A script list of one element type: "num_list" (float), "vector3d_list", "entity_list",
// "str_list" (each element a string of its own) and "widget_list". Its iterators are made
// once per position and end with it, so an iterator of a destroyed list reads as null.
// Changes to `elements` are followed by `recount` (or `count_added`), so that the lists'
// byte count stays true.
template <class E>
class script_list : public script_referent
{
public:
  script_list() { count_script_list_bytes(static_cast<std::ptrdiff_t>(counted)); }
  ~script_list() override { count_script_list_bytes(-static_cast<std::ptrdiff_t>(counted)); }
  script_list(const script_list&) = delete;
  script_list& operator=(const script_list&) = delete;

  int size() const { return static_cast<int>(elements.size()); }
  // The iterator at the position, brought within -1 and the size (or the furthest position
  // an iterator was made for, after the list has shrunk).
  script_list_iterator<E>& iterator_at(int position)
  {
    const int furthest = std::max(size(), static_cast<int>(iterators.size()) - 2);
    position = std::clamp(position, -1, furthest);
    const auto index = static_cast<std::size_t>(position + 1);
    if (index >= iterators.size())
      iterators.resize(index + 1);
    if (!iterators[index]) {
      iterators[index] = std::make_unique<script_list_iterator<E>>(*this, position);
      ++iterators_made;
      recount();
    }
    return *iterators[index];
  }
  // After an element was appended.
  void count_added() { move_count(counted + element_bytes(elements.back())); }
  // After elements were removed, replaced or cleared.
  void recount()
  {
    std::size_t bytes = sizeof(*this) + iterators_made * (sizeof(script_list_iterator<E>) + sizeof(void*));
    for (const E& e : elements)
      bytes += element_bytes(e);
    move_count(bytes);
  }

  std::vector<E> elements;

private:
  void move_count(std::size_t bytes)
  {
    count_script_list_bytes(static_cast<std::ptrdiff_t>(bytes) - static_cast<std::ptrdiff_t>(counted));
    counted = bytes;
  }

  std::vector<std::unique_ptr<script_list_iterator<E>>> iterators;
  std::size_t iterators_made = 0;
  std::size_t counted = sizeof(*this);
};

using num_list = script_list<float>;
using vector3d_list = script_list<vector3d>;
using entity_list = script_list<entity_element>;
using str_list = script_list<std::unique_ptr<script_string>>;
using widget_list = script_list<widget_element>;

// The live lists of one type, in the order they were made.
template <class E>
std::vector<std::unique_ptr<script_list<E>>>& script_lists();

// Frees every list the scripts made; the world's end calls it.
void destroy_script_lists();

// What the entity and widget lists take: whether a script object is an entity or a widget.
// Both stand above the interpreter, so the program that registers the library says; a
// test left unset takes nothing.
struct list_element_kinds
{
  bool (*is_entity)(script_referent* object) = nullptr;
  bool (*is_widget)(script_referent* object) = nullptr;
};

// The ten list and iterator types with their functions.
void register_list_lib(const list_element_kinds& kinds);
// Those functions in registration order.
std::span<const library_entry> list_library_entries();
