#pragma once

#include "core/pstring.h"
#include "entity/generic_interface.h"

#include <memory>

class chunk_file;

// The sound component; so far its shared sound-group data and its section reader.
class sound_interface : public entity_interface
{
public:
  // The sound groups of an entity file, shared by its instances.
  struct sound_data
  {
  };

  explicit sound_interface(entity* owner) : entity_interface(owner) {}

  virtual void frame_advance(float) {}

  // Plays the next sound of the group at the entity, volume and pitch scaled by the
  // factors; nothing while no groups are read.
  void play_3d_sound_grp(const pstring& group, float volume, float pitch);

  // Reads the "sound_interface:" section.
  void read_enx_data(chunk_file& f, stringx& label);
  // Drops its own data and shares the template's.
  void share_data(const sound_interface& from) { data = from.data; }
  const std::shared_ptr<sound_data>& get_data() const { return data; }

  int index = -1;

private:
  std::shared_ptr<sound_data> data;
};
