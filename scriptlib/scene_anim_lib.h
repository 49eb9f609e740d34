#pragma once

#include "script/global_library.h"
#include "script/script_library_class.h"

#include <cstdint>
#include <span>

// "scene_anim": one play of a scene animation, held by its play id.
class slc_scene_anim_t : public script_library_class
{
public:
  using script_library_class::script_library_class;
  // The null scene animation.
  static constexpr std::uint32_t null_id = 0xFFFFFFFFu;
};

// The type, its kill and time-scale functions, and the global load, play and query functions.
void register_scene_anim_lib();

std::span<const library_entry> scene_anim_library_entries();
