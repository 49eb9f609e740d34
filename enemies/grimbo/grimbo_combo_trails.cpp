/*
 * Lights motion trails on the hands and feet of a body while its current combo move flags those
 * limbs. One pass hangs a pair of marker entities on the bones of each limb; the per-move update
 * then compares the move's flags with each trail's state and starts or stops it. The markers are
 * shared between the methods as script handles and looked up again at each use, so nothing lights
 * until they have been made.
 */
#include "enemies/grimbo/grimbo_combo_trails.h"

#include "ai/ai_combo_data.h"
#include "ai/combo_move_ai_action.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "level/entity_maker.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <string>

namespace
{
constexpr unsigned int combo_trail_marker_status = 0x01;
constexpr float combo_trail_interval = 0.05f;
constexpr int combo_trail_samples = 6;
constexpr const char* combo_trail_marker_file = "items\\entities\\marker";

// Start and end bone of each limb's trail, and the combo move flag that lights it.
struct combo_trail_limb
{
  const char* start_bone;
  const char* end_bone;
  uint32_t move_flag;
};
// Row n goes with markers and colours 2n and 2n + 1: the right foot, row 2, uses 4 and 5.
constexpr combo_trail_limb combo_trail_limbs[grimbo_combo_trails::limb_count] = {
    {"BIP01 R HAND", "BIP01 R FOREARM", combo_move::r_hand},
    {"BIP01 L HAND", "BIP01 L FOREARM", combo_move::l_hand},
    {"BIP01 R FOOT", "BIP01 R CALF", combo_move::r_foot},
    {"BIP01 L FOOT", "BIP01 L CALF", combo_move::l_foot},
};
} // namespace

grimbo_combo_trails::grimbo_combo_trails()
{
  const auto a = static_cast<unsigned char>(static_cast<int>(alpha));
  for (int limb = 0; limb < limb_count; ++limb)
  {
    colours[2 * limb] = color32(70, 135, 89, a);
    colours[2 * limb + 1] = color32(255, 237, 70, a);
  }
}

// A body without a skeleton has no limbs to light.
void grimbo_combo_trails::make(entity* me, const char* goal_label)
{
  if (!g_entity_maker || !me || !me->is_a_conglomerate())
    return;
  std::string missing;
  bool file_failed = false;
  for (int i = 0; i < marker_count; ++i)
  {
    // Even markers take the start bone and odd ones the end bone, so i = 5 gives row 2 and "BIP01
    // R CALF".
    const combo_trail_limb& limb = combo_trail_limbs[i / 2];
    const char* bone_name = i % 2 == 0 ? limb.start_bone : limb.end_bone;
    entity* bone = static_cast<conglomerate*>(me)->get_member(stringx(bone_name));
    if (!bone)
    {
      // Names are gathered so that one warning lists them all; the limb stays dark, as update
      // needs both its markers.
      missing += std::string(missing.empty() ? "'" : ", '") + bone_name + "'";
      continue;
    }
    // After one failure no more markers are tried, but the loop runs on to find the remaining
    // missing bones.
    entity* made = file_failed ? nullptr
                               : g_entity_maker->create_entity_or_subclass(
                                     stringx(combo_trail_marker_file), entity_id::make_unique_id(), po_identity_matrix,
                                     stringx(), combo_trail_marker_status, nullptr);
    if (!made)
    {
      file_failed = true;
      continue;
    }
    if (made->link_ifc())
      made->link_ifc()->set_parent(bone);
    markers[i] = script_handles::of(made);
  }
  if (!missing.empty())
    warning("%s: %s has no limb bones %s for its trail markers", goal_label, me->get_name().c_str(), missing.c_str());
  if (file_failed)
    warning("%s: trail marker '%s' for %s could not be made", goal_label, combo_trail_marker_file,
            me->get_name().c_str());
}

entity* grimbo_combo_trails::marker(int index) const
{
  if (index < 0 || index >= marker_count)
    return nullptr;
  return script_handles::find_as<entity>(markers[index]);
}

void grimbo_combo_trails::update(const combo_move_ai_action* combo)
{
  // Without a combo no move can clear the flags, so trails still lit are ended here.
  if (!combo)
  {
    disable();
    return;
  }
  const uint32_t flags = combo->get_current_move().move_flags;
  for (int limb = 0; limb < limb_count; ++limb)
  {
    entity* start = marker(2 * limb);
    entity* end = marker(2 * limb + 1);
    if (!start || !end)
      continue;
    // Only a change of state acts, so repeated calls during one move don't restart its trail.
    const bool lit = (flags & combo_trail_limbs[limb].move_flag) != 0;
    if (lit && !start->is_motion_trailed())
    {
      if (g_world_ptr && g_world_ptr->get_the_terrain())
        start->compute_sector(*g_world_ptr->get_the_terrain(), false);
      start->activate_motion_trail(start, end, colours[2 * limb], colours[2 * limb + 1], static_cast<int>(alpha),
                                   combo_trail_interval, combo_trail_samples, flag);
    }
    else if (!lit && start->is_motion_trailed())
      start->kill_motion_trail();
  }
}

// Needs just the start marker, which carries the trail, so it also ends one whose end marker is
// gone.
void grimbo_combo_trails::disable()
{
  for (int limb = 0; limb < limb_count; ++limb)
    if (entity* start = marker(2 * limb); start && start->is_motion_trailed())
      start->kill_motion_trail();
}
