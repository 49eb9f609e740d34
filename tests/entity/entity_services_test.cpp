/*
 * Checks the services an entity offers to the rest of the game: carrying, merging and dropping
 * items, its place in the region lists, the scene status word, combat hits, signals, script data,
 * light settings and pooling. Most tests start from a loaded room with a carrier in it and ask the
 * world's lists or the registry what became of an entity. Entities made with new are handed to the
 * world or to a pool, which destroys them later. Once something may have been destroyed, a test
 * looks it up by name and does not touch the old pointer.
 */
#include "entity/entity.h"

#include "core/developer_options.h"
#include "core/random.h"
#include "core/signal.h"
#include "entity/anim/entity_anim.h"
#include "entity/damage_interface.h"
#include "entity/script_data_interface.h"
#include "entity/sound_interface.h"
#include "entity/item.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_system.h"
#include "support/collision_level.h"
#include "support/mesh_image.h"
#include "support/world_fixture.h"
#include "tools/mesh_writer.h"
#include "geometry/cg_mesh.h"
#include "geometry/collision_geometry.h"
#include "entity/entity_pool.h"
#include "entity/light_source.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace
{
// A thrown item that is a radio detonator.
class detonator_item : public handheld_item
{
public:
  using handheld_item::handheld_item;
  bool is_a_thrown_item() const override { return true; }
  bool is_a_radio_detonator() const override { return true; }
};

bool listed(const std::vector<entity*>& list, const entity* e)
{
  return std::find(list.begin(), list.end(), e) != list.end();
}

// A room of [-5, 5] x [0, 4] x [-5, 5] with a carrier standing in it.
class entity_services : public collision_level
{
protected:
  void SetUp() override
  {
    // The level has to be loaded first, because the carrier is added to its world and then placed
    // in its room.
    load(box_room_terrain());
    carrier = new entity(entity_id("CARRIER"), ENTITY, EFLAG_VISIBLE);
    world->add_to_entities(carrier);
    place(carrier, {1, 0, 2});
  }

  // An item lying in the world, with a usage type and a count.
  template <class T = item>
  T* world_item(const char* name, int usage, int count)
  {
    // The same text serves as the entity's id and as the item's name. The two are separate:
    // merging looks at the item's name, while alive looks at the id.
    auto* it = new T(entity_id(name), ITEM, EFLAG_VISIBLE);
    it->usage_type = usage;
    it->name = stringx(name);
    it->set_count(count);
    world->add_item(it);
    place(it, {0, 0, 0});
    return it;
  }

  // The lookup is silent, so asking for an entity that is gone leaves no report.
  bool alive(const char* name) { return registry.find_entity(entity_id(name), IGNORE_FLAVOR, true) != nullptr; }

  entity* carrier = nullptr;
};
} // namespace

TEST_F(entity_services, a_like_item_merges_its_count_and_stays_out_of_the_list)
{
  item* first = world_item("MEDKIT", item::HEALTH, 2);
  item* second = world_item("MEDKIT_B", item::HEALTH, 3);
  EXPECT_TRUE(carrier->add_item(first));
  EXPECT_FALSE(first->is_visible());
  EXPECT_TRUE(first->is_picked_up());
  EXPECT_FALSE(listed(world->get_items(), first)) << "a carried item leaves the world's list";
  EXPECT_TRUE(first->get_regions().empty());

  // False means that the item itself was not taken; its count of 3 went to the item already
  // carried, making 5.
  EXPECT_FALSE(carrier->add_item(second));
  EXPECT_EQ(first->get_number(), 5);
  EXPECT_EQ(second->get_number(), 0);
  EXPECT_EQ(carrier->get_num_items(), 1);
  EXPECT_TRUE(listed(world->get_items(), second)) << "the merged item stays where it is";

  EXPECT_FALSE(carrier->add_item(first)) << "an item carried already is refused";
  EXPECT_EQ(first->get_number(), 5);
  EXPECT_EQ(carrier->get_item(0), first);
  EXPECT_EQ(carrier->get_item(1), nullptr) << "an index equal to the count";
  EXPECT_EQ(carrier->find_item_by_name(stringx("MEDKIT")), first);
  EXPECT_EQ(carrier->find_item_by_name(stringx("MEDKIT_B")), nullptr);
}

