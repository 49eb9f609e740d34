#include "ai/grapple_ai_actions.h"

#include "ai/ai_interface.h"
#include "ai/ai_links.h"
#include "ai/gun_ai_actions.h"
#include "core/pstring.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "entity/conglomerate.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"

namespace
{
constexpr int grapple_carry_slot = 11;
constexpr int grapple_throw_slot = 12;
constexpr unsigned grapple_once_flags = 0x201;
constexpr unsigned grapple_loop_flags = 0x205;
} // namespace

grapple_offset_info grapple_offset_of(const ai_interface& carrier, const ai_interface& slave)
{
  grapple_interface* g = carrier.get_grapple_ifc();
  return g ? g->get_grapple_offset(slave.get_grapple_name()) : grapple_offset_info{};
}

void play_grapple_anim(entity& e, const stringx& name, int slot, unsigned flags, bool settle)
{
  if (!play_first_found(e, {name}, slot, flags))
  {
    e.kill_anim(slot);
    return;
  }
  if (settle)
    if (entity_anim_tree* t = e.get_anim_tree(slot))
      t->frame_advance(0.0f, false);
}

namespace
{
void grapple_stand(entity& e)
{
  if (physical_interface* p = e.physical_ifc())
    p->manage_standing(false);
}

void grapple_face_each_other(ai_interface& carrier, ai_interface& slave)
{
  entity& c = *carrier.get_my_entity();
  entity& s = *slave.get_my_entity();
  slave.apply_rotation(slave.get_xz_rotation_to_point(c.get_abs_position()), true);
  carrier.apply_rotation(carrier.get_xz_rotation_to_point(s.get_abs_position()), true);
}

entity* grapple_node_of(entity& carrier, const stringx& name)
{
  entity* member = carrier.is_a_conglomerate() ? static_cast<conglomerate&>(carrier).get_member(name) : nullptr;
  return member ? member : &carrier;
}

// The node's position, corrected by its conglomerate's render scale when asked.
vector3d grapple_node_point(entity& node, bool scaled)
{
  const vector3d n = node.get_abs_position();
  entity* o = node.get_conglom_owner();
  if (!scaled || !o)
    return n;
  const po& frame = o->get_abs_po();
  const vector3d local = frame.inverse_xform(n);
  const vector3d s = o->get_render_scale();
  return frame.slow_xform(vector3d(local.x * s.x, local.y * s.y, local.z * s.z));
}

} // namespace

void grapple_fix_to_carrier(entity& carrier, entity& slave, const grapple_offset_info& info, bool scaled)
{
  entity* node = grapple_node_of(carrier, info.node);
  const po& c = carrier.get_abs_po();
  const vector3d at = grapple_node_point(*node, scaled) + c.get_x_facing() * info.offset.x + c.get_y_facing() * info.offset.y +
                      c.get_z_facing() * info.offset.z;
  entity_set_abs_position(&slave, at);
  entity_set_abs_parent(&slave, node);
}

namespace
{
void grapple_carry_anims(entity& carrier, entity& slave, const grapple_offset_info& info)
{
  play_grapple_anim(carrier, info.owner_carry_anim, grapple_carry_slot, grapple_loop_flags, false);
  play_grapple_anim(slave, info.slave_carry_anim, grapple_carry_slot, grapple_loop_flags, true);
}
} // namespace

void grapple_pickup_ai_action::set_slave(ai_interface* brain)
{
  slave = brain ? script_handles::of(brain->get_my_entity()) : 0;
}

ai_interface* grapple_pickup_ai_action::get_slave() const
{
  entity* e = script_handles::find_as<entity>(slave);
  return e ? e->ai_ifc() : nullptr;
}

void grapple_pickup_ai_action::going_into_service()
{
  ai_action::going_into_service();
  ai_interface* carrier = get_ai_interface();
  ai_interface* s = get_slave();
  entity* me = get_my_entity();
  attached = false;
  if (!carrier || !s || !me)
    return;
  entity& held = *s->get_my_entity();
  vector3d d = held.get_abs_position() - me->get_abs_position();
  d.y = 0.0f;
  entity_set_abs_position(&held, me->get_abs_position() + d.normalize());
  grapple_stand(held);
  grapple_face_each_other(*carrier, *s);
  carrier->set_grapple_slave(s, false);
  const grapple_offset_info info = grapple_offset_of(*carrier, *s);
  play_grapple_anim(*me, info.owner_pickup_anim, grapple_carry_slot, grapple_once_flags, false);
  play_grapple_anim(held, info.slave_pickup_anim, grapple_carry_slot, grapple_once_flags, false);
}

bool grapple_pickup_ai_action::frame_advance(float)
{
  ai_interface* carrier = get_ai_interface();
  ai_interface* s = get_slave();
  entity* me = get_my_entity();
  if (!carrier || !s || !me || carrier->get_grapple_slave() != s)
    return true;
  entity& held = *s->get_my_entity();
  if (me->anim_finished(grapple_carry_slot))
  {
    if (physical_interface* p = held.physical_ifc())
      p->set_control_parent(nullptr);
    grapple_fix_to_carrier(*me, held, grapple_offset_of(*carrier, *s), true);
    attached = true;
    return true;
  }
  grapple_stand(held);
  carrier->stop_movement(true);
  s->stop_movement(true);
  grapple_face_each_other(*carrier, *s);
  return false;
}

