#include "entity/damage_interface.h"

#include "entity/chunk_section.h"
#include "entity/entity.h"

#include <algorithm>

void damage_interface::read_enx_data(chunk_file& f, stringx&) { skip_section(f); }

int damage_interface::apply_damage(entity*, int amount, eDamageType type, const vector3d&, const vector3d&, int,
                                   const pstring&, const vector3d&)
{
  if (hit_points <= 0 || (amount == 0 && type != DAMAGE_EXPLOSIVE) ||
      (my_entity && my_entity->get_ext_flag(EXFLAG_INVULNERABLE)))
    return 0;
  const int taken = std::max(amount, 0);
  hit_points = static_cast<int32_t>(std::max<int64_t>(int64_t{hit_points} - taken, 0));
  return taken;
}
