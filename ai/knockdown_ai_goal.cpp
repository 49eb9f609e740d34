/*
 * Carries a knockdown hit from the vote to the moment the character lies prone. The vote notices
 * the hit and stores the flattened blow direction, which entry uses to choose the front or back
 * set of animations and the turn. The frame step then waits for the launch to end, plays the
 * landing, and lays the character prone. The knocked flag holds the top priority from entry until
 * that last step.
 */
#include "ai/knockdown_ai_goal.h"

#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"

namespace
{
constexpr int knockdown_slot = 9;
constexpr float knockdown_priority = 1000.9f;
} // namespace

knockdown_ai_goal::knockdown_ai_goal(ai_interface* owner_in) : ai_goal(owner_in) { type_name = pstring("knockdown"); }

ai_goal* knockdown_ai_goal::make_copy(ai_interface* to) const { return new knockdown_ai_goal(to); }

float knockdown_ai_goal::calculate_priority(float)
{
  priority = 0.0f;
  // Tested first, so a further hit during the fall does not overwrite knock_dir.
  if (knocked)
    priority = knockdown_priority;
  else if (!owner->get_grapple_owner() && owner->get_flag(ai_interface::flag_knockdowns) && !owner->is_prone() &&
           owner->get_flag(ai_interface::flag_hit) && owner->get_hit_info().type == DAMAGE_KNOCKDOWN)
  {
    knock_dir = owner->get_hit_info().direction;
    knock_dir.y = 0.0f;
    knock_dir.normalize();
    priority = knockdown_priority;
  }
  if (!in_service)
    knocked = false;
  return priority;
}

void knockdown_ai_goal::play(const char* front, const char* back)
{
  anim_ai_action* a = anim_ai_action::acquire(this);
  a->setup(stringx(knock_front ? front : back), knockdown_slot, stringx(), false, false, true, true, false, 1.0f);
  add_action(a);
}

void knockdown_ai_goal::going_into_service()
{
  in_service = true;
  entity& e = *get_my_entity();
  // A character that dies from the blow first puts down whoever it carries, and below leaves what
  // it rides.
  if (ai_interface* slave = owner->get_grapple_slave(); slave && !e.is_alive())
  {
    if (entity* carried = slave->get_my_entity())
      carried->raise_signal(entity::PUT_DOWN);
    owner->release_grapple_slave(true, false);
  }
  if (owner->get_vehicle_slave() && !e.is_alive())
    owner->dismount_vehicle();
  owner->stop_movement(true);
  knocked = true;
  landing = false;
  // A blow along the facing fells it forwards. Facing +z, a blow towards +z gives a dot of 1, so
  // it falls on its front, turned towards +z; a blow towards -z gives -1, so it falls on its back
  // and still faces +z, against the blow.
  knock_front = dot(knock_dir, e.get_abs_po().get_facing()) > 0.0f;
  const vector3d p = e.get_abs_position();
  owner->apply_rotation(owner->get_xz_rotation_to_point(knock_front ? p + knock_dir : p - knock_dir), false);
  play("EXPLODE_LAUNCH_FRONT", "EXPLODE_LAUNCH_BACK");
  owner->set_flag(ai_interface::flag_laid_while_prone, false);
  owner->set_flag(ai_interface::flag_head_forced_off, true);
}

float knockdown_ai_goal::frame_advance(float dt)
{
  ai_goal::frame_advance(dt);
  if (has_actions())
    return priority;
  if (!landing)
  {
    dump_actions();
    landing = true;
    if (physical_interface* phys = get_my_entity()->physical_ifc())
      phys->set_flag(physical_interface::FROM_ENTITY_FILE, true);
    play("EXPLODE_LAND_FRONT", "EXPLODE_LAND_BACK");
    return priority;
  }
  // Letting go of knocked ends this goal's hold on the vote, and the prone state set next is what
  // the prone goal votes on.
  knocked = false;
  owner->lay_prone(knock_front);
  owner->set_flag(ai_interface::flag_knocked_down, true);
  owner->flags2 &= ~ai_interface::flags2_item_explosion;
  return priority;
}

void knockdown_ai_goal::going_out_of_service()
{
  knocked = landing = false;
  owner->set_flag(ai_interface::flag_head_forced_off, false);
  ai_goal::going_out_of_service();
}
