/*
 * Checks the ribbon that an entity draws between a tip and a base, or along one entity's axis.
 * frame_advance counts a timer down and records both positions in a ring; render builds one spline
 * through the tips and one through the bases, with the live positions as first point, and fills
 * the space between with fading triangles. deactivate_motion_trail stops the sampling, after which
 * each render drops one sample until the record is gone. The trailer class catches the triangles
 * on their way to the real drawing, and the two splines, reached through static calls, show the
 * points last drawn.
 */
#include "entity/entity.h"

#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_scratch.h"
#include "support/gfx_fixture.h"
#include "visual/visual_rep.h"
#include "level/level_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct triangle
{
  vector3d a, b, c;
  color32 ca, cb, cc;
};

// An entity that keeps the triangles its trail drawing adds (and still adds them).
class trailer : public entity
{
public:
  explicit trailer(const char* name) : entity(entity_id(name), ENTITY, 0) {}
  // The rep set by use_rep is a local of the test and not the entity's to release, so the pointer
  // is dropped before the base destructor runs.
  ~trailer() override { vrep = nullptr; }
  using entity::render_trail;
  // Declaring this overload hides the base class's others of the same name; the using line above
  // keeps the three-argument one callable.
  void render_trail(vector3d a, vector3d b, vector3d c, color32 ca, color32 cb, color32 cc, bool flag) override
  {
    triangles.push_back({a, b, c, ca, cb, cc});
    entity::render_trail(a, b, c, ca, cb, cc, flag);
  }
  void use_rep(visual_rep* r) { vrep = r; }
  void at(const vector3d& p)
  {
    po where = get_rel_po();
    where.set_position(p);
    set_rel_po(where);
  }
  std::vector<triangle> triangles;
};

// A rep of a fixed kind and answer of passes.
class pass_rep : public visual_rep
{
public:
  pass_rep(visrep_t kind, int passes) : visual_rep(kind, false), passes(passes) {}
  void render_instance(unsigned int, instance_render_info*, short*) override {}
  float get_radius(float) const override { return 1.0f; }
  const vector3d& get_center(float) const override { return ZEROVEC; }
  int render_passes_needed() const override { return passes; }
  int passes;
};

constexpr color32 red{255, 0, 0, 255};
constexpr color32 blue{0, 0, 255, 255};

bool same(color32 x, color32 y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }

void expect_near(const vector3d& got, const vector3d& want, const char* what)
{
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

class motion_trail : public gfx_fixture
{
protected:
  motion_trail()
  {
    set_root_perspective();
    vrxListInit();
  }

  // A two-entity trail on e between tip and base, with n samples taken as the tip moves
  // one step along x each sample.
  static void sample_moving(trailer& e, trailer& tip, int n)
  {
    // The tip starts again at x = 1 on each call. An advance of 0.1 matches the interval of the
    // trails sampled here, so each one takes exactly one sample while the trail is running.
    for (int i = 0; i < n; ++i)
    {
      tip.at({static_cast<float>(i + 1), 1, 5});
      e.frame_advance(0.1f);
    }
  }

  level_services services;
};
} // namespace

