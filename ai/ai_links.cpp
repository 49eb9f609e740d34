// Carrying and riding: what linking and unlinking two brains change in their characters.
#include "ai/ai_links.h"

#include "ai/ai_goal.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"

namespace
{
// A link is undone by killing the slots it played in, so playing and stopping must agree on these
// numbers: carrying uses 11, the brief attach pose 12, riding 1 or 8. Slot 8 exists for a rider
// whose vehicle itself rides something, because that vehicle's slot 1 is then taken by its own
// ride.
constexpr int carry_slot = 11;
constexpr int attach_slot = 12;
constexpr int riding_slot = 1;
constexpr int riding_on_rider_slot = 8;
constexpr unsigned int carry_flags = 0x205;
constexpr unsigned int riding_flags = 0xa05;

// A goal that is present but has a priority_mod of zero or less counts as unwilling, the same as a
// missing one.
bool has_willing_goal(const ai_interface& ai, const char* type)
{
  const ai_goal* g = ai.get_goal(pstring(type));
  return g && g->priority_mod > 0.0f;
}

stringx name_of(const entity* e) { return e ? e->get_name() : stringx(); }

// The physics stops moving a body held by another; its standing is found afresh later.
void hold_physics(entity& e)
{
  // Without a physical interface there is nothing to switch off, so such an entity passes through
  // unchanged.
  if (physical_interface* p = e.physical_ifc())
  {
    p->set_flag(physical_interface::ENABLED, false);
    p->set_control_parent(nullptr);
    p->forget_standing();
  }
}

void free_physics(entity& e)
{
  if (physical_interface* p = e.physical_ifc())
  {
    p->set_flag(physical_interface::ENABLED, true);
    p->set_control_parent(nullptr);
  }
}

// The member of that node name of a conglomerate, else the entity itself.
entity* node_of(entity* e, const stringx& node)
{
  entity* member = node.length() && e->is_a_conglomerate() ? static_cast<conglomerate*>(e)->get_member(node) : nullptr;
  return member ? member : e;
}

// Whether e is the entity or lies below it in the transform hierarchy.
bool lies_under(const entity* e, const entity* top)
{
  // The walk starts at e itself, so an entity lies under itself. A bone without a link interface
  // ends the walk, and a null e gives false.
  for (const bone* b = e; b; b = b->has_link_ifc() ? b->link_ifc()->get_parent() : nullptr)
    if (b == top)
      return true;
  return false;
}

// Advancing by zero seconds applies the current pose without moving the animations on, so
// positions read afterwards match what the trees hold now. Slots 0 to 14 take in the carry, attach
// and riding slots.
void pose_now(entity* e)
{
  if (!e)
    return;
  for (int slot = 0; slot <= 14; ++slot)
    if (entity_anim_tree* t = e->get_anim_tree(slot))
      t->frame_advance(0.0f, false);
}

entity_anim_tree* tree_in(entity* e, int slot) { return e ? e->get_anim_tree(slot) : nullptr; }
} // namespace

// A brain that already carries someone, or is already carried, is refused, so carry links never
// form a chain. The missing-interface test comes first because the brain needs a grapple link of
// its own to take part.
bool ai_interface::can_be_carried() const
{
  return grapple_ifc && !get_grapple_slave() && !get_grapple_owner() && has_willing_goal(*this, "GRAPPLE");
}

// One driver at a time: a vehicle with a rider refuses the next. It may itself be riding
// something, which mount_vehicle handles as a stack of three.
bool ai_interface::can_be_mounted() const
{
  return vehicle_ifc && !get_vehicle_driver() && has_willing_goal(*this, "VEHICLE");
}

