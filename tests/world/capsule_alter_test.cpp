/*
 * Checks how a capsule_alter_sys reshapes the collision capsule of the character that owns it. A
 * test builds a character with three members at known places, gives the system its nodes, offsets
 * or section text, then sets a mode or calls adjust_colgeom. The result is read back from the
 * owner's own capsule through shape(), so the checks see what collision code would see. Expected
 * ends are in the owner's space, and messages are caught by running the call inside reports_of.
 */
#include "world/capsule_alter_sys.h"

#include "core/chunk_file.h"
#include "entity/conglomerate.h"
#include "entity/entity_id.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "support/disc_fixture.h"
#include "support/world_fixture.h"
#include "geometry/collision_geometry.h"
#include "level/level_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// A character at (10, 0, 0) with members A at (0, 0, 0), B at (4, 0, 0) and C at
// (0, 2, 0) relative to it, and a capsule.
class character : public conglomerate
{
public:
  explicit character(const char* name, bool with_capsule = true) : conglomerate(entity_id(name), 0)
  {
    if (with_capsule)
    {
      auto* c = new collision_capsule(this);
      c->set_capsule({{0, 0.1f, 0}, {0, 1.5f, 0}, 0.4f});
      set_colgeom(c);
    }
    // Standing away from the world origin makes a mix-up of spaces show: a base averaged in world
    // space would come out at x = 13 where the first test wants 3.
    entity_set_abs_position(this, {10, 0, 0});
    const vector3d at[] = {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}};
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i)
    {
      // The entity's id carries the character's name, as in HERO_A, while the member name is the
      // bare letter, so the same lookup works on any character.
      auto* m = new entity(entity_id(stringx(name) + "_" + names[i]), 0);
      po p = po_identity_matrix;
      p.set_position(at[i]);
      m->set_rel_po(p);
      m->link_ifc()->set_parent(this);
      add_member(m, stringx(names[i]));
    }
  }
  // The cast is unchecked, so call this only on a character made with a capsule.
  const capsule& shape() const { return static_cast<const collision_capsule*>(get_colgeom())->get_capsule(); }
  entity* member(const char* n) const { return get_member(stringx(n)); }
};

void expect_near(const vector3d& v, const vector3d& want)
{
  EXPECT_NEAR(v.x, want.x, 1e-4f);
  EXPECT_NEAR(v.y, want.y, 1e-4f);
  EXPECT_NEAR(v.z, want.z, 1e-4f);
}

class capsule_alter_test : public testing::Test
{
protected:
  // Reads the text as the body of a "capsule_alter:" section.
  std::string read(capsule_alter_sys& sys, const std::string& text)
  {
    // The added chunkend closes the section itself; a node list inside the text needs its own.
    disc.write("alter.txt", text + "\nchunkend\n");
    chunk_file f;
    f.open(stringx("alter.txt"), 0x101);
    return reports_of([&] { sys.read_data(f); });
  }
  level_services services;
  disc_fixture disc{false, "[.TXT]\n\\\n"};
};
} // namespace

TEST_F(capsule_alter_test, dynamic_ends_are_weighted_averages_of_their_nodes)
{
  character c("HERO");
  capsule_alter_sys sys(&c);
  sys.set_base_avg_node(0, c.member("A"), 1.0f);
  sys.set_base_avg_node(1, c.member("B"), 3.0f);
  sys.set_end_avg_node(0, c.member("C"), 2.0f);
  sys.set_offsets(0.0f, 0.5f);
  sys.set_mode(capsule_alter_sys::DYNAMIC_AVERAGE);
  // Weights 1 and 3 over x = 0 and x = 4 give (0 + 12) / 4 = 3.
  expect_near(c.shape().base, {3, 0, 0});
  // C's height of 2 plus the end offset of 0.5.
  expect_near(c.shape().end, {0, 2.5f, 0});
  EXPECT_FLOAT_EQ(c.shape().radius, 0.25f);
  // Weights are scaled to sum to one, so a lone node's 2 becomes 1.
  EXPECT_FLOAT_EQ(sys.get_end_weight(0), 1.0f);

  // No base nodes: the base sits at the owner's origin.
  sys.set_base_avg_node(0, nullptr, 1.0f);
  sys.adjust_colgeom(false);
  expect_near(c.shape().base, {0, 0, 0});

  // Back to the disabled mode: the capsule it was made with.
  sys.set_mode(capsule_alter_sys::DISABLED);
  expect_near(c.shape().end, {0, 1.5f, 0});
  EXPECT_FLOAT_EQ(c.shape().radius, 0.4f);
}

