// Thrown items: the use, the grenade pool, launch vectors, mirvs and the radio wiring.

#include "items/thrown_item.h"

#include "core/error.h"
#include "core/random.h"
#include "core/signal.h"
#include "core/transform.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "items/guidance_system.h"
#include "entity/visual_item.h"
#include "script/script.h"
#include "script/vm_thread.h"
#include "entity/sound_group.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr unsigned radio_detonate_signal = 3;
constexpr float min_length2 = 1e-10f;
// A grenade's lob flies at this horizontal speed.
constexpr float lob_speed = 6.0f;
const vector3d zero{0.0f, 0.0f, 0.0f};

float uniform() { return tarnok::random(); }

// A vector whose squared length is not above min_length2, that is about 1e-5 long or shorter,
// comes back unchanged. A zero direction therefore stays zero instead of being divided by its own
// length.
vector3d normalized_if_long(vector3d v)
{
  if (v.length2() > min_length2)
    v.normalize();
  return v;
}

// The placement is absolute, and the family is marked dirty before po_changed runs, so the change
// is passed on only after the new placement is in.
void placed(entity& e, const po& where)
{
  entity_set_abs_po(&e, where);
  e.dirty_family(false);
  e.po_changed();
}

void finish_frame(entity& e)
{
  if (e.is_a_conglomerate())
    static_cast<conglomerate&>(e).frame_done_including_members();
  else
    e.frame_done();
}
} // namespace

// The model wins over the owner. The result is null when there is neither, and the two conversions
// below then return their vector as it came.
const entity* thrown_item::launch_frame() const
{
  if (const visual_item* model = get_visual_item())
    return model;
  return get_owner();
}

// The opposite of transform_launch_vec: it takes a vector into the launch frame. Both use the
// non-affine part of the placement, so they suit directions and not positions.
vector3d thrown_item::invert_launch_vec(const vector3d& v) const
{
  const entity* frame = launch_frame();
  return frame ? frame->get_abs_po().non_affine_inverse_xform(v) : v;
}

vector3d thrown_item::transform_launch_vec(const vector3d& v) const
{
  const entity* frame = launch_frame();
  return frame ? frame->get_abs_po().non_affine_slow_xform(v) : v;
}

// Tilted off v by up to half the cone, then turned about v by a random angle.
vector3d thrown_item::spread(const vector3d& v, float cone) const
{
  po frame;
  frame.set_facing(v);
  po tilt;
  // The angle is in radians. A cone of 0.2 tilts v by at most 0.1 to either side of the frame's y
  // axis.
  tilt.set_rot(frame.get_y_facing(), 0.5f * cone * tarnok::random_signed());
  vector3d out = tilt.non_affine_slow_xform(v);
  po turn;
  // The frame's z axis lies along v, so this turn swings the tilted vector around v without
  // changing its angle to v.
  turn.set_rot(frame.get_z_facing(), 2.0f * std::numbers::pi_v<float> * uniform());
  return normalized_if_long(turn.non_affine_slow_xform(out));
}

// One use of the item. With a count of 0, or with neither owner nor user, nothing is launched and
// no signal is raised. Each way out clears target_valid, so a target picked for this use does not
// reach the next one.
void thrown_item::apply_effects(entity* user)
{
  entity* holder = get_owner() ? get_owner() : user;
  if (get_count() == 0 || !holder)
  {
    target_valid = false;
    return;
  }
  // A detonator throws nothing. Its signal runs the callbacks that wire_to_radio added, and those
  // detonate the grenades wired to it.
  if (is_a_radio_detonator())
    raise_signal(radio_detonate_signal);
  else
  {
    const visual_item* model = get_visual_item();
    // launch_vec is given in the frame of the model or, without one, of the holder. The holder may
    // be the user, which launch_frame does not know about, so the frame is chosen here.
    const entity& frame = model ? *static_cast<const entity*>(model) : *holder;
    vector3d v = normalized_if_long(frame.get_abs_po().non_affine_slow_xform(launch_vec));
    if (launch_spread > 0.0f)
      v = spread(v, launch_spread);
    spawn_grenade(v, launch_force, false, zero);
  }
  raise_signal(USE);
  // The count was above 0 on entry, but the signals raised since then may have run callbacks. It
  // is tested again so that it is not taken below 0.
  if (get_count() > 0)
    dec_count();
  target_valid = false;
}