// Picks up slave and returns false with no link made if any test fails. With snap the body is
// posed, placed and parented to the carrier at once; without it the body is linked and unparented,
// but stays where it stands.
bool ai_interface::set_grapple_slave(ai_interface* slave, bool snap)
{
  if (!slave || !slave->can_be_carried() || !my_entity || !slave->my_entity)
    return false;
  // Made before the test below, so a carrier that is already busy still ends up with a link
  // object.
  grapple_interface* link = create_grapple_ifc();
  if (get_grapple_slave())
    return false;
  entity* o = my_entity;
  entity* s = slave->my_entity;
  // Carrying itself, or what it stands on in the hierarchy, would make the body its own parent.
  if (slave == this || lies_under(o, s))
    return false;
  // The record comes from the carrier's table under the slave's grapple name. An unlisted name
  // yields the defaults: offset (0, 1, 0), no node and GRAPPLE_LOOP on both sides.
  const grapple_offset_info r = link->get_grapple_offset(slave->get_grapple_name());
  entity* vehicle = get_vehicle_slave() ? get_vehicle_slave()->my_entity : nullptr;
  if (snap)
  {
    // Both bodies, and the vehicle the carrier may be riding, are brought up to date before
    // positions are read from them.
    pose_now(o);
    pose_now(s);
    pose_now(vehicle);
    if (play_animation(pstring(r.owner_carry_anim), carry_slot, carry_flags, nullptr, true))
      o->get_anim_tree(carry_slot)->frame_advance(0.0f, false);
    if (slave->play_animation(pstring(r.slave_carry_anim), carry_slot, carry_flags, nullptr, true))
      s->get_anim_tree(carry_slot)->frame_advance(0.0f, false);
    // The slave is first stood 3 units in front, on the carrier's flattened heading, so that there
    // is a direction from it to the carrier to turn along. Its final position is set further down.
    vector3d ahead = o->get_abs_po().get_facing();
    ahead.y = 0.0f;
    entity_set_abs_position(s, o->get_abs_position() + ahead.normalize() * 3.0f);
    slave->apply_rotation(slave->get_xz_rotation_to_point(o->get_abs_position()), false);
  }
  link->slave = script_handles::of(s);
  slave->create_grapple_ifc()->owner = script_handles::of(o);
  s->set_character_collisions_active(false);
  s->set_terrain_collisions_active(false);
  // These values must be read before the flags and collisions are overwritten just below, since
  // release_grapple_slave restores from them.
  link->slave_collisions_were_active = s->are_collisions_active();
  link->slave_was_targetable = s->allow_targeting();
  link->slave_was_invulnerable = s->get_ext_flag(EXFLAG_INVULNERABLE);
  s->set_ext_flag(EXFLAG_NOT_TARGETABLE | EXFLAG_INVULNERABLE, true);
  s->set_collisions_active(false, true);
  hold_physics(*s);
  // Any former parent is dropped before placing, so the body no longer follows it.
  entity_set_abs_parent(s, nullptr);
  if (snap)
  {
    // The offset is measured along the carrier's own axes but starts at the node's position. With
    // the default (0, 1, 0) the body sits one unit along the carrier's up axis from the node.
    // Parenting follows placing, so the link is made at the wanted spot.
    entity* node = node_of(o, r.node);
    const po& frame = o->get_abs_po();
    const vector3d at = node->get_abs_position() + frame.get_x_facing() * r.offset.x +
                        frame.get_y_facing() * r.offset.y + frame.get_facing() * r.offset.z;
    entity_set_abs_position(s, at);
    entity_set_abs_parent(s, node);
  }
  ai_event_line("grapple: %s picks up %s", name_of(o).c_str(), name_of(s).c_str());
  return true;
}

// Undoes set_grapple_slave and does nothing when no one is carried. kill_extra also stops slot 12
// on both bodies; with unparent false the body stays attached to its parent, and moving it off is
// left to the caller.
void ai_interface::release_grapple_slave(bool kill_extra, bool unparent)
{
  ai_interface* slave = get_grapple_slave();
  if (!slave)
    return;
  entity* s = slave->my_entity;
  s->set_character_collisions_active(true);
  s->set_terrain_collisions_active(true);
  free_physics(*s);
  // Saved as "was targetable" but restored through a "not targetable" flag, hence the negation: a
  // saved true clears the flag.
  s->set_ext_flag(EXFLAG_NOT_TARGETABLE, !grapple_ifc->slave_was_targetable);
  s->set_ext_flag(EXFLAG_INVULNERABLE, grapple_ifc->slave_was_invulnerable);
  s->set_collisions_active(grapple_ifc->slave_collisions_were_active, true);
  for (entity* e : {s, my_entity})
  {
    e->kill_anim(carry_slot);
    if (kill_extra)
      e->kill_anim(attach_slot);
  }
  if (unparent)
    entity_set_abs_parent(s, nullptr);
  // Both ends are cleared, since either brain may be asked about the link; a handle of 0 reads as
  // none.
  if (slave->grapple_ifc)
    slave->grapple_ifc->owner = 0;
  grapple_ifc->slave = 0;
  ai_event_line("grapple: %s puts down %s", name_of(my_entity).c_str(), name_of(s).c_str());
}

