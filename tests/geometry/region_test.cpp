/*
 * Checks what a region keeps about its contents: the entity lists, the index of boxed entities
 * sorted by x, the values and meshes read from a chunk file, and the script threads tied to it.
 * Entities are given their state first and then add themselves to the region, after which the
 * lists are searched for them. The sorted index has to be built by an explicit call once the
 * entities are in. Regions that are active, inactive or locked are then compared by what happens
 * to their flags and threads.
 */
#include "geometry/region.h"

#include "core/chunk_file.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "support/disc_fixture.h"
#include "support/world_fixture.h"
#include "platform/gfx/vrx_mesh.h"
#include "tools/mesh_writer.h"
#include "geometry/cg_mesh.h"
#include "level/level_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class listed_entity : public entity
{
public:
  // A boxed entity gets a cube of side 1 centred on its position, so one at x = 5 spans 4.5 to
  // 5.5. Without a box it stays out of the x-sorted index.
  listed_entity(const vector3d& at, bool boxed) : entity(ANONYMOUS, 0)
  {
    po p;
    p.set_position(at);
    set_rel_po(p);
    if (boxed)
    {
      bbox = std::make_unique<bounding_box>();
      bbox->vmin = at - vector3d(0.5f, 0.5f, 0.5f);
      bbox->vmax = at + vector3d(0.5f, 0.5f, 0.5f);
    }
  }
  void give_colgeom(collision_geometry* g) { set_colgeom(g); }
};

class region_test : public testing::Test
{
protected:
  // Lives in the fixture so that it exists before a test body starts and outlasts the regions and
  // entities declared there.
  level_services services;
};
}

TEST_F(region_test, lists_follow_the_entity_state)
{
  region r(stringx("hall"));
  region_graph rooms;
  region_node* hall = rooms.insert_node(stringx("hall"), &r);
  listed_entity e({0, 0, 0}, false);
  e.set_flag(EFLAG_HAS_VISUAL | EFLAG_VISIBLE, true);
  e.give_colgeom(new collision_capsule(&e));
  e.set_collisions_active(true, false);
  e.set_walkable(true);
  e.set_ext_flag(EXFLAG_SCANNABLE, true);
  e.add_region(hall);
  e.add_me_to_region(&r);
  // Counts occurrences instead of stopping at the first, so an entity listed twice shows up as 2.
  auto count = [&](const std::vector<entity*>& list) {
    int n = 0;
    for (entity* x : list)
      n += x == &e;
    return n;
  };
  EXPECT_EQ(count(r.get_entities()), 1);
  EXPECT_EQ(count(r.get_cam_coll_ents()), 1);
  EXPECT_EQ(count(r.get_possible_render_entities()), 1);
  EXPECT_EQ(count(r.get_possible_collide_entities()), 1);
  EXPECT_EQ(count(r.get_possible_walkable_entities()), 1);
  EXPECT_EQ(count(r.get_possible_active_entities()), 0);
  // The entity is still marked walkable, yet it must leave the walkable list too: that list also
  // depends on active collisions.
  e.set_collisions_active(false, true);
  EXPECT_EQ(count(r.get_possible_collide_entities()), 0);
  EXPECT_EQ(count(r.get_possible_walkable_entities()), 0);
  // A removal leaves a hole that the next addition fills.
  listed_entity other({1, 0, 0}, false);
  e.remove_me_from_region(&r);
  EXPECT_EQ(count(r.get_entities()), 0);
  // The slot stays although the entity is gone, so code walking this list must expect entries that
  // hold no entity.
  ASSERT_EQ(r.get_entities().size(), 1u);
  other.add_me_to_region(&r);
  EXPECT_EQ(r.get_entities().size(), 1u);
  EXPECT_EQ(r.get_entities()[0], &other);
  // Removing an entity that is not there changes nothing.
  e.remove_me_from_region(&r);
  EXPECT_EQ(r.get_entities()[0], &other);
}

TEST_F(region_test, x_sorted_index_of_boxed_entities)
{
  region r(stringx("yard"));
  EXPECT_EQ(r.get_low_xsorted_entity(0), -1);
  EXPECT_EQ(r.get_high_xsorted_entity(0), -1);
  listed_entity far({10, 0, 0}, true), near({2, 0, 0}, true), mid({5, 0, 0}, true), loose({3, 0, 0}, false);
  // Added out of x order (10, 2, 5, 3), so that the order found later can only come from the sort.
  for (entity* e : {static_cast<entity*>(&far), static_cast<entity*>(&near), static_cast<entity*>(&mid),
                    static_cast<entity*>(&loose)})
    e->add_me_to_region(&r);
  r.x_sort_entities_by_bounding_box_info();
  ASSERT_EQ(r.get_x_sorted_entities().size(), 3u);
  EXPECT_EQ(r.get_x_sorted_entities()[0], &near);
  EXPECT_EQ(r.get_x_sorted_entities()[2], &far);
  auto range = [&](float x) { return std::make_pair(r.get_low_xsorted_entity(x), r.get_high_xsorted_entity(x)); };
  EXPECT_EQ(range(-50), std::make_pair(0, 2)) << "left of every box";
  EXPECT_EQ(range(50).first, -1) << "right of every box";
  // 5.2 lies in the box of mid, which spans 4.5 to 5.5 and sorts to index 1. The range includes
  // both ends and may be wider than needed, so the checks only require that it contains 1.
  const auto at_mid = range(5.2f);
  EXPECT_LE(at_mid.first, 1);
  EXPECT_GE(at_mid.second, 1);
}