TEST_F(capsule_alter_test, weights_summing_to_zero_stay_as_they_are)
{
  character c("HERO");
  capsule_alter_sys sys(&c);
  sys.set_base_avg_node(0, c.member("A"), 0.0f);
  sys.set_base_avg_node(1, c.member("B"), 0.0f);
  // Scaling these would divide by their sum of zero, and the weights would turn into NaN.
  sys.compute_avg_values();
  EXPECT_FLOAT_EQ(sys.get_base_weight(0), 0.0f);
  EXPECT_FLOAT_EQ(sys.get_base_weight(1), 0.0f);
}

TEST_F(capsule_alter_test, render_scale_is_followed_only_when_it_departs_from_one)
{
  struct scale_case
  {
    vector3d scale;
    float radius;
    vector3d end;
  };
  const scale_case cases[] = {
      {{2, 2, 2}, 0.5f, {0, 4, 0}},
      {{1.05f, 1, 1}, 0.25f, {0, 2, 0}},
  };
  for (const scale_case& s : cases)
  {
    SCOPED_TRACE(s.scale.x);
    character c("HERO");
    c.set_render_scale(s.scale);
    capsule_alter_sys sys(&c);
    sys.set_render_scaled(true);
    sys.set_end_avg_node(0, c.member("C"), 1.0f);
    sys.set_mode(capsule_alter_sys::DYNAMIC_AVERAGE);
    // A scale of 2 doubles the radius of 0.25 and C's height of 2; 1.05 is close enough to one to
    // be ignored, or the radius would be 0.2625.
    EXPECT_FLOAT_EQ(c.shape().radius, s.radius);
    expect_near(c.shape().end, s.end);
  }
}

TEST_F(capsule_alter_test, the_section_sets_static_and_dynamic_shapes)
{
  character c("HERO");
  capsule_alter_sys sys(&c);
  // The node names and STATIC_MODE are in the other case from the member names and from the mode
  // keyword used below, so matching must not depend on case.
  std::string reports = read(sys, "static_base 0 0.5 0\nstatic_end 0 0.9 0\nstatic_radius 0.3\nSTATIC_MODE\n"
                                  "dyn_base:\nself 1\na 1\nb 1\nc 1\na 1\nchunkend\nwobble 3\n");
  EXPECT_EQ(reports.find("Too many"), std::string::npos) << "five pairs fit";
  EXPECT_EQ(sys.get_mode(), capsule_alter_sys::STATIC);
  expect_near(c.shape().end, {0, 0.9f, 0});
  EXPECT_FLOAT_EQ(c.shape().radius, 0.3f);
  // Five equal weights come to 1/5 apiece, the last slot included.
  EXPECT_FLOAT_EQ(sys.get_base_weight(4), 0.2f);
  // Setting the mode it has changes nothing, even after the capsule was changed.
  static_cast<collision_capsule*>(c.get_colgeom())->set_capsule({{0, 0, 0}, {0, 7, 0}, 1});
  sys.set_mode(capsule_alter_sys::STATIC);
  // Applying the static shape again would have put the end back at 0.9.
  EXPECT_FLOAT_EQ(c.shape().end.y, 7.0f);

  capsule_alter_sys more(&c);
  reports = read(more, "dyn_end:\na 1\nb 1\nc 1\na 1\nb 1\nc 1\nchunkend\ndynamic_average_mode\n");
  EXPECT_NE(reports.find("Too many dyn_end_nodes"), std::string::npos) << reports;
  more.adjust_colgeom(false);
  // The sixth pair is dropped, leaving A, B, C, A, B at 1/5 each: x = (4 + 4) / 5 = 1.6 and y = 2
  // / 5 = 0.4. With the last C kept, they would be 8/6 and 4/6.
  expect_near(c.shape().end, {1.6f, 0.4f, 0});

  // A copy finds the same nodes among its own owner's members.
  character other("OTHER");
  capsule_alter_sys copy(&other);
  copy.copy(&more);
  // No mode is set on the copy, so the dynamic end below also shows that copy() carries the mode
  // over.
  copy.adjust_colgeom(false);
  expect_near(other.shape().end, {1.6f, 0.4f, 0});
}

