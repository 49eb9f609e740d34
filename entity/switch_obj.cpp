#include "entity/switch_obj.h"

switch_obj::switch_obj(const entity_id& id, unsigned int flags) : entity(id, SWITCH, flags)
{
  set_ext_flag(EXFLAG_SPECIAL_TARGET, true);
}

switch_obj::~switch_obj() = default;
