#include "ai/exploded_ai_goal.h"

#include "ai/ai_interface.h"
#include "ai/ai_locomotion_crawl.h"
#include "ai/anim_ai_action.h"
#include "ai/death_ai_goal.h"
#include "core/chunk_file.h"
#include "core/random.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "entity/time_interface.h"
#include "world/capsule_alter_sys.h"
#include "geometry/collision_geometry.h"
#include "world/intersection_queries.h"
#include "world/world_dynamics_system.h"

#include <cmath>

namespace
{
constexpr int explode_slot = 9;
const vector3d no_vector{0.0f, 0.0f, 0.0f};

vector3d horizontal_unit(vector3d v)
{
  v.y = 0.0f;
  return v.normalize();
}

bool explode_ray_hits(const vector3d& from, const vector3d& to, region_node* region)
{
  vector3d hit;
  vector3d normal;
  return find_intersection(from, to, region, QUERY_SKIP_CAPSULES | QUERY_TERRAIN | QUERY_ENTITY_COLLISION, &hit,
                           &normal, nullptr, nullptr);
}

void zero_motion(physical_interface& phys)
{
  phys.set_velocity(no_vector);
  phys.set_acceleration_factor(no_vector);
  phys.set_acceleration_correction_factor(no_vector, 0);
  phys.set_last_acceleration_correction_factor(no_vector);
}
} // namespace

exploded_ai_goal::exploded_ai_goal(ai_interface* owner_in) : ai_goal(owner_in) { type_name = pstring("exploded"); }

ai_goal* exploded_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new exploded_ai_goal(to);
  g->copy_data(*this);
  return g;
}

void exploded_ai_goal::copy_data(const exploded_ai_goal& from)
{
  stay_on_vehicle = from.stay_on_vehicle;
  launch_force_mod = from.launch_force_mod;
  gravity_mod = from.gravity_mod;
  max_fall_duration = from.max_fall_duration;
}

bool exploded_ai_goal::may_explode()
{
  const entity* e = get_my_entity();
  if ((owner->flags2 & ai_interface::flags2_dodging) &&
      ((in_service && (owner->flags2 & ai_interface::flags2_item_explosion)) || owner->get_hit_info().get_weapon()))
    return false;
  flight_over = !on_vehicle && exploding &&
                (launch_pos.y - e->get_abs_position().y > 4.0f || fall_timer >= max_fall_duration);
  if (owner->get_grapple_owner() || !owner->get_flag(ai_interface::flag_knockdowns) || !e->physical_ifc())
    return false;
  if (exploding && !flight_over)
    return true;
  const int type = owner->get_hit_info().type;
  return owner->get_flag(ai_interface::flag_hit) && (type == DAMAGE_BLAST || type == DAMAGE_EXPLOSIVE);
}

void exploded_ai_goal::compute_launch()
{
  const damage_info& hit = owner->get_hit_info();
  if (hit.second.length2() > 0.01f)
  {
    launch_force = hit.second.length();
    launch_dir = normalized(hit.second);
    force_from_hit = true;
    return;
  }
  launch_dir = horizontal_unit(hit.direction);
  const physical_interface* phys = get_my_entity()->physical_ifc();
  launch_force = 6.0f * (phys ? phys->get_mass() : 1.0f) * launch_force_mod;
  force_from_hit = false;
}

float exploded_ai_goal::calculate_priority(float)
{
  priority = 0.0f;
  // The reset at the end runs however the vote ends: a dodge lasts the frame it is reported.
  if (may_explode())
  {
    if (!exploding)
      compute_launch();
    priority = exploding || launch_force > 0.001f ? 1001.0f : 0.0f;
  }
  if (!in_service)
    exploding = false;
  owner->flags2 &= ~ai_interface::flags2_dodging;
  return priority;
}

void exploded_ai_goal::play(const char* front, const char* back)
{
  anim_ai_action* a = anim_ai_action::acquire(this);
  a->setup(stringx(launch_front ? front : back), explode_slot, stringx(), false, false, true, true, false, 1.0f);
  add_action(a);
}

