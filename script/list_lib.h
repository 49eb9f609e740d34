#pragma once

#include "core/script_handle.h"
#include "core/vector.h"
#include "script/global_library.h"
#include "script/script_library_class.h"

#include <algorithm>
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
template <class E>
class script_list : public script_referent
{
public:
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
    if (!iterators[index])
      iterators[index] = std::make_unique<script_list_iterator<E>>(*this, position);
    return *iterators[index];
  }

  std::vector<E> elements;

private:
  std::vector<std::unique_ptr<script_list_iterator<E>>> iterators;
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

// The ten list and iterator types with their functions.
void register_list_lib();
// Those functions in registration order.
std::span<const library_entry> list_library_entries();
