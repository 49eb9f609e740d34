/*
 * Implements a two-state switch: its settings come from chunk labels or from another switch, and a
 * flick flips the state, raises two signals and then plays a sound from the entity's sound groups.
 * The switch's signal ids follow directly after the base entity's, so the name lookup, the signal
 * list's size and the registration all count from num_entity_signals.
 */
#include "entity/switch_obj.h"

#include "core/chunk_file.h"
#include "core/pstring.h"
#include "core/script_handle.h"
#include "core/signal.h"
#include "entity/sound_interface.h"

// Entry i names signal num_entity_signals + i, so the order here has to match the switch_signal
// enum.
const char* const switch_obj::switch_signal_names[num_switch_signals] = {
    "switch_obj::SWITCH_TOGGLE", "switch_obj::SWITCH_ON", "switch_obj::SWITCH_OFF"};

switch_obj::switch_obj(const entity_id& id, unsigned int flags) : entity(id, SWITCH, flags)
{
  set_ext_flag(EXFLAG_SPECIAL_TARGET, true);
}

switch_obj::switch_obj(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags)
    : entity(f, id, flavor, flags)
{
  set_ext_flag(EXFLAG_SPECIAL_TARGET, true);
}

switch_obj::~switch_obj() = default;

// Labels take effect as they are read, so the later of two opposing ones wins; one not known here
// is left to entity.
bool switch_obj::handle_enx_chunk(chunk_file& f, stringx& label)
{
  if (label == "alarm")
    alarm = true;
  else if (label == "non_alarm")
    alarm = false;
  else if (label == "no_web_target")
    not_web_targetable = true;
  else if (label == "web_target")
    not_web_targetable = false;
  else if (label == "ignore_hero")
    ignores_hero = true;
  else if (label == "radius_mod")
    serial_in(f, &radius_mod);
  else if (label == "single_flip")
    single_flip = true;
  else if (label == "multi_flip")
    single_flip = false;
  else
    return entity::handle_enx_chunk(f, label);
  return true;
}

entity* switch_obj::make_instance(const entity_id& new_id, unsigned int new_flags) const
{
  auto* copy = new switch_obj(new_id, new_flags);
  copy->copy_instance_data(*this);
  return copy;
}

void switch_obj::copy_instance_data(const switch_obj& from)
{
  alarm = from.alarm;
  not_web_targetable = from.not_web_targetable;
  ignores_hero = from.ignores_hero;
  single_flip = from.single_flip;
  radius_mod = from.radius_mod;
  entity::copy_instance_data(from);
  // Set after the base copy, so the instance is a SWITCH whatever flavor its source was loaded
  // with.
  flavor = SWITCH;
}

void switch_obj::construct_signal_list() { make_signal_list(num_entity_signals + num_switch_signals); }

const char* switch_obj::get_signal_name(unsigned short id) const
{
  if (id < num_entity_signals)
    return entity::get_signal_name(id);
  return id < num_entity_signals + num_switch_signals ? switch_signal_names[id - num_entity_signals] : "";
}

void switch_obj::register_signals()
{
  if (!signal_manager::instance)
    return;
  for (unsigned short i = 0; i < num_switch_signals; ++i)
    signal_manager::instance->insert(stringx(switch_signal_names[i]),
                                     static_cast<unsigned short>(num_entity_signals + i));
}

entity* switch_obj::get_flicked_by() const { return static_cast<entity*>(script_handles::find(flicked_by)); }

void switch_obj::flick(entity* by)
{
  flicked_by = script_handles::of(by);
  never_flicked = false;
  // Any state but 1 becomes 1. A first flick goes from 0 to 1, raises SWITCH_TOGGLE, then
  // SWITCH_ON, and plays "switch_on".
  state = state == 1 ? 0 : 1;
  raise_signal(SWITCH_TOGGLE);
  static const pstring on_group("switch_on");
  static const pstring off_group("switch_off");
  raise_signal(state == 1 ? SWITCH_ON : SWITCH_OFF);
  if (sound_ifc())
    sound_ifc()->play_3d_sound_grp(state == 1 ? on_group : off_group, 1.0f, 1.0f);
}