TEST_F(region_test, more_than_255_boxed_entities_are_still_all_found)
{
  region r(stringx("warehouse"));
  // Held by pointer because the region stores entity addresses: growing the vector moves the
  // pointers but leaves the crates where they are.
  std::vector<std::unique_ptr<listed_entity>> crates;
  for (int i = 0; i < 300; ++i)
  {
    crates.push_back(std::make_unique<listed_entity>(vector3d{static_cast<float>(i) * 2.0f, 0, 0}, true));
    crates.back()->add_me_to_region(&r);
  }
  const std::string reports = reports_of([&] { r.x_sort_entities_by_bounding_box_info(); });
  EXPECT_NE(reports.find("warehouse: region has more than 255 static entities.  You must be insane!"),
            std::string::npos);
  // Samples both ends and the indices on either side of the 255 named in the report. Crates are 1
  // wide and 2 apart, so x = 2i lies in the box of crate i alone.
  for (int i : {0, 127, 255, 256, 299})
  {
    const float x = static_cast<float>(i) * 2.0f;
    const int lo = r.get_low_xsorted_entity(x), hi = r.get_high_xsorted_entity(x);
    bool found = false;
    // A low end of -1 means that nothing was found; testing lo keeps it from being used as an
    // index.
    for (int k = lo; lo >= 0 && k <= hi; ++k)
      found |= r.get_x_sorted_entities()[static_cast<size_t>(k)] == crates[static_cast<size_t>(i)].get();
    EXPECT_TRUE(found) << "crate " << i << " range " << lo << ".." << hi;
    EXPECT_LE(hi - lo, 2) << "the range stays narrow";
  }
}

TEST_F(region_test, region_bodies_and_threads)
{
  disc_fixture disc(false, "[.TERX]\n\\\n");
  // The second mesh is named with a folder, sub, that is not used: the file read is lv\b.gcmesh.
  disc.write("lv\\r.terx", "ambient 0.5 0.25 0.125 1 meshfile \"a.gcmesh\" meshfile \"sub\\b.gcmesh\" chunkend");
  // Meshes come from the region file's folder by their bare names.
  disc.write("lv\\a.gcmesh", write_mesh_file({box_mesh_source("a", 1.0f)}));
  disc.write("lv\\b.gcmesh", write_mesh_file({box_mesh_source("b", 1.0f)}));
  region r(stringx("cave"));
  chunk_file file;
  file.open(stringx("lv\\r.terx"), 1);
  serial_in(file, &r, nullptr);
  EXPECT_FLOAT_EQ(r.get_ambient()[2], 0.125f);
  ASSERT_EQ(r.get_meshes().size(), 2u);
  ASSERT_NE(r.get_meshes()[1], nullptr);
  EXPECT_STREQ(r.get_meshes()[1]->Name.c_str(), "b");
  vrxReleaseAllMeshes();

  EXPECT_FALSE(r.is_active());
  // set_flags writes the active bit directly even together with the lock; it is set_active that
  // the lock holds back.
  r.set_flags(region::flag_locked | region::flag_active);
  r.set_active(false);
  EXPECT_TRUE(r.is_active()) << "a locked region keeps its state";
  r.set_flags(0);
  r.visit();
  EXPECT_TRUE(r.already_visited());
  // The key is shared by all regions, so raising it makes earlier visits stale at once, with no
  // need to clear a mark in each region.
  ++region::visit_key;
  EXPECT_FALSE(r.already_visited());
}

#include "script/script_object.h"
#include "script/vm_thread.h"

TEST(region_threads, local_threads_follow_the_region_and_leave_it_when_they_end)
{
  script_object object(nullptr);
  vm_executable* f = object.add_function();
  script_object::instance inst(&object, stringx("i"), 0);
  vm_thread* t = inst.add_thread(f);
  ASSERT_NE(t, nullptr);
  region a{stringx("a")}, b{stringx("b")};
  a.set_active(true);
  a.add_local_thread(t);
  EXPECT_FALSE(t->is_suspended());
  // A thread is local to one region at a time: adding it to b takes it out of a, and it is
  // suspended because b is not active.
  b.add_local_thread(t);
  EXPECT_TRUE(t->is_suspended());
  EXPECT_TRUE(a.get_local_threads().empty());
  // The lock keeps b's own state, but the request still reaches the threads: b stays inactive
  // while t resumes.
  b.set_flags(region::flag_locked);
  b.set_active(true);
  EXPECT_FALSE(b.is_active());
  EXPECT_FALSE(t->is_suspended());
  // A thread that may not be suspended stays running.
  t->set_may_suspend(false);
  b.set_active(false);
  EXPECT_FALSE(t->is_suspended());
  inst.kill_all_threads();
  EXPECT_TRUE(b.get_local_threads().empty());
}