// Seats this brain on v, which may itself ride a third brain w. Refusals come before any movement
// is stopped or rider thrown off, so a failed mount leaves both brains' motion alone.
bool ai_interface::mount_vehicle(ai_interface* v)
{
  if (!v || !v->can_be_mounted() || !my_entity || !v->my_entity)
    return false;
  // Whatever rides this brain is thrown off below, so only mounting itself, or a vehicle it
  // carries, would close a loop: of the riding chain or of the bodies' parents.
  if (v == this || lies_under(v->my_entity, my_entity))
  {
    error("Vehicle '%s' can not be mounted", name_of(v->my_entity).c_str());
    return false;
  }
  vehicle_interface* link = create_vehicle_ifc();
  if (get_vehicle_slave())
    return false;
  stop_movement(true);
  // Its own rider goes first, which keeps the stack at no more than rider, v and w.
  if (ai_interface* rider = get_vehicle_driver())
    rider->dismount_vehicle();
  entity* d = my_entity;
  entity* ve = v->my_entity;
  link->slave = script_handles::of(ve);
  v->stop_movement(true);
  v->vehicle_ifc->driver = script_handles::of(d);
  ai_interface* w = v->get_vehicle_slave();
  d->set_character_collisions_active(false);
  d->set_terrain_collisions_active(false);
  hold_physics(*d);
  const stringx v_name = v->get_vehicle_name();
  const stringx w_name = w ? w->get_vehicle_name() : stringx();
  // With v named A and w named B the offset is looked up under A_B; with no w, under A.
  mount_info = link->get_vehicle_offset(w ? v_name + "_" + w_name : v_name);
  const int slot = w ? riding_on_rider_slot : riding_slot;
  // In that same stack of three, v plays B_VEHICLE_IDLE, w plays A_VEHICLE_IDLE and the rider
  // A_B_IDLE, all in slot 8. Without w, v plays VEHICLE_IDLE and the rider A_IDLE in slot 1.
  const stringx v_idle = w ? w_name + "_VEHICLE_IDLE" : stringx("VEHICLE_IDLE");
  const bool v_started = v->play_animation(pstring(v_idle), slot, riding_flags, nullptr, true);
  const stringx w_idle = v_name + "_VEHICLE_IDLE";
  if (v_started && w && w->play_animation(pstring(w_idle), slot, riding_flags, nullptr, true))
    tree_in(w->my_entity, slot)->set_time(ve->get_anim_tree(slot)->get_control_a().time);
  stringx own_idle = v_started && w ? w_idle : v_idle;
  if (v_name.length())
    own_idle = w_name.length() ? v_name + "_" + w_name + "_IDLE" : v_name + "_IDLE";
  // Copying v's clip time keeps the rider in step with its vehicle; this makes sense only if v's
  // idle started.
  if (play_animation(pstring(own_idle), slot, riding_flags, nullptr, true) && v_started)
    d->get_anim_tree(slot)->set_time(ve->get_anim_tree(slot)->get_control_a().time);
  const bool attached = v->play_animation(pstring("VEHICLE_ATTACH"), attach_slot, carry_flags, nullptr, true);
  if (attached)
    ve->get_anim_tree(attach_slot)->frame_advance(0.0f, false);
  // The rider takes the vehicle's orientation, and the offset is turned from the vehicle's axes
  // into world axes before it is added. This runs while the attach pose is applied, so the parent
  // node is where that pose puts it.
  po seat = ve->get_abs_po();
  seat.set_position(seat.get_position() + seat.non_affine_slow_xform(mount_info.offset));
  entity_set_abs_po(d, seat);
  entity_set_abs_parent(d, node_of(ve, mount_info.node));
  if (attached)
  {
    // The attach pose stood while the rider was parented; the idle takes over again.
    entity_anim_tree* idle = ve->get_anim_tree(slot);
    const bool idle_on = idle && !idle->is_finished();
    // The tween flag is off while the attach clip is killed and is then put back as it was; the
    // zero-length advance reapplies the idle pose at once.
    const bool tween = idle_on && idle->has(ANIM_TWEEN);
    if (idle_on)
      idle->clear_flag(ANIM_TWEEN);
    ve->kill_anim(attach_slot);
    if (idle_on)
    {
      idle->set_flag(ANIM_TWEEN, tween);
      idle->frame_advance(0.0f, false);
    }
  }
  if (v->locomotion)
    v->locomotion->init_default_animations(true);
  if (locomotion)
    locomotion->loco_mount_vehicle();
  ai_event_line("vehicle: %s mounts %s", name_of(d).c_str(), name_of(ve).c_str());
  return true;
}