TEST_F(entity_services, which_items_are_alike)
{
  struct row
  {
    int a, b;
    bool same_name, alike;
  };
  // Health items are alike whatever their names, while guns also need the same name. Inventory,
  // permanent and unset items are not alike even under one name, so they stay separate when
  // carried.
  const row rows[] = {
      {item::HEALTH, item::HEALTH, false, true},     {item::HEALTH, item::ARMOR, false, false},
      {item::GUN, item::GUN, false, false},          {item::GUN, item::GUN, true, true},
      {item::THROWN, item::THROWN, true, true},      {item::INVENTORY, item::INVENTORY, true, false},
      {item::PERMANENT, item::PERMANENT, true, false}, {item::UNSET, item::UNSET, true, false},
  };
  for (const row& r : rows)
  {
    item a(ANONYMOUS, ITEM, 0), b(ANONYMOUS, ITEM, 0);
    a.usage_type = r.a;
    b.usage_type = r.b;
    a.name = stringx("ROCKET");
    b.name = stringx(r.same_name ? "ROCKET" : "PISTOL");
    EXPECT_EQ(a.is_same_item(b), r.alike) << r.a << " " << r.b << " " << r.same_name;
  }
}

TEST_F(entity_services, a_brain_weapon_is_never_merged_nor_dropped)
{
  auto* gun = world_item<handheld_item>("GUN_A", item::GUN, 1);
  auto* spare = world_item<handheld_item>("GUN_B", item::GUN, 1);
  // Two guns of one name would normally merge, so the names are made equal to leave the flag as
  // the only thing that keeps them apart.
  gun->name = spare->name = stringx("PISTOL");
  gun->set_handheld_flag(handheld_item::BRAIN_WEAPON, true);
  spare->set_handheld_flag(handheld_item::BRAIN_WEAPON, true);
  EXPECT_TRUE(carrier->add_item(gun));
  EXPECT_TRUE(carrier->add_item(spare));
  EXPECT_EQ(carrier->get_num_items(), 2);
  EXPECT_EQ(gun->get_owner(), carrier) << "a held item without an owner gets one";
  EXPECT_EQ(carrier->find_item_by_id(stringx("")), gun);

  carrier->disgorge_items(nullptr);
  EXPECT_EQ(carrier->get_num_items(), 0);
  EXPECT_FALSE(alive("GUN_A")) << "not dropped: destroyed";
  EXPECT_FALSE(alive("GUN_B"));
  // Looks for a remaining entity and not for an empty list, so null entries are accepted.
  EXPECT_TRUE(std::none_of(world->get_items().begin(), world->get_items().end(), [](entity* e) { return e; }));
}

TEST_F(entity_services, dropped_items_land_around_the_entity_and_can_be_picked_up_after_their_delay)
{
  item* coins = world_item("COINS", item::INVENTORY, 4);
  carrier->add_item(coins);
  // Draws the two numbers that the drop will use, then seeds again so that the drop gets the same
  // ones. Any further draw inside disgorge_items before these two would shift the expected
  // position.
  tarnok::srand(7);
  const int r1 = tarnok::rand() % 100;
  const int r2 = tarnok::rand() % 100;
  tarnok::srand(7);
  carrier->disgorge_items(nullptr);

  EXPECT_EQ(carrier->get_num_items(), 0);
  EXPECT_TRUE(coins->is_visible());
  EXPECT_FALSE(coins->is_picked_up());
  EXPECT_TRUE(coins->signal_raised(item::SCHWING));
  EXPECT_FLOAT_EQ(coins->get_pickup_delay(), 0.5f);
  const vector3d at = coins->get_abs_position();
  // The second number sets x and the first sets z. A draw of 50 gives no offset and a draw of 0
  // gives -0.375, the largest distance along an axis, which the bound below relies on.
  EXPECT_FLOAT_EQ(at.x, 1.0f + (0.03f * static_cast<float>(r2) - 1.5f) * 0.25f);
  EXPECT_FLOAT_EQ(at.y, 0.125f);
  EXPECT_FLOAT_EQ(at.z, 2.0f + (0.03f * static_cast<float>(r1) - 1.5f) * 0.25f);
  EXPECT_LE(std::fabs(at.x - 1.0f), 0.375f);
  EXPECT_TRUE(listed(world->get_items(), coins)) << "back on the world's list";
  EXPECT_FALSE(coins->get_regions().empty());

  entity* hero = new entity(entity_id("HERO"), ENTITY, EFLAG_VISIBLE);
  world->add_to_entities(hero);
  // The hero stands where the carrier dropped the item, so only the delay can hold back the
  // pickup.
  place(hero, {1, 0, 2});
  world->set_hero(0, hero);
  // After 0.3 seconds the delay of 0.5 has not run out; after the second step, at 0.6, it has.
  run(1, 0.3f);
  EXPECT_FALSE(coins->check_for_pickup()) << "still within its delay";
  run(1, 0.3f);
  EXPECT_TRUE(coins->check_for_pickup());
  EXPECT_EQ(hero->get_item(0), coins);
}

