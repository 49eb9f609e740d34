/*
 * Checks that the item signals are numbered directly after the entity signals, and that ids,
 * names, signal pointers and the count agree on that numbering.
 */
#include "entity/item.h"

#include "core/signal.h"
#include "entity/entity_id.h"
#include "level/level_services.h"

#include <gtest/gtest.h>

#include <string>

TEST(item_signals, follow_the_entity_signals_by_id_and_name)
{
  level_services services;
  entity::register_signals();
  item::register_signals();
  EXPECT_EQ(services.signals.get_id(stringx("item::PICKUP")), 38);
  EXPECT_EQ(services.signals.get_id(stringx("item::ARMED")), 42);
  {
    item gem(entity_id("GEM"), ITEM, 0);
    EXPECT_STREQ(gem.get_signal_name(5), "entity::ANIM_ACTION");
    EXPECT_STREQ(gem.get_signal_name(40), "item::SCHWING");
    // Ids run from 0 to 42, so 43 is past the end and yields an empty name.
    EXPECT_STREQ(gem.get_signal_name(43), "");
    ASSERT_NE(gem.signal_ptr(42), nullptr);
    EXPECT_STREQ(gem.signal_ptr(42)->name, "item::ARMED");
    EXPECT_EQ(gem.signal_count(), 43u);
  }
}