TEST_F(motion_trail, activation_sets_the_record_and_the_ring_wraps_at_its_count)
{
  trailer e("RIBBON");
  trailer tip("TIP");
  trailer base("BASE");
  tip.at({1, 2, 3});
  base.at({4, 5, 6});
  EXPECT_FALSE(e.is_motion_trailed());
  e.activate_motion_trail(&tip, &base, red, blue, 300, 0.1f, 3, true);
  ASSERT_TRUE(e.is_motion_trailed());
  EXPECT_TRUE(e.is_active());
  const motion_trail_info* t = e.get_motion_trail();
  EXPECT_EQ(t->capacity, 3);
  EXPECT_EQ(t->count, 3);
  // Activation fills slot 0 but does not count it: recorded and head stay 0, and the first timed
  // sample overwrites that slot.
  EXPECT_EQ(t->recorded, 0);
  EXPECT_EQ(t->head, 0);
  EXPECT_FALSE(t->one_entity);
  EXPECT_TRUE(same(t->tip_color, red));
  EXPECT_TRUE(same(t->base_color, blue));
  EXPECT_FLOAT_EQ(t->timer, 0.1f);
  expect_near(t->samples[0].tip, {1, 2, 3}, "the first sample is written at once");
  expect_near(t->samples[0].base, {4, 5, 6}, "the first sample is written at once");

  // One row is the time advanced, then the state expected after it. The first 0.05 leaves half the
  // interval and takes no sample; the second completes it.
  struct step
  {
    float dt;
    int recorded, head;
  };
  // Samples when the timer runs out; the timer restarts from the interval.
  const step steps[] = {{0.05f, 0, 0}, {0.05f, 1, 1}, {0.1f, 2, 2}, {0.1f, 3, 0}, {0.1f, 3, 1}};
  // A sample goes into slot head, which then moves on. Tips 11, 12 and 13 fill slots 0, 1 and 2
  // and bring head back to 0; 14 replaces 11 and leaves head at 1, with recorded held at the count
  // of 3.
  float x = 10.0f;
  for (const step& s : steps)
  {
    tip.at({x, 0, 0});
    e.frame_advance(s.dt);
    EXPECT_EQ(t->recorded, s.recorded) << x;
    EXPECT_EQ(t->head, s.head) << x;
    x += 1.0f;
  }
  EXPECT_FLOAT_EQ(t->samples[0].tip.x, 14.0f) << "the fifth sample overwrote the oldest slot";

  e.deactivate_motion_trail();
  e.frame_advance(0.1f);
  EXPECT_EQ(t->head, 1) << "an ending trail takes no samples";
  e.kill_motion_trail();
  EXPECT_FALSE(e.is_motion_trailed());
  EXPECT_EQ(e.get_motion_trail(), nullptr);
}

TEST_F(motion_trail, a_reactivation_with_a_longer_ring_stays_within_its_record)
{
  trailer e("RIBBON");
  trailer tip("TIP");
  e.activate_motion_trail(&tip, &tip, red, 200, 0.1f, 2, false);
  // The record made for 2 samples is kept, so the 40 asked for here is cut to its capacity, and
  // the five further samples stay within two slots.
  e.activate_motion_trail(&tip, &tip, red, 200, 0.1f, 40, false);
  const motion_trail_info* t = e.get_motion_trail();
  EXPECT_EQ(t->capacity, 2);
  EXPECT_EQ(t->count, 2);
  for (int i = 0; i < 5; ++i)
    e.record_motion();
  EXPECT_EQ(t->recorded, 2);

  trailer none("NONE");
  none.activate_motion_trail(&tip, 0.5f, 0, red, 200, 0.1f, 0, false);
  none.record_motion();
  EXPECT_EQ(none.get_motion_trail()->recorded, 0) << "a ring of no samples records nothing";

  trailer blurred("BLURRED");
  blurred.activate_motion_blur(1, 2, 0.1f);
  blurred.activate_motion_blur(1, 9, 0.1f);
  EXPECT_EQ(blurred.get_motion_blur()->count, 2);
}

TEST_F(motion_trail, a_one_entity_trail_spans_its_axis_and_x_for_any_other_value)
{
  struct axis_case
  {
    int axis;
    vector3d along;
  };
  // Rows of the transform: x (0, 0, -1), y (0, 1, 0), z (1, 0, 0).
  const axis_case cases[] = {{0, {0, 0, -1}}, {1, {0, 1, 0}}, {2, {1, 0, 0}}, {7, {0, 0, -1}}};
  for (const axis_case& c : cases)
  {
    trailer e("SPUN");
    e.set_rel_po(po(vector3d{1, 0, 0}, {0, 1, 0}, {2, 3, 4}));
    e.activate_motion_trail(&e, 0.5f, c.axis, red, 255, 0.1f, 4, false);
    const motion_trail_info* t = e.get_motion_trail();
    EXPECT_TRUE(t->one_entity);
    expect_near(t->samples[0].tip, {2, 3, 4}, "activation writes the position twice");
    // The first call replaces the activation's point in slot 0 and the second fills slot 1, giving
    // the two samples a drawing needs.
    e.record_motion();
    e.record_motion();
    const vector3d p{2, 3, 4};
    // For axis 1 the tip is (2, 3.5, 4) and the base (2, 2.5, 4): the length given reaches that
    // far to each side.
    expect_near(t->samples[1].tip, p + 0.5f * c.along, "sampled tip");
    expect_near(t->samples[1].base, p - 0.5f * c.along, "sampled base");
    e.render_trail(1.0f, 0x2u, 1.0f);
    ASSERT_FALSE(e.triangles.empty()) << c.axis;
    expect_near(entity::get_trail_spline(0)->control_pts[0], p + 0.5f * c.along, "drawn live tip");
    expect_near(entity::get_trail_spline(1)->control_pts[0], p - 0.5f * c.along, "drawn live base");
  }
}

