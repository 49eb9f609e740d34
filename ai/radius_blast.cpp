/*
 * Visits the entities around a point and sends each down one of two paths: one with a brain can
 * take damage, one without gets a push from its physics. The source's brain is fetched once and
 * handed to each visit, and the source itself is skipped. Damage and force are passed on
 * unchanged, whatever the distance.
 */
#include "ai/radius_blast.h"

#include "ai/ai_interface.h"
#include "core/pstring.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "world/region_queries.h"
#include "world/world_dynamics_system.h"


namespace
{
// The physics component reads a point this far out as no point at all.
const vector3d no_point{1e11f, 1e11f, 1e11f};

// The upward unit added before normalizing tilts the push without changing its size: a level
// direction (1, 0, 0) becomes about (0.71, 0.71, 0).
void blast_one(entity& e, entity* source, const ai_interface* source_brain, int damage, const vector3d& point,
               const vector3d& d, float force)
{
  const ai_interface* brain = e.ai_ifc();
  if (brain)
  {
    // This also guards the unchecked damage_ifc() call below.
    if (!source_brain || !e.damage_ifc() || !e.is_alive() || !brain->is_enemy(source_brain))
      return;
    if (e.is_hero() && e.sound_ifc())
      e.sound_ifc()->play_3d_sound_grp(pstring("PAIN"), 1.0f, 1.0f);
    e.damage_ifc()->apply_damage(source, damage, DAMAGE_BLAST, point, d, 0, pstring(), vector3d(0.0f, 0.0f, 0.0f));
  }
  else if (physical_interface* p = e.physical_ifc())
    p->apply_force_increment(normalized(d + vector3d(0.0f, 1.0f, 0.0f)) * force,
                             physical_interface::IMPULSE_FORCE, no_point, 1);
}
} // namespace

void apply_radius_blast_force(entity* source, int damage, const vector3d& point, float radius, float force)
{
  const ai_interface* source_brain = source ? source->ai_ifc() : nullptr;
  for_each_visible_entity_within(g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr, point, radius,
                                 [&](entity& e) {
                                   if (&e != source)
                                     blast_one(e, source, source_brain, damage, point,
                                               normalized(e.get_abs_position() - point), force);
                                 });
}
