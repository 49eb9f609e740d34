#include "items/grenade.h"

#include "core/signal.h"
#include "items/thrown_item.h"

grenade::grenade(const entity_id& id, unsigned int flags) : entity(id, ENTITY, flags)
{
  if (!physical_ifc())
    create_physical_ifc();
}

void grenade::clear(bool)
{
  thrown_item_remove_live_grenade(this);
  set_visible(false);
  set_active(false);
  if (radio_signal)
    radio_signal->kill_callback(radio_callback);
  radio_signal = nullptr;
  radio_callback = 0;
  armed = false;
  available = true;
  first_frame = true;
}

void grenade::detonate(eDetonateType, entity*)
{
  if (detonated)
    return;
  detonated = true;
  clear(false);
}

void grenade::intercept() { clear(true); }