TEST_F(motion_trail, trails_fade_along_their_ribbon_two_triangles_a_segment)
{
  trailer e("RIBBON");
  trailer tip("TIP");
  trailer base("BASE");
  base.at({0, -1, 5});
  e.activate_motion_trail(&tip, &base, red, blue, 0x1C8, 0.1f, 8, false);
  sample_moving(e, tip, 3);
  e.triangles.clear();
  e.render_trail(1.0f, 0x2u, 1.0f);

  // Three samples and the live end: 4 points, 3 pieces of 8 built points each.
  const spline& tips = *entity::get_trail_spline(0);
  const spline& bases = *entity::get_trail_spline(1);
  ASSERT_EQ(tips.control_pts.size(), 4u);
  expect_near(tips.control_pts[1], {3, 1, 5}, "newest sample after the live end");
  expect_near(tips.control_pts[3], {1, 1, 5}, "oldest last");
  const int m = static_cast<int>(tips.samples.size());
  ASSERT_EQ(m, 24);
  ASSERT_EQ(e.triangles.size(), 2u * (m - 1));

  // Alpha 0xC8 (the low byte) falls by 200 / 11 a segment, to 0 about halfway.
  const int alphas[] = {200, 181, 162, 143, 124, 105, 86, 67, 48, 29, 10, 0, 0};
  // Each step takes off 18.18 and drops the fraction before the next: 200 gives 181.8, kept as
  // 181, then 162.8, kept as 162. Ten steps reach 10, and the eleventh stops at 0 instead of going
  // below.
  for (int k = 0; k < 12; ++k)
  {
    // The two triangles share the edge from base k to tip k + 1, and each corner takes its side's
    // colour with the alpha of its own point.
    const triangle& first = e.triangles[2 * k];
    const triangle& second = e.triangles[2 * k + 1];
    expect_near(first.a, tips.samples[k], "tip k");
    expect_near(first.b, bases.samples[k], "base k");
    expect_near(first.c, tips.samples[k + 1], "tip k + 1");
    expect_near(second.a, bases.samples[k + 1], "base k + 1");
    expect_near(second.b, tips.samples[k + 1], "tip k + 1");
    expect_near(second.c, bases.samples[k], "base k");
    EXPECT_TRUE(same(first.ca, color32(255, 0, 0, alphas[k]))) << k;
    EXPECT_TRUE(same(first.cb, color32(0, 0, 255, alphas[k]))) << k;
    EXPECT_TRUE(same(first.cc, color32(255, 0, 0, alphas[k + 1]))) << k;
    EXPECT_TRUE(same(second.ca, color32(0, 0, 255, alphas[k + 1]))) << k;
    EXPECT_TRUE(same(second.cb, color32(255, 0, 0, alphas[k + 1]))) << k;
    EXPECT_TRUE(same(second.cc, color32(0, 0, 255, alphas[k]))) << k;
  }
  EXPECT_EQ(e.triangles.back().ca.a, 0) << "transparent to its end";
}