void exploded_ai_goal::going_into_service()
{
  in_service = true;
  entity& e = *get_my_entity();
  const damage_info& hit = owner->get_hit_info();
  const bool from_item = owner->get_flag(ai_interface::flag_hit) && hit.get_weapon();
  if (owner->get_flag(ai_interface::flag_hit) && hit.get_attacker() && !hit.get_weapon())
    e.add_collision_ignorance(hit.get_attacker());
  owner->flags2 = from_item ? (owner->flags2 | ai_interface::flags2_item_explosion)
                            : (owner->flags2 & ~ai_interface::flags2_item_explosion);
  fall_timer = 0.0f;
  if (ai_interface* slave = owner->get_grapple_slave(); slave && !e.is_alive())
  {
    if (entity* carried = slave->get_my_entity())
      carried->raise_signal(entity::PUT_DOWN);
    owner->release_grapple_slave(true, false);
  }
  if (owner->get_vehicle_slave() && (!stay_on_vehicle || !e.is_alive()))
    owner->dismount_vehicle();
  exploding = true;
  flying = landing = flight_over = false;
  launch_front = dot(launch_dir, e.get_abs_po().get_facing()) > 0.0f;
  const stringx launch = launch_front ? launch_anim_front : launch_anim_back;
  if (ai_interface* vehicle = owner->get_vehicle_slave())
  {
    on_vehicle = true;
    owner->play_animation(pstring(vehicle->get_vehicle_name() + "_" + launch), explode_slot, 0x209, nullptr, true);
    vehicle->play_animation(pstring(launch), explode_slot, 0x209, nullptr, true);
  }
  else
  {
    launch_pos = e.get_abs_position();
    on_vehicle = false;
    owner->stop_movement(true);
    ai_locomotion* loco = owner->get_locomotion();
    if (loco && loco->get_type() == ai_locomotion::CRAWL)
      static_cast<ai_locomotion_crawl*>(loco)->detach();
    physical_interface* phys = e.physical_ifc();
    saved_gravity_multiplier = phys ? phys->get_gravity_multiplier() : 1.0f;
    const vector3d toward = launch_front ? launch_pos + launch_dir : launch_pos - launch_dir;
    owner->apply_rotation(owner->get_xz_rotation_to_point(toward), false);
    anim_ai_action* a = anim_ai_action::acquire(this);
    a->setup(launch, explode_slot, stringx(), false, false, true, true, false, 1.0f);
    add_action(a);
    if (entity_anim_tree* t = e.anim_finished(explode_slot) ? nullptr : e.get_anim_tree(explode_slot))
      t->frame_advance(0.0f, false);
    const vector3d up_before = e.get_abs_po().get_y_facing();
    if (phys)
      launch_body(e, *phys, up_before);
    owner->set_flag(ai_interface::flag_laid_while_prone, owner->is_prone());
    bounces = 0;
    lift_crouched(e, up_before);
  }
  owner->set_flag(ai_interface::flag_head_forced_off, true);
  owner->flags2 |= ai_interface::flags2_exploding;
  if (e.is_hero() && tarnok::random() < 0.25f)
    g_matrix_emulator.enter_the_matrix(1.25f, 0.075f);
}

void exploded_ai_goal::launch_body(entity& e, physical_interface& phys, const vector3d& up_before)
{
  phys.set_adv_standing(false);
  phys.set_always_standing(false);
  stand_body_upright(e);
  phys.manage_standing(false);
  phys.set_flag(physical_interface::ENABLED, true);
  phys.set_flag(physical_interface::FROM_ENTITY_FILE | physical_interface::EXT_COLLIDED_LAST_FRAME |
                    physical_interface::COLLIDED_THIS_FRAME,
                false);
  saved_gravity = phys.is_flagged(physical_interface::GRAVITY);
  phys.set_gravity(true);
  phys.set_gravity_multiplier(gravity_mod);
  vector3d v = launch_dir * launch_force;
  if (!force_from_hit && up_before.y > 0.0f)
    v.y += phys.get_mass() * 0.75f * g_gravity;
  zero_motion(phys);
  phys.set_flag(physical_interface::KEEP_HORIZONTAL_VELOCITY, false);
  phys.apply_force_increment(v, physical_interface::IMPULSE_FORCE, no_vector, 0);
}

void exploded_ai_goal::lift_crouched(entity& e, const vector3d& up_before)
{
  vector3d p = e.get_abs_position();
  if (owner->get_flag(ai_interface::flag_crouched))
  {
    region_node* region = e.get_primary_region();
    if (!explode_ray_hits(p, p + up_before, region))
      p = p + up_before;
    else if (!explode_ray_hits(p, p - up_before, region))
      p = p - up_before;
    entity_set_abs_position(&e, p);
  }
  const float frame = g_world_ptr ? g_world_ptr->get_frame_time() : 0.0f;
  if (frame > 0.0f)
    e.set_frame_delta_trans(p - launch_pos, frame);
  launch_pos = p;
  if (capsule_alter_sys* c = owner->get_capsule_alter())
    c->adjust_colgeom(true);
  if (physical_interface* phys = e.physical_ifc())
  {
    vector3d none = no_vector;
    phys->add_position_increment(none, true);
  }
  e.set_collisions_active(true, true);
}

bool exploded_ai_goal::wall_contact(const entity& e, const physical_interface& phys, vector3d& normal) const
{
  if (!phys.is_flagged(physical_interface::EXT_COLLIDED_LAST_FRAME))
    return false;
  const entity* other = phys.get_last_collided_entity();
  if (other && other->get_colgeom() && other->get_colgeom()->get_type() == collision_geometry::CAPSULE)
    return false;
  normal = phys.get_last_collision_normal();
  if (normal.length2() > 1e-10f)
    normal.normalize();
  if (normal.length2() <= 0.01f)
    normal = normalized(e.get_last_position() - e.get_abs_position());
  return true;
}

