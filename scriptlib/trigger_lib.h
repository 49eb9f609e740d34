#pragma once

#include "script/global_library.h"
#include "script/script_library_class.h"

#include <span>

// "trigger": a script value naming a trigger of the running level.
class slc_trigger_t : public script_library_class
{
public:
  using script_library_class::script_library_class;
  // The trigger of exactly that name, or null without a message.
  script_referent* find_instance(const stringx& name) const override;
  void read_value(chunk_file& file, char* dst) override;
};

void register_trigger_lib();
// The functions it registers, in order.
std::span<const library_entry> trigger_library_entries();