void thrown_item::launch_rocket(grenade& g, const vector3d& dir)
{
  physical_interface* p = g.physical_ifc();
  // A pooled grenade keeps the guidance system of its earlier flight. It is made once, and the
  // target and tuning values below are written again for each launch.
  if (!p->get_guidance_sys())
    p->create_guidance_sys(guidance_system::GUIDANCE_ROCKET);
  auto* rocket = static_cast<rocket_guidance_sys*>(p->get_guidance_sys());
  // GUIDED wins when both flags are set. guided_percent is a fraction, clamped to 0..1 by
  // read_rocket: at 0.25 a draw of 0.2 homes, while a draw of 0.6 sets homing to 0.
  if (has(GUIDED))
    rocket->homing = uniform() <= guided_percent ? guidance_system::HOME_ON_ENTITY : 0u;
  else if (has(POINT_GUIDED))
    rocket->homing = uniform() <= guided_percent ? guidance_system::HOME_ON_POINT : 0u;
  rocket->set_target(target_ent);
  rocket->target_point = target_hit;
  rocket->accuracy = guided_accuracy;
  rocket->set_launcher(this);
  rocket->guidance_delay = guidance_delay;
  rocket->accel_delay = accel_delay;
  rocket->wobble_timer_var = wobble_timer_var;
  rocket->guidance_delay_var = guidance_delay_var;
  rocket->accel_delay_var = accel_delay_var;
  rocket->wobble_timer = wobble_timer;
  rocket->turn_factor = turn_factor;
  rocket->accel_factor = accel_factor;
  rocket->thrust_time = thrust_duration;
  po facing;
  facing.set_facing(dir);
  placed(g, facing);
}

// Shows the separate model of a grenade whose item does not use its own. The grenade must already
// be placed, since the copy takes its placement from it. The copy's physics and collisions stay
// off, so that the grenade alone moves and hits things.
void thrown_item::show_visual_copy(grenade& g)
{
  entity& copy = *g.get_visual();
  copy.set_active(true);
  copy.set_visible(true);
  placed(copy, g.get_abs_po());
  finish_frame(copy);
  copy.set_stationary(false);
  if (physical_interface* p = copy.physical_ifc())
    p->set_flag(physical_interface::ENABLED, false);
  copy.set_collisions_active(false, true);
}

// Launches one grenade; apply_effects and spawn_mirvs both end here. dir should have unit length,
// since it is multiplied by force for the impulse. position counts only when at_position is true,
// as it is for mirvs, which start where their carrier went off.
void thrown_item::spawn_grenade(vector3d dir, float force, bool at_position, const vector3d& position)
{
  grenade* made = get_new_grenade();
  grenade& g = *made;
  last_grenade_spawned = made;
  physical_interface* p = g.physical_ifc();
  if (has(ROCKET))
    launch_rocket(g, dir);
  else
  {
    const float pi = std::numbers::pi_v<float>;
    // A tossed grenade tumbles, with a random spin between -pi and pi about each axis. Rockets get
    // no spin here, as launch_rocket has faced them along dir.
    const float ax = pi * tarnok::random_signed(), ay = pi * tarnok::random_signed(), az = pi * tarnok::random_signed();
    p->set_angular_velocity({ax, ay, az});
    p->set_gravity(true);
  }
  p->set_flag(physical_interface::STICKY, is_sticky());
  // A mine turns to the surface it sticks to, so that its beam leaves that surface.
  p->set_flag(physical_interface::STICKY_ORIENT, is_sticky() && has(STICKY_ORIENT));
  p->set_flag(physical_interface::BOUNCY, true);
  p->set_sticky_offset(sticky_offset);
  p->set_bounce_factor(bounce_factor);
  p->set_slide_factor(slide_factor);

  const entity* model = get_visual_item();
  const entity* owner = get_owner();
  vector3d start = position;
  if (!at_position)
    start = model ? model->get_abs_position() : owner ? owner->get_abs_position() : g.get_abs_position();
  // Only the position is replaced. The rotation that launch_rocket gave a rocket is part of this
  // placement and has to survive, which is why the rocket is set up before this point.
  po where = g.get_abs_po();
  where.set_position(start);
  placed(g, where);

  if (g.get_visual())
    show_visual_copy(g);
  // The trail, the throw effect and the fly script go to what is seen: the visual copy where there
  // is one, else the grenade itself.
  entity& shown = g.get_visual() ? *g.get_visual() : g;
  if (motion_trail)
    shown.activate_motion_trail(&shown, motion_trail->length, motion_trail->axis, color32{255, 0, 0, 255},
                                motion_trail->alpha, motion_trail->interval, motion_trail->count, motion_trail->flag);
  g.set_collisions_active(false, true);
  g.set_stationary(false);
  g.set_active(true);
  g.set_visible(true);

  // With a timer of 3 and a timer_var of 0.5 the fuse falls between 2.5 and 3.5.
  g.fuse = timer + timer_var * tarnok::random_signed();
  g.arm_time = arm_timer;
  if (!has(ROCKET) && arm_timer > 0.0f)
    g.clear_of_owner = true;
  if (has(LASER_DETONATED))
    g.laser_ready = false;

  p->set_flag(physical_interface::ENABLED, true);
  // Old motion is wiped before the push; clearing it afterwards would cancel the launch. A
  // guidance system takes direction and force apart, while a grenade without one gets their
  // product as a single impulse.
  p->clear_motion();
  if (guidance_system* guidance = p->get_guidance_sys())
    guidance->launch(dir, force);
  else
    p->apply_force_increment(dir * force, physical_interface::IMPULSE_FORCE, zero, 0);
  if (g_world_ptr && g_world_ptr->get_the_terrain())
    g.compute_sector(*g_world_ptr->get_the_terrain(), false);

  if (sound_interface* s = g.sound_ifc())
    if (const sg_entry* loop = s->play_looping_3d_sound_grp(grenade_loop_sound, 1.0f, 1.0f))
      g.flight_sound_handle = loop->last_sound;
  if (has(RADIO_DETONATED))
    wire_to_radio(g);
  start_fly_script(g);

  live_grenades.push_back(made);
  all_grenades.push_back(made);
  // The world deletes its grenades with its entities, the weapons they were thrown by among them.
  run_at_world_end(forget_all_grenades);
  ++launch_count;
  g.tell(grenade::life_event::launched);
  throw_effect.spawn(false, g.get_abs_position(), shown.get_abs_po().get_z_facing(), this, &shown, nullptr, zero, true,
                     fire_sound_enabled());
  target_valid = false;
}

