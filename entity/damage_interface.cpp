#include "entity/damage_interface.h"

#include "entity/chunk_section.h"

void damage_interface::read_enx_data(chunk_file& f, stringx&) { skip_section(f); }