TEST_F(entity_services, used_up_items_leave_the_list_and_radio_detonators_are_dropped)
{
  auto* detonator = world_item<detonator_item>("BOMB", item::THROWN, 0);
  item* empty = world_item("EMPTY", item::HEALTH, 0);
  item* full = world_item("FULL", item::ARMOR, 1);
  // The cast gives the list a single element type, which a braced list in a range loop needs.
  for (item* it : {static_cast<item*>(detonator), empty, full})
    carrier->add_item(it);
  // Items with a count of zero can still be picked up; the count matters only when they are
  // dropped. The three differ in usage type, so none of them merge.
  EXPECT_EQ(carrier->get_num_items(), 3);
  // Only a thrown item that is a detonator counts with nothing left.
  carrier->disgorge_items(nullptr);
  EXPECT_TRUE(listed(world->get_items(), detonator));
  EXPECT_TRUE(listed(world->get_items(), full));
  EXPECT_FALSE(alive("EMPTY"));
}

TEST_F(entity_services, items_go_to_a_receiver_and_merge_there)
{
  entity* receiver = new entity(entity_id("RECEIVER"), ENTITY, EFLAG_VISIBLE);
  world->add_to_entities(receiver);
  item* own = world_item("OWN", item::AMMO, 5);
  receiver->add_item(own);
  item* key = world_item("KEY", item::INVENTORY, 1);
  item* ammo = world_item("AMMO", item::AMMO, 2);
  carrier->add_item(key);
  carrier->add_item(ammo);
  // The key is new to the receiver and is added as its second item. The ammunition joins the
  // receiver's own, 5 + 2 = 7, and the emptied item is destroyed.
  carrier->disgorge_items(receiver);
  EXPECT_EQ(receiver->get_num_items(), 2);
  EXPECT_EQ(receiver->get_item(1), key);
  EXPECT_EQ(own->get_number(), 7);
  EXPECT_FALSE(alive("AMMO")) << "merged into the receiver's own, nothing holds it";
}

TEST_F(entity_services, carried_items_go_back_to_their_pool_when_the_carrier_goes)
{
  entity_pool pool;
  auto* pooled = new item(entity_id("POOLED"), ITEM, EFLAG_VISIBLE);
  // This item belongs to the pool and is not added to the world, unlike the plain one below.
  pool.add(pooled);
  item* plain = world_item("PLAIN", item::HEALTH, 1);
  carrier->add_item(pooled);
  carrier->add_item(plain);
  world->destroy_entity(carrier);
  // The pointer is still good here because the pool keeps the item; the plain one can only be
  // asked for by name.
  EXPECT_TRUE(pooled->get_ext_flag(EXFLAG_POOL_FREE));
  EXPECT_EQ(pool.get_free_count(), 1u);
  EXPECT_FALSE(alive("PLAIN"));
  pool.destroy_entities();
}

TEST_F(entity_services, using_an_item_records_it_and_raises_both_signals)
{
  item* it = world_item("TOOL", item::UTILITY, 1);
  // Using no item is accepted and raises nothing.
  carrier->use_item(nullptr);
  EXPECT_FALSE(carrier->signal_raised(entity::USE_ITEM));
  carrier->add_item(it);
  carrier->use_item(it);
  EXPECT_TRUE(carrier->signal_raised(entity::USE_ITEM));
  EXPECT_TRUE(it->signal_raised(item::USE));
  EXPECT_EQ(carrier->get_last_item_used(), it);
}