TEST_F(motion_trail, a_triangle_goes_into_the_scratch_mesh_in_order_with_b_and_c_colours_crossed)
{
  trailer e("RIBBON");
  vrxMesh* mesh = vrxCreateScratchMesh(3);
  ASSERT_NE(mesh, nullptr);
  e.entity::render_trail({0, 0, 0}, {0, 4, 0}, {3, 0, 0}, color32(1, 2, 3, 4), color32(5, 6, 7, 8),
                         color32(9, 10, 11, 12), false);
  const vrxMeshSection& section = vrxMeshSections(mesh)[0];
  const auto* v = vrxMeshAt<vrxScratchVertex>(mesh, section.Verts);
  const float ys[] = {0, 4, 0};
  const float xs[] = {0, 0, 3};
  // Positions go in as a, b, c but colours as ca, cc, cb, so the second vertex has b's place and
  // cc's bytes.
  const std::uint8_t colours[3][4] = {{1, 2, 3, 4}, {9, 10, 11, 12}, {5, 6, 7, 8}};
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_FLOAT_EQ(v[i].position[0], xs[i]) << i;
    EXPECT_FLOAT_EQ(v[i].position[1], ys[i]) << i;
    EXPECT_EQ(v[i].normal[0], 16384) << i;
    EXPECT_EQ(v[i].normal[1], 0) << i;
    EXPECT_EQ(v[i].uv[0], 0) << i;
    for (int b = 0; b < 4; ++b)
      EXPECT_EQ(v[i].color[b], colours[i][b]) << i << " byte " << b;
  }
  EXPECT_TRUE(mesh->Flags & vrxMeshTriangles);
  EXPECT_FLOAT_EQ(mesh->SphereCenter[1], 2.0f);
  EXPECT_FLOAT_EQ(mesh->SphereRadius, 4.0f);
}

TEST_F(motion_trail, one_sample_draws_nothing_and_only_the_translucent_pass_draws)
{
  trailer e("RIBBON");
  trailer tip("TIP");
  trailer base("BASE");
  e.activate_motion_trail(&tip, &base, red, 255, 0.1f, 4, false);
  sample_moving(e, tip, 1);
  e.render(1.0f, 0x3u, 1.0f);
  EXPECT_TRUE(e.triangles.empty()) << "one sample";
  sample_moving(e, tip, 1);
  // Bit 0x1 is the opaque pass and 0x2 the translucent one.
  e.render(1.0f, 0x1u, 1.0f);
  EXPECT_TRUE(e.triangles.empty()) << "opaque pass only";
  e.render(1.0f, 0x3u, 1.0f);
  EXPECT_FALSE(e.triangles.empty()) << "two samples draw in the translucent pass";
}

TEST_F(motion_trail, an_ended_trail_shrinks_by_one_sample_a_render_and_dies)
{
  trailer e("RIBBON");
  trailer tip("TIP");
  trailer base("BASE");
  e.activate_motion_trail(&tip, &base, red, 255, 0.1f, 8, false);
  sample_moving(e, tip, 5);
  e.deactivate_motion_trail();
  EXPECT_TRUE(e.is_motion_trail_ending());
  // These two advances add nothing: the first render below still goes from 5 samples to 4.
  sample_moving(e, tip, 2);
  const int drawn_with[] = {4, 3, 2};
  // The sample is dropped before the drawing, so the first render uses 4 samples and the live end,
  // 5 points. With 1 left nothing is drawn though the record stays, and the render after that ends
  // the trail.
  for (int recorded : drawn_with)
  {
    e.triangles.clear();
    e.render(1.0f, 0x3u, 1.0f);
    ASSERT_TRUE(e.is_motion_trailed());
    EXPECT_EQ(e.get_motion_trail()->recorded, recorded);
    EXPECT_EQ(entity::get_trail_spline(0)->control_pts.size(), static_cast<std::size_t>(recorded + 1));
    EXPECT_FALSE(e.triangles.empty()) << recorded;
  }
  e.triangles.clear();
  e.render(1.0f, 0x3u, 1.0f);
  EXPECT_TRUE(e.triangles.empty()) << "one sample left draws nothing";
  EXPECT_TRUE(e.is_motion_trailed());
  e.render(1.0f, 0x3u, 1.0f);
  EXPECT_FALSE(e.is_motion_trailed()) << "gone after five renders";
  EXPECT_EQ(e.get_motion_trail(), nullptr);
  EXPECT_FALSE(e.is_motion_trail_ending());
}

