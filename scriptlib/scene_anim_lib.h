#pragma once

#include "script/script_library_class.h"

#include <cstdint>

// "scene_anim": one play of a scene animation, held by its play id.
class slc_scene_anim_t : public script_library_class
{
public:
  using script_library_class::script_library_class;
  // The null scene animation.
  static constexpr std::uint32_t null_id = 0xFFFFFFFFu;
};

void register_scene_anim_lib();