TEST_F(entity_services, switches_reach_the_regions_lists)
{
  region* room = *carrier->get_region()->get_data();
  carrier->set_flag(EFLAG_HAS_VISUAL, true);
  // The carrier has been visible since SetUp, so it is hidden first and then shown, which is a
  // change in both directions.
  carrier->set_visible(false);
  carrier->set_visible(true);
  EXPECT_TRUE(listed(room->get_possible_render_entities(), carrier));
  carrier->set_visible(false);
  EXPECT_FALSE(listed(room->get_possible_render_entities(), carrier));

  EXPECT_FALSE(listed(room->get_possible_active_entities(), carrier));
  entity_anim binding;
  binding.ent = carrier;
  // The binding is a local variable, so it has to be detached again before the test ends.
  carrier->attach_anim(&binding);
  // Attaching or detaching an animation is followed by this call, which brings the region's list
  // of possibly active entities up to date.
  carrier->region_update_poss_active();
  EXPECT_TRUE(listed(room->get_possible_active_entities(), carrier)) << "an attached animation keeps it active";
  carrier->detach_anim();
  carrier->region_update_poss_active();
  EXPECT_FALSE(listed(room->get_possible_active_entities(), carrier));

  entity* prop = add_prop("PROP", {-2, 1, 0}, {0.5f, 0.5f, 0.5f});
  ASSERT_TRUE(listed(room->get_possible_collide_entities(), prop));
  prop->set_collisions_active(false, false);
  EXPECT_TRUE(listed(room->get_possible_collide_entities(), prop)) << "without the update switch";
  // Switched on again first, so that the next call is a real change from on to off, this time with
  // the list update.
  prop->set_collisions_active(true, true);
  prop->set_collisions_active(false, true);
  EXPECT_FALSE(listed(room->get_possible_collide_entities(), prop));
  prop->set_collisions_active(true, true);
  EXPECT_TRUE(listed(room->get_possible_collide_entities(), prop));
}

TEST_F(entity_services, the_scene_status_word)
{
  struct row
  {
    const char* what;
    unsigned int status;
    bool with_mesh;
    uint32_t before;
    uint32_t after;
    unsigned int mesh_flags;
  };
  const unsigned int entity_only = cg_mesh::entity_collision;
  const unsigned int camera_only = cg_mesh::camera_collision;
  const uint32_t door = EXFLAG_DOOR;
  const uint32_t closed = EXFLAG_DOOR | EXFLAG_DOOR_CLOSED;
  // Each row gives the flags before, the status word and the flags after. In the recursive crawl
  // row, 0x2000000 sets EXFLAG_SMALLCRAWL and 0x10000000 clears EXFLAG_NONCRAWL. With 0x20000000
  // added and no mesh, the same 0x2000000 has no effect, while 0x20000 still sets
  // EXFLAG_ACTIONABLE. The door rows show that opening clears only the closed flag and does
  // nothing to an entity that is no door.
  const row rows[] = {
      {"set wins over clear", 0x200 | 0x400, false, 0, EXFLAG_BEAMABLE, 0},
      {"clear", 0x400, false, EXFLAG_BEAMABLE, 0, 0},
      {"without recursion the crawl bits need a mesh", 0x20000000 | 0x2000000 | 0x20000, false, 0,
       EXFLAG_ACTIONABLE, 0},
      {"crawl bits with a mesh", 0x20000000 | 0x2000000 | 0x8000000, true, 0, EXFLAG_SMALLCRAWL | EXFLAG_NONCRAWL,
       entity_only},
      {"recursive crawl bits need no mesh", 0x2000000 | 0x10000000, false, EXFLAG_NONCRAWL, EXFLAG_SMALLCRAWL, 0},
      {"camera collision on, entity collision off", 0x2000 | 0x10000, true, 0, 0, camera_only},
      {"the same without recursion", 0x20000000 | 0x2000 | 0x10000, true, 0, 0, camera_only},
      {"camera collision off on a mesh without it", 0x20000000 | 0x4000, true, 0, 0, entity_only},
      {"use facing cleared, and a door made closed", 0x100000 | 0x200000, false, EXFLAG_USE_FACING, closed, 0},
      {"a door opened", 0x800000, false, closed, door, 0},
      {"a door closed", 0x1000000, false, door, closed, 0},
      {"no longer a door", 0x400000, false, door, 0, 0},
      {"no door to open", 0x800000, false, 0, 0, 0},
  };
  for (const row& r : rows)
  {
    SCOPED_TRACE(r.what);
    entity e(ANONYMOUS, 0);
    mesh_image image(box_mesh({-1, -1, -1}, {1, 1, 1}));
    if (r.with_mesh)
    {
      // The owner must be set before release, which hands the mesh to the entity and leaves this
      // pointer empty.
      image.mesh->set_owner(&e);
      e.set_colgeom(image.mesh.release());
    }
    e.set_ext_flag(r.before, true);
    e.process_extra_scene_flags(r.status);
    EXPECT_EQ(e.get_ext_flags(), r.after);
    if (r.with_mesh)
    {
      // Compared as a whole value, so a flag that was wrongly left on or switched on would show.
      EXPECT_EQ(static_cast<cg_mesh*>(e.get_colgeom())->get_flags(), r.mesh_flags);
    }
  }
}

