/*
 * Checks that an entity can be placed at an absolute transform whether or not it has a parent.
 */
#include "entity/entity_placement.h"

#include "entity/entity.h"
#include "entity/entity_id.h"
#include "level/level_services.h"

#include <gtest/gtest.h>

TEST(entity_set_abs_po, places_children_through_their_parent)
{
  level_services services;
  {
    entity parent(ANONYMOUS, 0), child(ANONYMOUS, 0);
    po turned;
    // The parent is turned as well as moved, so a placement that undid only the offset would miss
    // the target and leave the child rotated.
    turned.set_rotate_y(1.0f);
    turned.set_position({1, 0, 0});
    parent.set_rel_po(turned);
    child.link_ifc()->set_parent(&parent);
    po target;
    target.set_position({3, 2, 1});
    entity_set_abs_po(&child, target);
    EXPECT_NEAR(child.get_abs_position().x, 3.0f, 1e-5f);
    EXPECT_NEAR(child.get_abs_position().y, 2.0f, 1e-5f);
    EXPECT_NEAR(child.get_abs_position().z, 1.0f, 1e-5f);
    EXPECT_NEAR(child.get_abs_po().m[0][0], 1.0f, 1e-5f);
    child.link_ifc()->clear_parent();
    entity_set_abs_po(&parent, target);
    EXPECT_FLOAT_EQ(parent.get_rel_po().m[3][0], 3.0f);
  }
}
