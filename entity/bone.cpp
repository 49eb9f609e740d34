/*
 * Keeps a tree of bones whose absolute transforms are worked out from the relative ones. Changing
 * a transform or a parent marks the bone and its descendants dirty; update_abs_po_reverse then
 * settles one bone by way of its dirty ancestors, while update_abs_po settles a whole subtree
 * downwards. Each change also takes a new stamp, by which the cached inverse is known to be out of
 * date.
 */
#include "entity/bone.h"

#include "core/error.h"

#include <cstring>

std::vector<const bone*>* bone::change_log = nullptr;
std::vector<const bone*>* bone::reach_log = nullptr;

namespace
{
std::uint64_t last_placement_stamp = 0;
} // namespace

bone::bone() : abs_po(&rel_po), link(new link_interface(this)), bone_flags(BONE_DIRTY) { new_placement_stamp(); }

void bone::new_placement_stamp() const { placement_stamp = ++last_placement_stamp; }

// False for absolute storage the link does not own, which other code can write without a new
// stamp; set_rel_po and get_abs_po_inverse then rely on neither an equal value nor the stamp.
bool bone::abs_po_derived() const { return abs_po == &rel_po || !link || link->owns_abs_po; }

bone::~bone()
{
  // link stays set while its destructor runs, because dirty_family walks the children through it.
  delete link;
  link = nullptr;
}

void bone::set_bone_flag(bone_flags_t f, bool on) const
{
  if (on)
    bone_flags |= f;
  else
    clear_bone_flag(f);
}

void bone::set_rel_po(const po& p)
{
  if (abs_po_derived() && std::memcmp(&rel_po, &p, sizeof p) == 0)
    return;
  rel_po = p;
  dirty_family(false);
  po_changed();
}

void bone::dirty_family(bool force)
{
  if (change_log)
    change_log->push_back(this);
  bone_flags |= BONE_DIRTY;
  new_placement_stamp();
  if (!link)
    return;
  // A dirty child is passed over because its descendants were marked along with it; force
  // overrides this for the direct children only.
  for (bone* child = link->get_first_child(); child; child = child->link->get_next_sibling())
    if (force || !child->get_bone_flag(BONE_DIRTY))
      child->dirty_family(false);
}

void bone::update_abs_po_reverse() const
{
  if (link && abs_po != &rel_po)
  {
    if (bone* p = link->get_parent())
    {
      if (p->get_bone_flag(BONE_DIRTY))
        p->update_abs_po_reverse();
      fast_po_mul(*abs_po, rel_po, *p->abs_po);
    }
    else
      *abs_po = rel_po;
    new_placement_stamp();
  }
  clear_bone_flag(BONE_DIRTY);
}

void bone::update_abs_po(bool)
{
  if (link)
  {
    if (bone* p = link->get_parent())
      fast_po_mul(*abs_po, rel_po, p->get_abs_po());
    else if (abs_po != &rel_po)
      *abs_po = rel_po;
    new_placement_stamp();
  }
  // Clean before the children read this transform, so they don't recompute it.
  clear_bone_flag(BONE_DIRTY);
  if (!link)
    return;
  for (bone* child = link->get_first_child(); child; child = child->link->get_next_sibling())
    child->update_abs_po(false);
}

void bone::set_abs_po_storage(po* storage)
{
  abs_po = storage ? storage : &rel_po;
  dirty_family(false);
}

const po& bone::get_abs_po_inverse() const
{
  const po& abs = get_abs_po();
  if (inverse_stamp != placement_stamp || !abs_po_derived())
  {
    abs_inverse = abs.inverse();
    inverse_stamp = placement_stamp;
  }
  return abs_inverse;
}

link_interface::~link_interface()
{
  detach();
  // Children outlive the bone: each becomes a root, and the list moves on before its sibling link
  // is cleared.
  while (bone* child = first_child)
  {
    first_child = child->link->next_sibling;
    child->link->parent = nullptr;
    child->link->next_sibling = nullptr;
    child->dirty_family(false);
  }
  if (my_bone && owns_abs_po && my_bone->abs_po != &my_bone->rel_po)
  {
    delete my_bone->abs_po;
    my_bone->abs_po = &my_bone->rel_po;
  }
}

void link_interface::detach()
{
  if (!parent)
    return;
  my_bone->dirty_family(false);
  link_interface* plink = parent->link;
  if (plink->first_child == my_bone)
    plink->first_child = next_sibling;
  else
    for (bone* c = plink->first_child; c; c = c->link->next_sibling)
      if (c->link->next_sibling == my_bone)
      {
        c->link->next_sibling = next_sibling;
        break;
      }
  parent = nullptr;
  next_sibling = nullptr;
}

void link_interface::clear_parent() { detach(); }

void link_interface::set_parent(bone* p)
{
  if (!p)
  {
    detach();
    return;
  }
  if (p == parent)
    return;
  if (p == my_bone || (p->link && p->link->is_a_parent(my_bone)))
  {
    error("A bone can't be attached to itself or to one of its descendants; the parent link is refused.");
    return;
  }
  if (parent)
    detach();
  else
    my_bone->dirty_family(false);
  // Until now abs_po could be rel_po itself; with a parent the product needs its own place, or it
  // would overwrite the relative transform.
  if (owns_abs_po && my_bone->abs_po == &my_bone->rel_po)
  {
    my_bone->abs_po = new po;
    fast_po_mul(*my_bone->abs_po, my_bone->rel_po, p->get_abs_po());
  }
  link_interface* plink = p->link;
  if (!plink->first_child)
    plink->first_child = my_bone;
  else
  {
    bone* last = plink->first_child;
    while (last->link->next_sibling)
      last = last->link->next_sibling;
    last->link->next_sibling = my_bone;
  }
  parent = p;
  next_sibling = nullptr;
}

bool link_interface::is_a_parent(bone* b) const
{
  // The walk starts above this bone, so a bone doesn't count as its own parent here and set_parent
  // tests that case itself.
  for (bone* a = parent; a; a = a->link ? a->link->parent : nullptr)
    if (a == b)
      return true;
  return false;
}