TEST_F(capsule_alter_test, an_owner_without_a_capsule_is_reported_and_left_alone)
{
  character c("HERO", false);
  std::string reports;
  std::unique_ptr<capsule_alter_sys> sys;
  reports = reports_of([&] { sys = std::make_unique<capsule_alter_sys>(&c); });
  EXPECT_NE(reports.find("Bad colgeom for 'capsule_alter_sys'"), std::string::npos) << reports;
  EXPECT_FALSE(sys->is_usable());
  // With no capsule to work on, changing mode or adjusting must neither crash nor give the owner a
  // collision shape.
  for (auto m : {capsule_alter_sys::STATIC, capsule_alter_sys::DYNAMIC_AVERAGE, capsule_alter_sys::DISABLED})
  {
    sys->set_mode(m);
    sys->adjust_colgeom(true);
  }
  EXPECT_EQ(c.get_colgeom(), nullptr);

  character d("HERO2");
  capsule_alter_sys ok(&d);
  reports = reports_of([&] {
    // The nearest indices outside the five slots, one past the last and one before the first.
    ok.set_base_avg_node(5, d.member("A"), 1.0f);
    ok.set_end_avg_node(-1, d.member("A"), 1.0f);
  });
  EXPECT_NE(reports.find("base node 5 is not one of 0 to 4"), std::string::npos) << reports;
  EXPECT_NE(reports.find("end node -1 is not one of 0 to 4"), std::string::npos) << reports;
}

TEST_F(capsule_alter_test, floor_avoidance_lifts_an_end_whose_sphere_dips_below_the_floor)
{
  character c("HERO");
  capsule_alter_sys sys(&c);
  sys.set_base_avg_node(0, c.member("A"), 1.0f);
  sys.set_end_avg_node(0, c.member("C"), 1.0f);
  sys.set_offsets(-0.5f, 0.0f);
  sys.set_avoid_floor(true);
  sys.set_mode(capsule_alter_sys::DYNAMIC_AVERAGE);
  // A's height of 0 plus the base offset of -0.5, not lifted although floor avoidance is on.
  expect_near(c.shape().base, {0, -0.5f, 0});
  EXPECT_TRUE(c.physical_ifc() == nullptr) << "without physics there is no floor to keep above";

  c.create_physical_ifc();
  sys.adjust_colgeom(false);
  // The floor is the owner's position; the base's sphere (radius 0.25, lifted by 0.01)
  // rests on it, the end stands clear and is left where it is.
  expect_near(c.shape().base, {0, 0.26f, 0});
  // The end's sphere reaches down to 2 - 0.25 = 1.75, well above the floor at 0.
  expect_near(c.shape().end, {0, 2, 0});
  sys.set_avoid_floor(false);
  sys.adjust_colgeom(false);
  // The lift is worked out afresh on each adjustment and leaves the stored offset alone, so the
  // base drops back.
  expect_near(c.shape().base, {0, -0.5f, 0});
}

TEST_F(capsule_alter_test, static_and_disabled_modes_give_back_their_capsules_after_a_dynamic_one)
{
  character c("HERO");
  capsule_alter_sys sys(&c);
  // The text names no mode, so the static shape and the end node are only stored until the loop
  // picks a mode.
  read(sys, "static_base 0 0.5 0\nstatic_end 0 0.9 0\nstatic_radius 0.3\ndyn_end:\nc 1\nchunkend\n");
  // The second round starts from what the first left behind, and would fail if a dynamic shape had
  // overwritten the stored static or original capsule.
  for (int round = 0; round < 2; ++round)
  {
    SCOPED_TRACE(round);
    sys.set_mode(capsule_alter_sys::DYNAMIC_AVERAGE);
    expect_near(c.shape().end, {0, 2, 0});
    sys.set_mode(capsule_alter_sys::STATIC);
    expect_near(c.shape().base, {0, 0.5f, 0});
    expect_near(c.shape().end, {0, 0.9f, 0});
    EXPECT_FLOAT_EQ(c.shape().radius, 0.3f);
    sys.set_mode(capsule_alter_sys::DYNAMIC_AVERAGE);
    sys.set_mode(capsule_alter_sys::DISABLED);
    // Disabling brings back the capsule the character was made with, not the static one (0.9) or
    // the last dynamic one (2).
    expect_near(c.shape().end, {0, 1.5f, 0});
    EXPECT_FLOAT_EQ(c.shape().radius, 0.4f);
  }
}