void grapple_pickup_ai_action::going_out_of_service()
{
  ai_interface* carrier = get_ai_interface();
  ai_interface* s = get_slave();
  entity* me = get_my_entity();
  entity* held = s ? s->get_my_entity() : nullptr;
  if (carrier && me)
  {
    if (!s || carrier->get_grapple_slave() != s)
    {
      me->kill_anim(grapple_carry_slot);
      if (held)
        held->kill_anim(grapple_carry_slot);
    }
    else if (attached)
    {
      grapple_carry_anims(*me, *held, grapple_offset_of(*carrier, *s));
      held->raise_signal(entity::PICKED_UP);
    }
    else
    {
      me->kill_anim(grapple_carry_slot);
      held->kill_anim(grapple_carry_slot);
      carrier->release_grapple_slave(true, false);
    }
  }
  attached = false;
  ai_action::going_out_of_service();
}

void grapple_putdown_ai_action::going_into_service()
{
  ai_action::going_into_service();
  released = false;
  ai_interface* carrier = get_ai_interface();
  ai_interface* s = carrier ? carrier->get_grapple_slave() : nullptr;
  entity* me = get_my_entity();
  if (!s || !me)
    return;
  const grapple_offset_info info = grapple_offset_of(*carrier, *s);
  entity& held = *s->get_my_entity();
  play_grapple_anim(*me, info.owner_putdown_anim, grapple_carry_slot, grapple_once_flags, false);
  entity_set_abs_parent(&held, nullptr);
  const po& c = me->get_abs_po();
  entity_set_abs_po(&held, po(-c.get_z_facing(), c.get_y_facing(), c.get_position() + c.get_z_facing()));
  play_grapple_anim(held, info.slave_putdown_anim, grapple_carry_slot, grapple_once_flags, true);
}

bool grapple_putdown_ai_action::frame_advance(float)
{
  ai_interface* carrier = get_ai_interface();
  entity* me = get_my_entity();
  if (!carrier || !me)
    return true;
  const bool finished = me->anim_finished(grapple_carry_slot);
  ai_interface* s = carrier->get_grapple_slave();
  if (finished && s)
  {
    entity& held = *s->get_my_entity();
    held.kill_anim(grapple_carry_slot);
    held.raise_signal(entity::PUT_DOWN);
    carrier->release_grapple_slave(true, false);
    released = true;
  }
  return finished;
}

void grapple_putdown_ai_action::going_out_of_service()
{
  ai_interface* carrier = get_ai_interface();
  entity* me = get_my_entity();
  ai_interface* s = carrier ? carrier->get_grapple_slave() : nullptr;
  if (released && me)
    me->kill_anim(grapple_carry_slot);
  else if (s && me)
  {
    const grapple_offset_info info = grapple_offset_of(*carrier, *s);
    grapple_fix_to_carrier(*me, *s->get_my_entity(), info, false);
    grapple_carry_anims(*me, *s->get_my_entity(), info);
  }
  ai_action::going_out_of_service();
}

namespace
{
// Lets the carried character go from a throw, hit by it when asked.
void grapple_let_go(ai_interface& carrier, const grapple_throw_ai_action& a, bool hit)
{
  ai_interface* s = carrier.get_grapple_slave();
  entity& held = *s->get_my_entity();
  entity& me = *carrier.get_my_entity();
  held.raise_signal(entity::PUT_DOWN);
  carrier.release_grapple_slave(false, false);
  held.kill_anim(grapple_throw_slot);
  entity_set_abs_parent(&held, nullptr);
  if (hit && held.damage_ifc())
    held.damage_ifc()->apply_damage(&me, a.throw_damage, DAMAGE_EXPLOSIVE, me.get_abs_position(), a.throw_direction,
                                    0, pstring(), a.throw_direction * a.throw_speed);
}
} // namespace

void grapple_throw_ai_action::going_into_service()
{
  ai_action::going_into_service();
  ai_interface* carrier = get_ai_interface();
  ai_interface* s = carrier ? carrier->get_grapple_slave() : nullptr;
  entity* me = get_my_entity();
  if (!me)
    return;
  if (s)
  {
    const grapple_offset_info info = grapple_offset_of(*carrier, *s);
    play_grapple_anim(*me, info.owner_throw_anim, grapple_throw_slot, grapple_once_flags, false);
    play_grapple_anim(*s->get_my_entity(), info.slave_throw_anim, grapple_throw_slot, grapple_once_flags, true);
  }
  me->clear_signal_raised(weapon_action_mark);
  me->set_character_collisions_active(false);
}

bool grapple_throw_ai_action::frame_advance(float)
{
  ai_interface* carrier = get_ai_interface();
  entity* me = get_my_entity();
  if (!carrier || !me)
    return true;
  const bool finished = me->anim_finished(grapple_throw_slot);
  if ((finished || me->signal_raised(weapon_action_mark)) && carrier->get_grapple_slave())
  {
    me->clear_signal_raised(weapon_action_mark);
    grapple_let_go(*carrier, *this, true);
  }
  return finished;
}

void grapple_throw_ai_action::going_out_of_service()
{
  ai_interface* carrier = get_ai_interface();
  if (carrier && carrier->get_grapple_slave())
    grapple_let_go(*carrier, *this, false);
  if (entity* me = get_my_entity())
  {
    me->kill_anim(grapple_throw_slot);
    me->set_character_collisions_active(true);
  }
  ai_action::going_out_of_service();
}