// Takes this brain off its vehicle. A nonzero handle that no longer resolves means the vehicle was
// destroyed, and then just the rider's side is cleaned up.
void ai_interface::dismount_vehicle()
{
  ai_interface* v = get_vehicle_slave();
  if (!v)
  {
    if (vehicle_ifc && vehicle_ifc->slave)
      forget_lost_vehicle();
    return;
  }
  // A rider on top leaves before this body is unparented and its link cleared; the call recurses
  // up the stack.
  if (ai_interface* rider = get_vehicle_driver())
    rider->dismount_vehicle();
  if (locomotion)
    locomotion->loco_dismount_vehicle();
  entity* d = my_entity;
  entity* ve = v->my_entity;
  d->set_character_collisions_active(true);
  d->set_terrain_collisions_active(true);
  if (physical_interface* p = d->physical_ifc())
    p->set_flag(physical_interface::ENABLED, true);
  entity_set_abs_parent(d, nullptr);
  // If v rides w, v's slot 1 holds its own riding idle and must go on playing, so slot 8 is what
  // stops on both. Otherwise v's slot 1 held the idle for this rider.
  ai_interface* w = v->get_vehicle_slave();
  if (w)
    w->my_entity->kill_anim(riding_on_rider_slot);
  else
    ve->kill_anim(riding_slot);
  ve->kill_anim(riding_on_rider_slot);
  d->kill_anim(riding_slot);
  d->kill_anim(riding_on_rider_slot);
  const ai_locomotion* vl = v->locomotion.get();
  if (ve->physical_ifc() && vl && (vl->get_type() == ai_locomotion::WINGED || vl->get_type() == ai_locomotion::HELICOPTER))
    ve->physical_ifc()->set_gravity(false);
  if (vl && vl->is_driving())
    v->locomotion->end_drive();
  if (v->vehicle_ifc)
    v->vehicle_ifc->driver = 0;
  v->stop_movement(true);
  vehicle_ifc->slave = 0;
  stop_movement(true);
  // The default animations are set up again after the links are cleared; w is null when v rode
  // nothing.
  for (ai_interface* brain : {this, v, w})
    if (brain && brain->locomotion)
      brain->locomotion->init_default_animations(true);
  ai_event_line("vehicle: %s dismounts %s", name_of(d).c_str(), name_of(ve).c_str());
}

// The rider's half of dismount_vehicle, for when no vehicle brain can be reached: nothing here
// touches v or w. Clearing the handle keeps the next dismount from coming here again.
void ai_interface::forget_lost_vehicle()
{
  if (locomotion)
    locomotion->loco_dismount_vehicle();
  entity* d = my_entity;
  d->set_character_collisions_active(true);
  d->set_terrain_collisions_active(true);
  if (physical_interface* p = d->physical_ifc())
    p->set_flag(physical_interface::ENABLED, true);
  entity_set_abs_parent(d, nullptr);
  d->kill_anim(riding_slot);
  d->kill_anim(riding_on_rider_slot);
  vehicle_ifc->slave = 0;
  stop_movement(true);
  if (locomotion)
    locomotion->init_default_animations(true);
  ai_event_line("vehicle: %s loses its vehicle", name_of(d).c_str());
}

void ai_interface::unlink_partners()
{
  // Its partners are restored as a put-down or a dismount restores them, with nothing of this
  // brain's own movement left to replay on its body.
  locomotion.reset();
  // The signal is raised while the link still stands, before the release clears it.
  if (ai_interface* slave = get_grapple_slave())
  {
    slave->my_entity->raise_signal(entity::PUT_DOWN);
    release_grapple_slave(true, true);
  }
  // The carrier holds the saved flags, so the release must run on its brain, not on this one.
  if (ai_interface* carrier = get_grapple_owner())
    carrier->release_grapple_slave(true, true);
  dismount_vehicle();
  if (ai_interface* rider = get_vehicle_driver())
    rider->dismount_vehicle();
}