TEST_F(motion_trail, a_trail_whose_tip_or_base_leaves_the_world_is_killed)
{
  // The order matters: the parity of the value picks the path further down, so 1 and 3 end through
  // a sample and 0 and 2 through a render.
  enum leaving
  {
    TIP_DELETED,
    BASE_DELETED,
    BASE_POOLED,
    ONE_ENTITY_DELETED
  };
  for (leaving how : {TIP_DELETED, BASE_DELETED, BASE_POOLED, ONE_ENTITY_DELETED})
  {
    trailer e("RIBBON");
    auto* tip = new trailer("TIP");
    auto* base = new trailer("BASE");
    if (how == ONE_ENTITY_DELETED)
      e.activate_motion_trail(tip, 0.5f, 1, red, 255, 0.1f, 4, false);
    else
      e.activate_motion_trail(tip, base, red, 255, 0.1f, 4, false);
    sample_moving(e, *tip, 2);
    if (how == TIP_DELETED || how == ONE_ENTITY_DELETED)
    {
      delete tip;
      // Cleared so that the deletes at the end of the loop free each entity once; deleting null
      // does nothing.
      tip = nullptr;
    }
    else if (how == BASE_DELETED)
    {
      delete base;
      base = nullptr;
    }
    else
      base->set_ext_flag(EXFLAG_POOL_FREE, true);
    // Odd cases die at the next sample, even ones at the next drawing.
    if (how % 2)
      e.frame_advance(0.1f);
    else
      e.render(1.0f, 0x3u, 1.0f);
    EXPECT_FALSE(e.is_motion_trailed()) << how;
    EXPECT_TRUE(e.triangles.empty()) << how;
    delete tip;
    delete base;
  }
}

TEST_F(motion_trail, a_trail_under_a_scaled_conglomerate_member_follows_the_scaled_drawing)
{
  trailer owner("OWNER");
  owner.set_rel_po(po(vector3d{1, 0, 0}, {0, 1, 0}, {10, 0, 0}));
  owner.set_render_scale({2, 3, 1});
  trailer member("HAND");
  member.set_ext_flag(EXFLAG_CONGLOM_MEMBER, true);
  member.set_bone_idx(0);
  member.link_ifc()->set_parent(&owner);
  trailer tip("TIP");
  tip.link_ifc()->set_parent(&member);
  tip.at({0, 1, 0});
  // The base has no parent, yet it is scaled along with the tip, whose chain leads through the
  // member to the owner.
  trailer base("BASE");
  base.at({10, 0, 2});
  // The owner's rows are x (0, 0, -1), y and z (1, 0, 0): the tip one up its y goes 3 up;
  // the base 2 along world z is 2 back along its x and goes 4.
  trailer e("RIBBON");
  e.activate_motion_trail(&tip, &base, red, 255, 0.1f, 4, false);
  e.record_motion();
  const motion_trail_info* t = e.get_motion_trail();
  expect_near(t->samples[0].tip, {10, 3, 0}, "scaled tip");
  expect_near(t->samples[0].base, {10, 0, 4}, "scaled base");

  member.set_bone_idx(-1);
  e.record_motion();
  expect_near(t->samples[1].tip, {10, 1, 0}, "a member that is no bone is not scaled");
}