bool exploded_ai_goal::has_landed(entity& e, const physical_interface& phys) const
{
  if (landing || phys.is_effectively_standing())
    return true;
  vector3d normal;
  if (wall_contact(e, phys, normal) && dot(normal, YVEC) >= 0.75f)
    return true;
  region_node* region = e.get_primary_region();
  if (!region || phys.get_velocity().y >= 0.0f)
    return false;
  const bool collisions = e.are_collisions_active();
  e.set_collisions_active(false, false);
  const vector3d p = e.get_abs_position();
  const bool hit = explode_ray_hits(p, p - YVEC * 1.5f, region);
  e.set_collisions_active(collisions, false);
  return hit;
}

float exploded_ai_goal::frame_advance(float dt)
{
  owner->flags2 |= ai_interface::flags2_no_wound;
  ai_goal::frame_advance(dt);
  entity& e = *get_my_entity();
  if (on_vehicle)
  {
    if (e.anim_finished(explode_slot))
      exploding = false;
    return priority;
  }
  physical_interface* phys = e.physical_ifc();
  if (!phys)
    return priority;
  const bool landed = has_landed(e, *phys);
  phys->set_allow_manage_standing(landed || landing || bounces > 0 ||
                                  (phys->get_velocity().y < 1.0f && phys->get_acceleration_factor().y <= 0.0f));
  if (!has_actions() && !flying && !landing && !landed)
  {
    flying = true;
    play("EXPLODE_FLY_FRONT", "EXPLODE_FLY_BACK");
  }
  vector3d normal;
  if (bounces < 1 && !landing && !landed && wall_contact(e, *phys, normal) && std::fabs(dot(normal, YVEC)) < 0.75f)
  {
    dump_actions();
    launch_front = dot(normal, e.get_abs_po().get_facing()) > 0.0f;
    play("EXPLODE_FLY_FRONT", "EXPLODE_FLY_BACK");
    phys->apply_force_increment(horizontal_unit(normal) * (0.5f * launch_force), physical_interface::IMPULSE_FORCE,
                                no_vector, 0);
    ++bounces;
  }
  if (exploding && !landing && landed)
  {
    dump_actions();
    landing = true;
    phys->set_flag(physical_interface::FROM_ENTITY_FILE, true);
    if (sound_interface* s = e.sound_ifc())
      s->play_3d_sound_grp(pstring("KNOCK_DOWN"), 1.0f, 1.0f);
    if (owner->get_grapple_slave())
      play("EXPLODE_LAND_TO_STAND_FRONT", "EXPLODE_LAND_TO_STAND_BACK");
    else
      play("EXPLODE_LAND_FRONT", "EXPLODE_LAND_BACK");
    ++bounces;
  }
  fall_timer = landing ? 0.0f : fall_timer + dt;
  if (!has_actions() && landing)
  {
    if (!owner->get_grapple_slave())
    {
      owner->lay_prone(launch_front);
      owner->set_flag(ai_interface::flag_knocked_down, true);
    }
    exploding = false;
  }
  return priority;
}

void exploded_ai_goal::going_out_of_service()
{
  exploding = false;
  owner->set_flag(ai_interface::flag_head_forced_off, false);
  owner->flags2 &= ~ai_interface::flags2_exploding;
  entity& e = *get_my_entity();
  e.clear_collision_ignorance();
  fall_timer = 0.0f;
  if (on_vehicle)
  {
    if (ai_interface* vehicle = owner->get_vehicle_slave(); vehicle && vehicle->get_my_entity())
      vehicle->get_my_entity()->kill_anim(explode_slot);
    e.kill_anim(explode_slot);
  }
  else if (physical_interface* phys = e.physical_ifc())
  {
    phys->set_gravity_multiplier(saved_gravity_multiplier);
    phys->set_gravity(saved_gravity);
    phys->set_allow_manage_standing(true);
    if (!saved_gravity)
      zero_motion(*phys);
  }
  force_from_hit = false;
  // Cleared with the flight, as the goals built on it expect.
  owner->set_flag(0x10000000, false);
  ai_goal::going_out_of_service();
}

void exploded_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (keyword == "stay_on_vehicle" || keyword == "dismount_vehicle")
    stay_on_vehicle = keyword == "stay_on_vehicle";
  else if (keyword == "launch_force_mod")
    serial_in(f, &launch_force_mod);
  else if (keyword == "gravity_mod")
    serial_in(f, &gravity_mod);
  else if (keyword == "max_fall_duration")
    serial_in(f, &max_fall_duration);
  else
    ai_goal::handle_chunk(f, keyword);
}