TEST_F(entity_services, scannable_needs_a_mesh)
{
  entity e(entity_id("BARE"), 0);
  // The request is turned down with a report, and the flag stays off.
  EXPECT_EQ(reports_of([&] { e.process_extra_scene_flags(0x800); }),
            "BARE: entity must have mesh visrep to be set as SCANABLE\n");
  EXPECT_FALSE(e.get_ext_flag(EXFLAG_SCANNABLE));
}

TEST_F(entity_services, a_blow_inside_a_capsule_hits_at_its_nearer_end)
{
  collision_body* body = add_body("BODY", {0, 0, 0}, 0.5f, 2.0f);
  vector3d hit, normal;
  // Both ends lie inside the capsule, so the blow does not cross its surface. The hit is put at
  // the end nearer the axis, here the start at x = 0.
  EXPECT_TRUE(body->test_combat_target({0, 1, 0}, {0.3f, 1, 0}, &hit, &normal, 0.0f, false));
  EXPECT_FLOAT_EQ(hit.x, 0.0f);
  // The same blow reversed, without the optional outputs: a caller may pass null for the hit and
  // the normal.
  EXPECT_TRUE(body->test_combat_target({0.3f, 1, 0}, {0, 1, 0}, nullptr, nullptr, 0.0f, false));
  EXPECT_TRUE(body->test_combat_target({0, 1, 0}, {3, 1, 0}, nullptr, nullptr, 0.0f, false));
  // This blow runs past the body at z = 2 and misses.
  EXPECT_FALSE(body->test_combat_target({2, 1, 2}, {3, 1, 2}, &hit, &normal, 0.0f, false));
}

TEST_F(entity_services, conglomerate_members_answer_for_their_owner)
{
  entity owner(entity_id("OWNER"), 0), arm(entity_id("ARM"), 0), hand(entity_id("HAND"), 0);
  bone joint;
  // The chain runs from hand to joint to arm to owner. The joint is a bare bone and not a
  // conglomerate member, so the search has to pass through it to reach the arm, and then go on to
  // the first entity without the member flag.
  arm.link_ifc()->set_parent(&owner);
  joint.link_ifc()->set_parent(&arm);
  hand.link_ifc()->set_parent(&joint);
  arm.set_ext_flag(EXFLAG_CONGLOM_MEMBER, true);
  hand.set_ext_flag(EXFLAG_CONGLOM_MEMBER, true);
  EXPECT_EQ(hand.get_conglom_owner(), &owner);
  // An entity that is not a member is its own owner.
  EXPECT_EQ(owner.get_conglom_owner(), &owner);
}

TEST_F(entity_services, signal_errors_name_the_entity_and_its_flavor)
{
  carrier->signal_ptr(3);
  EXPECT_EQ(reports_of([&] { carrier->signal_error(3, stringx("Bad wait.")); }),
            "Entity: CARRIER\nFlavor: ENTITY\nBad wait.\n");
}

TEST_F(entity_services, footsteps_are_heard_only_with_a_sound_component)
{
  // The callbacks are added only if the sound component exists at this moment, so it has to be
  // created before this call.
  carrier->add_signal_callbacks();
  EXPECT_EQ(carrier->signal_count(), 0u) << "no sound component, no callbacks";
  carrier->create_sound_ifc();
  carrier->add_signal_callbacks();
  for (unsigned id : {entity::FOOTSTEP_L, entity::FOOTSTEP_R})
    EXPECT_EQ(carrier->signal_ptr(id)->callbacks.size(), 1u);
  // Only checks that the callback runs in a level without trouble; nothing is asserted about the
  // sound.
  carrier->raise_signal(entity::FOOTSTEP_L);
}

