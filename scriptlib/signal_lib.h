#pragma once

#include "script/global_library.h"
#include "script/script_library_class.h"

#include <span>

// "signaller": the script type of anything with signals, the parent of "entity" and "trigger".
class slc_signaller_t : public script_library_class
{
public:
  using script_library_class::script_library_class;
};

void register_signal_lib();
// The functions it registers, in order.
std::span<const library_entry> signal_library_entries();
