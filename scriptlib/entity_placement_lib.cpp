#include "scriptlib/entity_placement_lib.h"

#include "entity/entity.h"

void entity_set_abs_po(entity* e, const po& p)
{
  const bone* parent = e->has_parent() ? e->link_ifc()->get_parent() : nullptr;
  // set_rel_po marks the family for recomputation and runs po_changed.
  e->set_rel_po(parent ? p * parent->get_abs_po().inverse() : p);
}
