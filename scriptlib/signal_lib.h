#pragma once

#include "script/script_library_class.h"

// "signaller": the script type of anything with signals, the parent of "entity" and "trigger".
class slc_signaller_t : public script_library_class
{
public:
  using script_library_class::script_library_class;
};

void register_signal_lib();
