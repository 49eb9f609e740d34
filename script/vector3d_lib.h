#pragma once

#include "script/global_library.h"
#include "script/script_library_class.h"

#include <span>

// "vector3d": three numbers held on the stack, x lowest, so a value is its three slots.
class slc_vector3d_t : public script_library_class
{
public:
  slc_vector3d_t();
  // Reads x, y and z, in that order.
  void read_value(chunk_file& file, char* dst) override;
};

// The type, its fourteen member functions and the five global functions on vectors.
void register_vector3d_lib();
// Those functions in registration order.
std::span<const library_entry> vector3d_library_entries();
