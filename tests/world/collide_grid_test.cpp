#include "world/collide_grid.h"

#include "core/random.h"
#include "entity/entity.h"
#include "entity/entity_id.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
class collide_grid_test : public testing::Test
{
protected:
  collide_grid_test() { entity_manager::instance = &registry; }
  ~collide_grid_test() override { entity_manager::instance = nullptr; }

  entity* add(const vector3d& at, float radius)
  {
    owned.push_back(std::make_unique<entity>(entity_id(("E" + std::to_string(owned.size())).c_str()), ENTITY, 0));
    entity* e = owned.back().get();
    po where = po_identity_matrix;
    where.set_position(at);
    e->set_rel_po(where);
    e->set_radius(radius);
    list.push_back(e);
    return e;
  }

  static float spread(float range) { return (static_cast<float>(tarnok::rand() % 10000) / 10000.0f - 0.5f) * range; }

  entity_manager registry;
  std::vector<std::unique_ptr<entity>> owned;
  std::vector<entity*> list;
};

TEST_F(collide_grid_test, every_candidate_within_reach_is_found_in_list_order)
{
  tarnok::srand(7);
  for (int i = 0; i < 300; ++i)
    add({spread(40), spread(4), spread(40)}, 0.2f + static_cast<float>(i % 5) * 0.2f);
  list.insert(list.begin() + 17, nullptr);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  entity* lost = add({nan, 0, 0}, 0.5f);
  add({1e9f, 0, 0}, 0.5f);
  collide_grid grid;
  grid.prepare(list, 1);
  std::vector<int> near;
  for (int q = 0; q < 200; ++q)
  {
    const vector3d p{spread(44), spread(4), spread(44)};
    const float reach = 0.1f + static_cast<float>(q % 7) * 0.3f;
    ASSERT_TRUE(grid.near(p, reach, near));
    EXPECT_TRUE(std::is_sorted(near.begin(), near.end()));
    for (std::size_t i = 0; i < list.size(); ++i)
    {
      const entity* o = list[i];
      if (!o)
        continue;
      const float r = reach + o->get_radius();
      // The exact test of the collision pass: whatever passes it must be among the found.
      const bool touches = !((p - o->get_abs_position()).length2() >= r * r);
      if (touches || o == lost)
      {
        EXPECT_TRUE(std::binary_search(near.begin(), near.end(), static_cast<int>(i))) << q << " " << i;
      }
    }
    // A candidate no cell holds is always among them.
    EXPECT_EQ(near.back(), static_cast<int>(list.size() - 1));
  }
}

TEST_F(collide_grid_test, it_answers_only_while_nothing_has_moved)
{
  for (int i = 0; i < 20; ++i)
    add({static_cast<float>(i), 0, 0}, 0.5f);
  collide_grid grid;
  std::vector<int> near;
  EXPECT_FALSE(grid.near({0, 0, 0}, 1, near));
  grid.prepare(list, 1);
  ASSERT_TRUE(grid.near({0, 0, 0}, 1, near));
  po where = po_identity_matrix;
  where.set_position({5, 0, 5});
  list[3]->set_rel_po(where);
  EXPECT_FALSE(grid.near({0, 0, 0}, 1, near));
  // Rebuilt in the same pass a few times, then no more until the next pass.
  for (int i = 0; i < 10; ++i)
  {
    grid.prepare(list, 1);
    list[3]->set_rel_po(where);
  }
  grid.prepare(list, 1);
  EXPECT_FALSE(grid.near({0, 0, 0}, 1, near));
  grid.prepare(list, 2);
  EXPECT_TRUE(grid.near({0, 0, 0}, 1, near));
  // A search wider than a few cells, or from no finite place, is left to the whole list.
  EXPECT_FALSE(grid.near({0, 0, 0}, 100, near));
  EXPECT_FALSE(grid.near({std::numeric_limits<float>::infinity(), 0, 0}, 1, near));
}
} // namespace
