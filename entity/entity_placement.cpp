/*
 * Places entities in world space by converting to the parent-relative transform they store. A
 * world transform is the relative one times the parent's, so each setter multiplies by the
 * parent's inverse.
 */
#include "entity/entity_placement.h"

#include "entity/entity.h"

void entity_set_abs_position(entity* e, const vector3d& p)
{
  const bone* parent = e->has_parent() ? e->link_ifc()->get_parent() : nullptr;
  po rel = e->get_rel_po();
  rel.set_position(parent ? parent->get_abs_po().inverse_xform(p) : p);
  e->set_rel_po(rel);
}

void entity_set_abs_po(entity* e, const po& p)
{
  const bone* parent = e->has_parent() ? e->link_ifc()->get_parent() : nullptr;
  e->set_rel_po(parent ? p * parent->get_abs_po().inverse() : p);
}

void entity_set_abs_parent(entity* e, entity* parent)
{
  link_interface* link = e->link_ifc();
  if (!link)
    return;
  if (parent)
  {
    if (link->get_parent() == parent)
      return;
    // Read before the link changes, since the world transform depends on the parent.
    const po world = e->get_abs_po();
    link->set_parent(parent);
    // If the link did not take the parent, the relative transform must stay as it was.
    if (link->get_parent() != parent)
      return;
    e->set_rel_po(world * parent->get_abs_po().inverse());
    return;
  }
  if (!link->get_parent())
    return;
  const po world = e->get_abs_po();
  link->set_parent(nullptr);
  e->set_rel_po(world);
}

float entity_to_entity_distance_sq(entity* a, entity* b)
{
  return (a->get_abs_position() - b->get_abs_position()).length2();
}

void get_corrected_axis_info(const entity* e, vector3d& x, vector3d& y, vector3d& z)
{
  // A null entity leaves the outputs untouched.
  if (!e)
    return;
  const po& w = e->get_abs_po();
  if (e->get_bone_idx() < 0)
  {
    x = w.get_x_facing();
    y = w.get_y_facing();
    z = w.get_z_facing();
    return;
  }
  // Swapping two axes and negating all three keeps the handedness.
  x = -w.get_y_facing();
  y = -w.get_x_facing();
  z = -w.get_z_facing();
}
