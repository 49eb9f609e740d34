#pragma once

#include "script/global_library.h"
#include "script/script_library_class.h"

#include <span>

// "scanner": a script value naming a sweeping scan-beam entity. A scanner is an entity, so
// every entity function applies to it.
class slc_scanner_t : public script_library_class
{
public:
  using script_library_class::script_library_class;
  // The entity of the name when it is a scanner; "NULL" is none.
  script_referent* find_instance(const stringx& name) const override;
  // The name is taken as it is written.
  void read_value(chunk_file& file, char* dst) override;
};

// The type, "set_color(num,num,num,num)" on it and the global "to_scanner(entity)".
void register_scanner_lib();

std::span<const library_entry> scanner_library_entries();
