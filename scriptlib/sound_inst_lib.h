#pragma once

#include "script/global_library.h"
#include "script/script_library_class.h"

#include <span>

// "sound_instance": one prepared sound, held as the sound library's own handle (0 the null
// sound); a sound the library has released reads as invalid. It cannot be named in data.
class slc_sound_instance_t : public script_library_class
{
public:
  using script_library_class::script_library_class;
};

// The type with all 58 functions of the sound library: on a sound instance, and the global
// sound, music and volume functions.
void register_sound_inst_lib();
// The functions it registers, in order.
std::span<const library_entry> sound_instance_library_entries();
