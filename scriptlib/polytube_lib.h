#pragma once

#include "script/script_library_class.h"

// "polytube": a script value naming a tube entity, whose points, look and animations
// scripts set.
class slc_polytube_t : public script_library_class
{
public:
  using script_library_class::script_library_class;
  // Null, with a report, when no entity has the name or it is not a polytube.
  script_referent* find_instance(const stringx& name) const override;
  // The name is upper-cased before the lookup.
  void read_value(chunk_file& file, char* dst) override;
};

// So far the functions that lay out a tube, give it its look and animate it.
void register_polytube_lib();
