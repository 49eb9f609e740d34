#include "ai/ai_interface.h"

#include "entity/chunk_section.h"

void ai_interface::read_data(chunk_file& f) { skip_section(f); }