TEST_F(entity_services, script_data_starts_empty_and_knows_only_its_own_slots)
{
  script_data_interface* data = carrier->create_script_data_ifc();
  // The variables start with other values, so the zeros and the empty text must come from the
  // slots.
  float n = 1.0f;
  stringx text("x");
  vector3d v{1, 1, 1};
  EXPECT_TRUE(carrier->get_ifc_num("SD_NUM_8", n));
  EXPECT_EQ(n, 0.0f);
  EXPECT_TRUE(carrier->get_ifc_str("SD_STR_1", text));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(carrier->get_ifc_vec("SD_VEC_2", v));
  EXPECT_EQ(v.x, 0.0f);
  struct unknown
  {
    const char* name;
    int kind;
  };
  // The first three names lie just past the last slot of their kind. The last two exist, but as
  // another kind: a text slot set as a number and a number slot set as a vector. The setters
  // return false for all of them.
  for (const unknown& u : {unknown{"SD_NUM_9", 0}, unknown{"SD_STR_5", 1}, unknown{"SD_VEC_3", 2},
                           unknown{"SD_STR_1", 0}, unknown{"SD_NUM_1", 2}})
  {
    SCOPED_TRACE(u.name);
    const pstring name(u.name);
    EXPECT_FALSE(u.kind == 0 ? data->set_ifc_num(name, 3.0f)
                             : u.kind == 1 ? data->set_ifc_str(name, stringx("y")) : data->set_ifc_vec(name, v));
  }
}

TEST_F(entity_services, an_entity_that_is_no_light_source_refuses_the_light_settings)
{
  const struct
  {
    const char* what;
    std::function<void(entity&)> call;
  } refused[] = {
    {"get_color", [](entity& e) { EXPECT_EQ(e.get_color().a, 0.0f); }},
    {"set_color", [](entity& e) { e.set_color({1, 1, 1, 1}); }},
    {"get_additive_color", [](entity& e) { EXPECT_EQ(e.get_additive_color().r, 0.0f); }},
    {"set_additive_color", [](entity& e) { e.set_additive_color({1, 1, 1, 1}); }},
    {"get_near_range", [](entity& e) { EXPECT_EQ(e.get_near_range(), 0.0f); }},
    {"set_near_range", [](entity& e) { e.set_near_range(2.0f); }},
    {"get_cutoff_range", [](entity& e) { EXPECT_EQ(e.get_cutoff_range(), 0.0f); }},
    {"set_cutoff_range", [](entity& e) { e.set_cutoff_range(2.0f); }},
    {"add_light_category", [](entity& e) { e.add_light_category(2); }},
    {"remove_light_category", [](entity& e) { e.remove_light_category(2); }},
  };
  // The getters check their zero result inside the call, and the whole captured text is compared,
  // so each call must report exactly once.
  for (const auto& c : refused)
    EXPECT_EQ(reports_of([&] { c.call(*carrier); }), "CARRIER is not a light source.\n") << c.what;
  EXPECT_EQ(carrier->get_color().r, 0.0f) << "nothing was changed";

  light_properties props;
  auto* lamp = new light_source(props, nullptr, entity_id("LAMP"));
  world->add_light_source(lamp);
  // Called through the base class like the refused calls above, so the difference in behaviour
  // comes from the object itself.
  entity& as_entity = *lamp;
  EXPECT_EQ(reports_of([&] {
              as_entity.set_near_range(2.0f);
              as_entity.add_light_category(3);
            }),
            "");
  EXPECT_EQ(as_entity.get_near_range(), 2.0f);
  // Category 3 adds 0b100 to the 0b001 that the lamp held already.
  EXPECT_EQ(lamp->get_properties().light_categories, 0b101u);
}

