#include "object_lib_fixture.h"

#include "entity/entity.h"
#include "entity/item.h"
#include "script/script.h"
#include "level/entity_maker.h"
#include "level/entity_pool_set.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// A crate is made, destroyed and made again (statics 0, 4), destroyed twice; three bolts are
// precached (2.5 asked) and made (8, 12, 16); nine nuts are cached, screws without end
// precached; a solo is preloaded (20);
// a crate lives two seconds (24); a kind with no file is asked for (28); a crate is made in
// the hero's regions (32). The hero (36, set by the test) is asked to be destroyed and given
// GEM2. CARRIER takes GEM (3 of them) and JUNK (none left) and PROP, which is no item;
// then its item count (40), items 0 and 1 (44, 48), the quantity of 1 (52), item 5 and its
// quantity (56, 60), the item named "gem" (64), the quantity of 0 (68); it drops them and
// counts again (72).
const char creation_script[] = R"sx(object _objects global
static 76
function _objects()
psh str "levels\\crate"
bsl _global_slc "create_entity(str)"
pop static _objects 0
psh static _objects 0
bsl _global_slc "destroy_entity(entity)"
psh str "CRATE.ent"
bsl _global_slc "create_entity(str)"
pop static _objects 4
psh static _objects 4
bsl _global_slc "destroy_entity(entity)"
psh static _objects 4
bsl _global_slc "destroy_entity(entity)"
psh str "levels\\bolt"
psh imm 2.5
bsl _global_slc "precache_entity(str,num)"
psh str "bolt"
bsl _global_slc "create_entity(str)"
pop static _objects 8
psh str "bolt"
bsl _global_slc "create_entity(str)"
pop static _objects 12
psh str "bolt"
bsl _global_slc "create_entity(str)"
pop static _objects 16
psh str "levels\\nut"
psh imm 9
bsl _global_slc "cache_entity(str,num)"
psh str "levels\\screw"
psh imm 1e30
bsl _global_slc "precache_entity(str,num)"
psh str "levels\\solo"
bsl _global_slc "create_preloaded_static_entity(str)"
pop static _objects 20
psh str "levels\\crate"
psh imm 2
bsl _global_slc "create_time_limited_entity(str,num)"
pop static _objects 24
psh str "levels\\nothing"
bsl _global_slc "create_entity(str)"
pop static _objects 28
psh str "levels\\crate"
bsl _global_slc "create_entity_in_hero_region(str)"
pop static _objects 32
psh static _objects 36
bsl _global_slc "destroy_entity(entity)"
psh static _objects 36
psh obj entity GEM2
bsl entity "add_item(entity)"
psh obj entity CARRIER
psh obj entity GEM
bsl entity "add_item(entity)"
psh obj entity CARRIER
psh obj entity JUNK
bsl entity "add_item(entity)"
psh obj entity CARRIER
psh obj entity PROP
bsl entity "add_item(entity)"
psh obj entity CARRIER
bsl entity "get_num_items()"
pop static _objects 40
psh obj entity CARRIER
psh imm 0
bsl entity "get_item(num)"
pop static _objects 44
psh obj entity CARRIER
psh imm 1
bsl entity "get_item(num)"
pop static _objects 48
psh obj entity CARRIER
psh imm 1
bsl entity "get_item_quantity(num)"
pop static _objects 52
psh obj entity CARRIER
psh imm 5
bsl entity "get_item(num)"
pop static _objects 56
psh obj entity CARRIER
psh imm 5
bsl entity "get_item_quantity(num)"
pop static _objects 60
psh obj entity CARRIER
psh str "gem"
bsl entity "get_item_by_name(str)"
pop static _objects 64
psh obj entity CARRIER
psh imm 0
bsl entity "get_item_quantity(num)"
pop static _objects 68
psh obj entity CARRIER
bsl entity "disgorge_items()"
psh obj entity CARRIER
bsl entity "get_num_items()"
pop static _objects 72
ret
end
)sx";

class entity_creation_lib : public object_lib_level
{
protected:
  entity_creation_lib()
  {
    for (const char* kind : {"crate", "bolt", "nut", "screw", "solo"})
      disc.write(std::string("levels\\") + kind + ".ent", "ENTITY\n");
  }
  entity_pool& pool(const char* key) { return *g_entity_maker->get_pools().find(stringx(key)); }
  // An item the carrier takes over (or the world, for the one the hero is not given).
  item* make_item(const char* name, int count)
  {
    auto* it = new item(entity_id(name), ITEM, 0);
    it->name = stringx(name);
    it->set_count(count);
    return it;
  }
};

