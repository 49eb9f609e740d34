#include "entity/sound_interface.h"

#include "entity/chunk_section.h"

void sound_interface::read_enx_data(chunk_file& f, stringx&)
{
  if (!data)
    data = std::make_shared<sound_data>();
  skip_section(f);
}

void sound_interface::play_3d_sound_grp(const pstring&, float, float) {}