TEST_F(entity_services, the_world_lists_its_light_sources_until_they_go)
{
  light_properties props;
  auto* first = new light_source(props, nullptr, entity_id("FIRST"));
  auto* second = new light_source(props, nullptr, entity_id("SECOND"));
  world->add_light_source(first);
  world->add_light_source(second);
  EXPECT_EQ(world->get_light_sources(), (std::vector<light_source*>{first, second}));
  EXPECT_EQ(world->get_entity(stringx("FIRST")), first) << "a light is on the entity list too";
  // The pointer must not be followed after this; the test uses only the name to show that the
  // light is gone.
  world->destroy_entity(first);
  EXPECT_EQ(world->get_light_sources(), std::vector<light_source*>{second}) << "the list closes up";
  EXPECT_EQ(world->get_entity(stringx("FIRST")), nullptr);
  world->remove_light_source(second);
  EXPECT_TRUE(world->get_light_sources().empty());
  // Removing a light takes it off the entity list as well, not just off the list of lights.
  EXPECT_EQ(world->get_entity(stringx("SECOND")), nullptr);
}

TEST_F(entity_services, age_visual_rep_and_emitter_services)
{
  carrier->set_age(1.5f);
  carrier->advance_age(0.25f);
  EXPECT_FLOAT_EQ(carrier->get_age(), 1.75f);
  carrier->rebirth();
  EXPECT_EQ(carrier->get_age(), 0.0f);

  os_developer_options::instance->set_flag(os_developer_options::DISTANCE_FADING, true);
  EXPECT_FALSE(carrier->get_distance_fade_ok()) << "no visual rep";
  // The options are one shared instance, so the switch is turned off again before other tests run.
  os_developer_options::instance->set_flag(os_developer_options::DISTANCE_FADING, false);
  // Deleting a visual rep that is not there is accepted.
  carrier->delete_visrep();
  EXPECT_EQ(carrier->get_vrep(), nullptr);

  ASSERT_EQ(carrier->sound_ifc(), nullptr);
  const unsigned int emitter = carrier->get_emitter();
  ASSERT_NE(carrier->sound_ifc(), nullptr) << "the sound component is made on demand";
  // The emitter is kept, so asking again returns the same one.
  EXPECT_EQ(carrier->get_emitter(), emitter);
}

namespace
{
// A body drawn with a mesh.
class drawn_body : public collision_body
{
public:
  // The mesh is only pointed to. It comes from the mesh loader and must stay loaded for as long as
  // the body may use it.
  drawn_body(const char* name, vrxMesh* m) : collision_body(name), drawn(m) {}
  vrxMesh* get_mesh() const override { return drawn; }

private:
  vrxMesh* drawn;
};
} // namespace

TEST_F(entity_services, a_pooled_entity_comes_back_shown_with_its_collisions_on)
{
  // The file must be on the disc and the path set before the mesh can be loaded by name.
  disc.write("lv\\pooled.gcmesh", write_mesh_file({box_mesh_source("pooled", 0.5f)}));
  vrxSetMeshPath("lv\\");
  vrxMesh* mesh = vrxLoadMesh("pooled");
  ASSERT_NE(mesh, nullptr);
  auto* body = new drawn_body("POOLED", mesh);
  auto* capsule = new collision_capsule(body);
  capsule->set_capsule({{0, 0.4f, 0}, {0, 1.4f, 0}, 0.4f});
  body->set_colgeom(capsule);
  world->add_to_entities(body);
  place(body, {2, 0, 2});
  entity_pool pool;
  pool.add(body);
  // In use, it was hidden and its collisions switched off.
  body->set_visible(false);
  body->set_collisions_active(false, false);
  body->set_terrain_collisions_active(false);
  body->set_character_collisions_active(false);
  pool.release(body);
  // The pool holds only this body, so acquiring must give back the same one. The checks below show
  // that acquire undoes the hiding and each of the collision switches set above.
  ASSERT_EQ(pool.acquire(0), body);
  EXPECT_FALSE(body->get_ext_flag(EXFLAG_POOL_FREE));
  EXPECT_TRUE(body->is_visible());
  EXPECT_TRUE(body->get_flag(EFLAG_IN_USE));
  EXPECT_TRUE(body->get_ext_flag(EXFLAG_INSTANCE));
  EXPECT_TRUE(body->are_collisions_active());
  EXPECT_TRUE(body->are_terrain_collisions_active());
  EXPECT_TRUE(body->are_character_collisions_active());
  // The body goes before the meshes are released, because it still points to one of them.
  pool.destroy_entities();
  vrxReleaseAllMeshes();
}