TEST_F(entity_creation_lib, pooled_entities_come_back_caches_fill_pools_and_carried_items_are_counted)
{
  item* gem = make_item("GEM", 3);
  make_item("JUNK", 0);
  item* unwanted = make_item("GEM2", 1);
  load(creation_script, "entity HERO_START levels\\start pos 0 1 0 chunkend\n"
                        "entity CARRIER levels\\prop pos 2 1 2 chunkend\n"
                        "entity PROP levels\\prop pos -2 1 2 chunkend\n");
  ASSERT_TRUE(script::gso) << reports;
  world->add_item(unwanted);
  entity* hero = world->get_hero_ptr(0);
  ASSERT_NE(hero, nullptr) << reports;
  const std::uint32_t hero_handle = script_handles::of(hero);
  std::memcpy(script::gso->get_static_block().at(36, 4), &hero_handle, 4);
  reports.clear();
  frame();

  EXPECT_NE(held(0), nullptr);
  EXPECT_EQ(held(4), held(0)) << "the crate destroyed is the one made again";
  EXPECT_EQ(pool("BOLT").get_entities().size(), 3u) << "2.5 precaches three, and the makes reuse them";
  EXPECT_EQ(pool("BOLT").get_free_count(), 0u);
  EXPECT_FALSE(held(8)->is_active()) << "a plain entity is made inactive";
  EXPECT_EQ(pool("NUT").get_entities().size(), 5u) << "caching takes five at most";
  EXPECT_EQ(pool("NUT").get_free_count(), 5u);
  EXPECT_EQ(pool("SCREW").get_entities().size(), 256u) << "a pool is warmed by 256 at most a call";
  EXPECT_NE(reports.find("a pool is warmed by at most 256 entities a call"), std::string::npos) << reports;
  EXPECT_EQ(pool("SOLO").get_entities().size(), 1u);
  EXPECT_EQ(held(20)->get_primary_region(), nullptr) << "the only one of its pool leaves the world's processing";
  EXPECT_EQ(held(24), held(0)) << "the free crate again";
  EXPECT_TRUE(held(24)->is_time_limited());
  EXPECT_EQ(word(28), 0u);
  EXPECT_NE(reports.find("no entity could be made of the kind levels\\\\nothing"), std::string::npos) << reports;
  ASSERT_NE(held(32), nullptr);
  EXPECT_EQ(held(32)->get_primary_region(), hero->get_primary_region()) << "in the hero's region";
  EXPECT_EQ(world->get_hero_ptr(0), hero) << "the hero is not destroyed";
  EXPECT_NE(reports.find("is a hero or a member and is not destroyed"), std::string::npos) << reports;
  EXPECT_NE(reports.find("This doesn't actually give the item to the hero.  Talk to a coder to find out the new "
                         "way to do this"),
            std::string::npos)
      << reports;
  EXPECT_EQ(hero->get_num_items(), 0);
  EXPECT_NE(reports.find("$CARRIER.add_item(): $PROP is not an item"), std::string::npos) << reports;

  EXPECT_EQ(num(40), 2.0f) << "an item with nothing left is counted";
  EXPECT_EQ(held(44), gem);
  EXPECT_EQ(word(48), 0u) << "but not handed out";
  EXPECT_EQ(num(52), 0.0f);
  EXPECT_EQ(word(56), 0u);
  EXPECT_EQ(num(60), 0.0f);
  EXPECT_EQ(held(64), gem) << "found by its upper-case name";
  EXPECT_EQ(num(68), 3.0f);
  EXPECT_EQ(num(72), 0.0f) << "dropped";
  const auto& items = world->get_items();
  EXPECT_EQ(std::count(items.begin(), items.end(), gem), 1) << "the gem lies in the world again";

  // Two seconds on the time-limited crate goes back to its pool.
  for (int i = 0; i < 8; ++i)
    frame();
  EXPECT_FALSE(held(24)->get_ext_flag(EXFLAG_POOL_FREE));
  frame();
  EXPECT_TRUE(held(24)->get_ext_flag(EXFLAG_POOL_FREE));
}
} // namespace