// The signal comes from the detonator the owner carries or, when none is found, from the owner
// itself. With no source or no such signal the grenade flies unwired. Its address travels as the
// callback's char pointer and is cast back in radio_detonate_callback.
void thrown_item::wire_to_radio(grenade& g)
{
  thrown_item* detonator = get_radio_detonator();
  signaller* source = detonator ? static_cast<signaller*>(detonator) : get_owner();
  if (!source)
    return;
  class signal* radio = source->signal_ptr(radio_detonate_signal);
  if (!radio)
    return;
  g.set_radio_signal(radio, radio->add_callback(radio_detonate_callback, reinterpret_cast<char*>(&g), true));
  // apply_effects does nothing at a count of 0, so each grenade wired to the detonator gives it
  // one more use.
  if (detonator)
    detonator->inc_count();
}

void thrown_item::start_fly_script(grenade& g)
{
  if (!fly_script.length() || !script::gso)
    return;
  // The section gives the bare function name: "spin" looks for "spin(entity)". When the function
  // is not found the grenade flies without a script, and no error is raised.
  const int index = script::find_function(fly_script + "(entity)");
  if (index < 0)
    return;
  vm_thread* thread = script::new_thread(index);
  if (!thread)
    return;
  script::push_arg(g.get_visual() ? g.get_visual() : &g);
  g.fly_thread = thread;
  g.fly_thread_id = thread->get_id();
  script::exec_thread(false);
}

// The grenade's model, mass, size and sounds are set once, when the pool first makes it.
void thrown_item::prepare_grenade(grenade& g)
{
  // An item with OWN_MODEL lends its own visual. Otherwise the grenade gets an instance of
  // visual_entity, with physics and collisions off. With neither, the error is reported and the
  // rest of the setup still runs.
  if (has(OWN_MODEL))
    g.copy_visrep(this);
  else if (entity* shared = visual_entity)
  {
    entity* copy = shared->make_instance(entity_id::make_unique_id(), visual_copy_flags);
    g.set_visual(copy);
    if (physical_interface* p = copy->physical_ifc())
      p->set_flag(physical_interface::ENABLED, false);
    copy->set_collisions_active(false, true);
  }
  else
    error("No visual representation for grenade: %s!", name.c_str());
  physical_interface* mine = physical_ifc();
  physical_interface* p = g.physical_ifc();
  // A mass or volume that is missing or not above 0 becomes 1.
  p->set_mass(mine && mine->get_mass() > 0.0f ? mine->get_mass() : 1.0f);
  p->set_volume(mine && mine->get_volume() > 0.0f ? mine->get_volume() : 1.0f);
  // The scale is read off the length of the drawn x axis: an item drawn at twice its size has an
  // axis 2 long and gives 2.
  g.scale = drawn_po.get_x_facing().length();
  g.set_collisions_active(false, true);
  if (sound_interface* sounds = sound_ifc())
  {
    sound_interface* s = g.sound_ifc() ? g.sound_ifc() : g.create_sound_ifc();
    s->copy(sounds);
  }
  if (g_world_ptr)
  {
    g_world_ptr->add_dynamic_instanced_entity(&g);
    g_world_ptr->guarantee_active(&g);
    if (entity* copy = g.get_visual())
      g_world_ptr->add_dynamic_instanced_entity(copy);
  }
}

