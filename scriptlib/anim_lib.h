#pragma once

#include "script/global_library.h"
#include "script/script_library_class.h"

#include <span>

// "anim": a playing animation tree, held by handle; a tree that is gone reads as null.
class slc_anim_t : public script_library_class
{
public:
  using script_library_class::script_library_class;
};

void register_anim_lib();
// The functions it registers, in order.
std::span<const library_entry> anim_library_entries();
