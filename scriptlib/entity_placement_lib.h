#pragma once

struct po;
class entity;

// Makes p the entity's world transform: relative to its parent's world transform when it
// has a parent, as it is otherwise.
void entity_set_abs_po(entity* e, const po& p);