// The first available grenade in the pool is used again. A new one is made and prepared only when
// none is free, so the pool grows to the largest number in use at once. The fields set at the end
// are reset for both cases, because a pooled grenade still holds the state of its last flight.
grenade* thrown_item::get_new_grenade()
{
  grenade* g = nullptr;
  for (grenade* pooled : grenade_pool->grenades)
    if (pooled && pooled->available)
    {
      g = pooled;
      break;
    }
  if (!g)
  {
    g = new grenade(entity_id::make_unique_id(), grenade_flags);
    prepare_grenade(*g);
    grenade_pool->grenades.emplace_back(g);
  }
  physical_interface* p = g->physical_ifc();
  p->set_gravity(!has(ROCKET));
  g->set_weapon(this);
  g->available = false;
  g->detonated = false;
  g->first_frame = true;
  p->clear_motion();
  g->stuck_time = 0.0f;
  return g;
}

// A rocket gets the straight direction at the length of launch_force, and zero when target and
// from coincide. Anything else gets the velocity of a lob at lob_speed.
vector3d thrown_item::calculate_target_vector(const vector3d& target, const vector3d& from) const
{
  const vector3d d = target - from;
  if (has(ROCKET))
    return normalized_if_long(d) * launch_force;
  return lob_velocity(d, lob_speed);
}

void thrown_item::spawn_mirvs(grenade::eDetonateType type, const vector3d& position, const vector3d& direction,
                              const entity* target, const vector3d& hit, const vector3d& norm)
{
  const bool releases = type == grenade::PROXIMITY || type == grenade::TIME || type == grenade::LASER ||
                        type == grenade::RADIO;
  // The test for num_mirvs also protects the division of the full circle below.
  if (!mirv_item || num_mirvs <= 0 || !releases)
    return;
  vector3d forward{0.0f, 1.0f, 0.0f};
  vector3d side{1.0f, 0.0f, 0.0f};
  if (has(LOCAL_MIRV_SPAWN))
  {
    po frame;
    frame.set_facing(direction);
    forward = frame.get_z_facing();
    side = frame.get_x_facing();
  }
  // The weights set the angle between the first mirv and the forward axis. With both at 1 and the
  // default axes it leaves at 45 degrees, about (0.71, 0.71, 0).
  vector3d v = normalized_if_long(side * side_weight + forward * forward_weight);
  po step;
  // The mirvs are spread evenly around the forward axis: four of them are 90 degrees apart, about
  // 1.571 radians.
  step.set_rot(forward, 360.0f / static_cast<float>(num_mirvs) * degrees_to_radians);
  for (int i = 0; i < num_mirvs; ++i)
  {
    target_ent = const_cast<entity*>(target);
    target_hit = hit;
    target_norm = norm;
    target_valid = true;
    if (mirv_item->launch_spread > 0.0f)
      v = spread(v, mirv_item->launch_spread);
    mirv_item->spawn_grenade(v, mirv_item->launch_force, true, position);
    v = step.non_affine_slow_xform(v);
  }
}

// Null unless this item is RADIO_DETONATED, has a detonator name and an owner, and the owner
// carries a thrown item of that name. make_radio_detonator stores the name in upper case.
thrown_item* thrown_item::get_radio_detonator() const
{
  const entity* owner = get_owner();
  if (!has(RADIO_DETONATED) || !radio_detonator_name.length() || !owner)
    return nullptr;
  item* found = owner->find_item_by_name(radio_detonator_name);
  return found && found->is_a_thrown_item() ? static_cast<thrown_item*>(found) : nullptr;
}

void radio_detonate_callback(signaller*, const char* parameter)
{
  auto* g = reinterpret_cast<grenade*>(const_cast<char*>(parameter));
  // The grenade may be gone by the time the signal is raised. Until the world confirms the entity,
  // the pointer is only compared and nothing is read through it.
  if (g_world_ptr && g_world_ptr->is_entity_valid(g))
    g->detonate(grenade::RADIO, nullptr);
}