TEST_F(motion_trail, render_passes_needed_follows_the_rep_the_colour_blur_and_trail)
{
  enum extra
  {
    NONE = 0,
    HALF_ALPHA = 1,
    BLURRED = 2,
    TRAILED = 4
  };
  // want is a set of passes, 1 opaque and 2 translucent. Half alpha moves a VISREP_PMESH from 1 to
  // 2 but leaves kind 3 at 1; a blur or trail adds 2 to what the rep needs. Without a rep the
  // answer is 0 even with a trail.
  struct pass_case
  {
    bool has_rep;
    visrep_t kind;
    int rep_passes;
    int extras;
    unsigned want;
  };
  const pass_case cases[] = {
      {false, VISREP_PMESH, 0, TRAILED, 0u},
      {true, VISREP_PMESH, 1, NONE, 1u},
      {true, VISREP_PMESH, 1, HALF_ALPHA, 2u},
      {true, VISREP_PMESH, 1, HALF_ALPHA | BLURRED, 2u},
      {true, VISREP_PMESH, 1, BLURRED, 3u},
      {true, VISREP_PMESH, 1, HALF_ALPHA | TRAILED, 2u},
      {true, VISREP_PMESH, 1, TRAILED, 3u},
      {true, 3, 1, HALF_ALPHA, 1u},
      {true, 3, 1, HALF_ALPHA | BLURRED, 3u},
  };
  for (const pass_case& c : cases)
  {
    pass_rep rep(c.kind, c.rep_passes);
    trailer e("PASSES");
    if (c.has_rep)
      e.use_rep(&rep);
    if (c.extras & HALF_ALPHA)
      e.set_render_color(color32(255, 255, 255, 128));
    if (c.extras & BLURRED)
      e.activate_motion_blur(0, 2, 0.1f);
    if (c.extras & TRAILED)
      e.activate_motion_trail(&e, 0.5f, 0, red, 255, 0.1f, 2, false);
    EXPECT_EQ(e.render_passes_needed(), c.want) << c.has_rep << " kind " << c.kind << " extras " << c.extras;
  }
}

TEST_F(motion_trail, a_trail_is_drawn_where_it_lies_though_the_world_origin_is_out_of_view)
{
  trailer e("RIBBON");
  trailer tip("TIP");
  trailer base("BASE");
  // The origin is the eye, before the near plane; the ribbon lies ahead, left of centre.
  e.activate_motion_trail(&tip, &base, color32(0, 255, 0, 255), 255, 0.1f, 4, false);
  // Three positions are sampled; the last, at x = 0, is only set, so it serves as the live end.
  for (float x : {-0.6f, -0.4f, -0.2f, 0.0f})
  {
    tip.at({x, 1, 5});
    base.at({x, -1, 5});
    if (x < 0.0f)
      e.frame_advance(0.1f);
  }
  e.render(1.0f, 0x3u, 1.0f);
  draw();
  // The ribbon ends at the screen's centre, so the pixel is read 3 to the left of it, close to the
  // live end where the fade has hardly begun.
  const console::gx::color at = pixel(vrxGetScreenWidth() / 2 - 3, vrxGetScreenHeight() / 2);
  EXPECT_TRUE(near_color({at.r, at.g, at.b, 255}, {0, 255, 0, 255}, 8));
  EXPECT_GT(at.a, 128) << "the newest end is drawn at nearly full alpha";
}

TEST_F(motion_trail, blur_and_trail_due_in_one_frame_sample_twice)
{
  trailer e("BOTH");
  e.activate_motion_blur(0, 4, 0.1f);
  e.activate_motion_trail(&e, 0.5f, 0, red, 255, 0.2f, 4, false);
  // Blur and trail keep separate timers, but a sample records for both. The blur falls due at 0.1
  // and takes the trail along; the trail's timer, with 0.1 left, starts again at 0.2.
  e.frame_advance(0.1f);
  EXPECT_EQ(e.get_motion_blur()->recorded, 1) << "only the blur was due";
  EXPECT_EQ(e.get_motion_trail()->recorded, 1) << "each sample takes both";
  EXPECT_FLOAT_EQ(e.get_motion_trail()->timer, 0.2f) << "a sample restarts the trail timer";
  // Reactivation starts the trail's record again at 0. With both due at 0.1, the one frame samples
  // twice: the blur goes from 1 to 3 and the trail from 0 to 2.
  e.activate_motion_trail(&e, 0.5f, 0, red, 255, 0.1f, 4, false);
  e.frame_advance(0.1f);
  EXPECT_EQ(e.get_motion_blur()->recorded, 3);
  EXPECT_EQ(e.get_motion_trail()->recorded, 2);
}
