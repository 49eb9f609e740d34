#include "items/thrown_item.h"

#include "core/script_handle.h"
#include "entity/conglomerate.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "items/guidance_system.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cmath>

namespace
{
std::vector<thrown_item*>& launched_items()
{
  static std::vector<thrown_item*> grenades;
  return grenades;
}

// Below this a distance or a speed counts as none.
constexpr float tiny = 1e-5f;
} // namespace

thrown_item::thrown_item(const entity_id& id, unsigned int flags, bool live_grenade)
    : handheld_item(id, ITEM, flags), live(live_grenade)
{
  if (live)
    launched_items().push_back(this);
}

thrown_item::~thrown_item()
{
  if (live)
    std::erase(launched_items(), this);
}

// The list changes as grenades go, so a copy is walked.
void thrown_item::clear_all()
{
  // Each clear takes its grenade off the list.
  while (!all_grenades.empty())
    all_grenades.front()->clear(false);
  const std::vector<thrown_item*> grenades = launched_items();
  for (thrown_item* g : grenades)
    if (g_world_ptr)
      g_world_ptr->destroy_entity(g);
}

const std::vector<thrown_item*>& thrown_item::get_live_grenades() { return launched_items(); }

void thrown_item::intercept()
{
  std::erase(launched_items(), this);
  live = false;
  set_visible(false);
}

const entity* thrown_item::hand_bone() const
{
  const entity* holder = get_owner();
  if (holder && holder->is_a_conglomerate())
    if (const entity* limb = static_cast<const conglomerate*>(holder)->get_member(drawn_limb))
      return limb;
  return holder;
}

vector3d thrown_item::invert_launch_vec(const vector3d& v) const
{
  const entity* bone = hand_bone();
  return bone ? bone->get_abs_po().non_affine_inverse_xform(v) : v;
}

vector3d thrown_item::transform_launch_vec(const vector3d& v) const
{
  const entity* bone = hand_bone();
  return bone ? bone->get_abs_po().non_affine_slow_xform(v) : v;
}

vector3d thrown_item::calculate_target_vector(const vector3d& start, const vector3d& target) const
{
  const vector3d d = target - start;
  const float across = std::sqrt(d.x * d.x + d.z * d.z);
  const float s2 = launch_speed * launch_speed;
  if (launch_speed <= tiny || d.length() <= tiny)
    return {0.0f, 0.0f, 0.0f};
  if (across <= tiny)
    return d.y < 0.0f || s2 >= 2.0f * g_gravity * d.y ? vector3d{0.0f, d.y < 0.0f ? -launch_speed : launch_speed, 0.0f}
                                                        : vector3d{0.0f, 0.0f, 0.0f};
  const float reach = s2 * s2 - g_gravity * (g_gravity * across * across + 2.0f * d.y * s2);
  if (reach < 0.0f)
    return {0.0f, 0.0f, 0.0f};
  const float pitch = std::atan((s2 - std::sqrt(reach)) / (g_gravity * across));
  const float ahead = launch_speed * std::cos(pitch) / across;
  return {d.x * ahead, launch_speed * std::sin(pitch), d.z * ahead};
}

thrown_item* thrown_item::get_last_grenade() const { return script_handles::find_as<thrown_item>(last_grenade); }

void thrown_item::guide(thrown_item& grenade) const
{
  auto* rocket = static_cast<rocket_guidance_sys*>(
      grenade.physical_ifc()->create_guidance_sys(guidance_system::GUIDANCE_ROCKET));
  if (!target_valid)
    return;
  if (guided)
    rocket->set_target(target_ent);
  rocket->set_target_point(target_hit);
}

void thrown_item::apply_effects(entity* user)
{
  item::apply_effects(user);
  if (!g_world_ptr)
    return;
  auto* grenade = new thrown_item(entity_id::make_unique_id(), 0);
  grenade->name = name;
  grenade->usage_type = usage_type;
  const entity* from = hand_bone();
  entity_set_abs_position(grenade, from ? from->get_abs_position() : get_abs_position());
  physical_interface* flight = grenade->create_physical_ifc();
  flight->set_gravity(true);
  flight->set_velocity(transform_launch_vec(launch_dir) * launch_speed);
  if (guided || point_guided)
    guide(*grenade);
  g_world_ptr->add_item(grenade);
  last_grenade = script_handles::of(grenade);
}

void thrown_item::spawn_grenade(vector3d, float, bool, const vector3d&) {}

// The mirvs fan out evenly about the forward axis: world up, or the detonation direction
// with the local spawn flag.
void thrown_item::spawn_mirvs(grenade::eDetonateType type, const vector3d& position, const vector3d& direction,
                              const entity* target, const vector3d& hit, const vector3d& norm)
{
  const bool releases = type == grenade::PROXIMITY || type == grenade::TIME || type == grenade::LASER ||
                        type == grenade::RADIO;
  if (!mirv_item || num_mirvs <= 0 || !releases)
    return;
  vector3d forward = YVEC;
  vector3d side = XVEC;
  if (has(LOCAL_MIRV_SPAWN))
  {
    po frame;
    frame.set_facing(direction);
    forward = frame.get_z_facing();
    side = frame.get_x_facing();
  }
  vector3d v = side * side_weight + forward * forward_weight;
  if (v.length2() > 1e-10f)
    v.normalize();
  po step;
  step.set_rot(forward, 360.0f / static_cast<float>(num_mirvs) * 0.017453292f);
  for (int i = 0; i < num_mirvs; ++i)
  {
    target_ent = const_cast<entity*>(target);
    target_hit = hit;
    target_norm = norm;
    target_valid = true;
    mirv_item->spawn_grenade(v, mirv_item->launch_force, true, position);
    v = step.non_affine_slow_xform(v);
  }
}

thrown_item* thrown_item::get_radio_detonator() const
{
  if (!has(RADIO_DETONATED) || radio_detonator_name.length() == 0 || !get_owner())
    return nullptr;
  return dynamic_cast<thrown_item*>(get_owner()->find_item_by_name(radio_detonator_name));
}

void radio_detonate_callback(signaller*, const char* parameter)
{
  auto* g = reinterpret_cast<grenade*>(const_cast<char*>(parameter));
  if (g_world_ptr && g_world_ptr->is_entity_valid(g))
    g->detonate(grenade::RADIO, nullptr);
}
