#include "entity/entity.h"

#include "entity_fixture.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"
#include "visual/visual_rep.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A rep of a fixed texture-animation length.
class animated_rep : public visual_rep
{
public:
  explicit animated_rep(int length) : visual_rep(VISREP_PMESH, false), length(length) {}
  void render_instance(unsigned int, instance_render_info*, short*) override {}
  float get_radius(float) const override { return 1.0f; }
  const vector3d& get_center(float) const override { return ZEROVEC; }
  int get_anim_length() const override { return length; }
  int length;
};

// A rep that keeps the batches the world hands it.
class batch_log_rep : public visual_rep
{
public:
  batch_log_rep() : visual_rep(VISREP_BILLBOARD, true) {}
  void render_instance(unsigned int, instance_render_info*, short*) override {}
  void render_batch(unsigned int, instance_render_info* first, int count, short*) override
  {
    // The instances are copied, so they can be examined after the drawing call that lent the
    // pointer has returned.
    batches.emplace_back(first, first + count);
  }
  float get_radius(float) const override { return 1.0f; }
  const vector3d& get_center(float) const override { return ZEROVEC; }
  std::vector<std::vector<instance_render_info>> batches;
};

// Visible and drawn through its own empty mesh, unless a test takes the mesh away to send it down
// the rep's path.
class drawn : public entity
{
public:
  drawn() : entity(ANONYMOUS, ENTITY, EFLAG_VISIBLE | EFLAG_HAS_VISUAL) { mesh = &shape; }
  void draw_by_rep_alone() { mesh = nullptr; }
  // The reps belong to the tests, so the pointer is cleared before the base destructor runs.
  ~drawn() override { vrep = nullptr; }
  // The age and boost together decide the texture frame, so they are set along with the rep.
  void use_rep(visual_rep* r, float age, int boost)
  {
    vrep = r;
    info.age = age;
    info.boost = boost;
  }
  void lock_mesh_frame(int frame) { mesh_ifl_frame = frame; }
  void light_with_ambient() { set_lighting_flag(1, true); }
  vrxMesh shape{};
};

class entity_render : public entity_test
{
protected:
  vrxRenderParams params_of(const drawn& e, float alpha, po* at = nullptr)
  {
    vrxRenderParams p;
    po where;
    e.make_render_params(alpha, p, where);
    if (at)
      *at = where;
    return p;
  }
};
} // namespace

TEST_F(entity_render, a_plain_entity_is_queued_with_only_the_always_flag)
{
  drawn e;
  EXPECT_EQ(params_of(e, 1.0f).Flags, vrxRenderNoCull);
  e.lock_mesh_frame(4);
  const vrxRenderParams locked = params_of(e, 1.0f);
  EXPECT_EQ(locked.Flags, vrxRenderNoCull | vrxRenderTextureFrame);
  EXPECT_EQ(locked.TextureFrame, 4u);
}

TEST_F(entity_render, colour_alpha_and_the_ambient_flag_tint_the_mesh)
{
  drawn e;
  vrxRenderParams p = params_of(e, 0.5f);
  EXPECT_EQ(p.Flags, vrxRenderNoCull | vrxRenderTint) << "alpha below 1 tints";
  EXPECT_FLOAT_EQ(p.Tint[0], 1.0f);
  EXPECT_FLOAT_EQ(p.Tint[3], 0.5f);

  e.set_render_color(color32(255, 0, 51, 128));
  p = params_of(e, 0.5f);
  EXPECT_FLOAT_EQ(p.Tint[0], 1.0f);
  // Colour channels are divided by 255, so 51 becomes 0.2. The alpha is also multiplied by the
  // alpha passed in: 128 / 255 * 0.5 is about 0.25.
  EXPECT_FLOAT_EQ(p.Tint[1], 0.0f);
  EXPECT_FLOAT_EQ(p.Tint[2], 0.2f);
  EXPECT_FLOAT_EQ(p.Tint[3], 128.0f / 255.0f * 0.5f);

  // With full alpha and no render colour, the lighting flag alone must bring on the tint.
  drawn lit;
  lit.light_with_ambient();
  EXPECT_EQ(params_of(lit, 1.0f).Flags, vrxRenderNoCull | vrxRenderTint);
}

TEST_F(entity_render, scale_unit_correction_and_z_bias)
{
  drawn e;
  e.set_render_scale({1.0f, 2.0f, 3.0f});
  vrxRenderParams p = params_of(e, 1.0f);
  EXPECT_EQ(p.Flags, vrxRenderNoCull | vrxRenderScale);
  EXPECT_FLOAT_EQ(p.Scale[1], 2.0f);
  EXPECT_FLOAT_EQ(p.Scale[3], 1.0f);

  drawn big;
  po twice = po(vector3d{0, 0, 1}, {0, 1, 0}, {1, 2, 4});
  // Only the three axis rows are doubled; the translation in row 3 stays (1, 2, 4).
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      twice.m[r][c] *= 2.0f;
  big.set_rel_po(twice);
  big.set_render_zbias(0.5f);
  po at;
  p = params_of(big, 1.0f, &at);
  EXPECT_EQ(p.Flags, vrxRenderNoCull | vrxRenderScale) << "a transform of length 2 is drawn unit with scale 2";
  for (int i = 0; i < 3; ++i)
    EXPECT_FLOAT_EQ(p.Scale[i], 2.0f);
  EXPECT_NEAR(at.get_x_facing().length(), 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(at.m[3][0], 1.0f);
  // The translation's z of 4 times the bias of 0.5, while x keeps its value.
  EXPECT_FLOAT_EQ(at.m[3][2], 2.0f) << "the z bias scales the translation's z";
}

TEST_F(entity_render, texture_frames_lock_pause_and_resume_where_they_stood)
{
  animated_rep eight(8);
  drawn e;
  e.use_rep(&eight, 1.0f, 5);
  // Valid frames run from 0 to 7, so 8 is ignored and the entity stays unlocked.
  e.ifl_lock(8);
  EXPECT_EQ(e.get_frame_info().get_ifl_frame_locked(), -1) << "outside the animation";
  e.ifl_lock(7);
  EXPECT_EQ(e.get_frame_info().get_ifl_frame_locked(), 7);
  e.ifl_play();
  EXPECT_EQ(e.get_frame_info().get_ifl_frame_locked(), -1);

  drawn paused;
  paused.use_rep(&eight, 1.0f, 5);
  paused.ifl_pause();
  EXPECT_EQ(paused.get_frame_info().get_ifl_frame_locked(), 3) << "(30 + 5) mod 8";
  paused.set_recursive_age(2.0f);
  paused.ifl_play();
  // At age 2 the clock stands at frame 60, which is 4 modulo 8. A boost of 7 gives 67, which is 3
  // modulo 8, the frame it was paused at.
  EXPECT_EQ(paused.get_frame_info().boost, 7);
  EXPECT_EQ(paused.get_frame_info().time_to_frame(8), 3) << "resumes on the frame it was paused at";
}

TEST_F(entity_render, an_animation_of_no_frames_does_not_animate)
{
  // A length of zero must not be used as a divisor, and a negative one stands for materials that
  // disagree, which is the only case reported.
  for (int length : {0, -2})
  {
    animated_rep none(length);
    drawn e;
    e.use_rep(&none, 1.5f, 5);
    const std::string reports = reports_of([&] {
      e.ifl_pause();
      e.ifl_play();
    });
    EXPECT_EQ(e.get_frame_info().get_ifl_frame_locked(), -1) << length;
    EXPECT_EQ(e.get_frame_info().time_to_frame(length), 0) << length;
    EXPECT_EQ(reports.find("The animation length of each material should be the same.") != std::string::npos,
              length < 0)
        << length;
  }
}

TEST_F(entity_render, a_faded_mesh_rep_takes_the_translucent_pass_only)
{
  animated_rep rep(0);
  drawn e;
  EXPECT_EQ(e.render_passes_needed(), 0u) << "no visual rep";
  e.use_rep(&rep, 0.0f, 0);
  EXPECT_EQ(e.render_passes_needed(), 0u) << "the rep's own answer";
  e.set_render_color(color32(255, 255, 255, 128));
  // The colour's alpha of 128 is below full, which replaces the rep's own answer with the
  // translucent pass.
  EXPECT_EQ(e.render_passes_needed(), 2u);
}

TEST_F(entity_render, entities_without_a_mesh_reach_their_rep_in_one_batch_per_rep)
{
  // Declared before the entities, so the reps outlive the entities that point to them.
  batch_log_rep a, b;
  drawn first, second, other, hidden;
  for (drawn* e : {&first, &second, &other, &hidden})
    e->draw_by_rep_alone();
  first.use_rep(&a, 0.0f, 0);
  other.use_rep(&b, 0.0f, 0);
  second.use_rep(&a, 0.0f, 0);
  hidden.use_rep(&b, 0.0f, 0);
  hidden.set_visible(false);
  first.set_rel_po(po(vector3d{0, 0, 1}, {0, 1, 0}, {1, 0, 0}));
  second.set_rel_po(po(vector3d{0, 0, 1}, {0, 1, 0}, {2, 0, 0}));
  second.set_render_color(color32(255, 0, 0, 200));
  second.set_render_scale({1.0f, 3.0f, 1.0f});
  // The two instances of a are queued with one of b between them, so the batches can only come
  // from grouping by rep.
  for (drawn* e : {&first, &other, &second, &hidden})
    e->render(1.0f, 3, e == &second ? 0.5f : 1.0f);
  render_queued_visual_reps();

  ASSERT_EQ(a.batches.size(), 1u) << "both instances of a together";
  ASSERT_EQ(a.batches[0].size(), 2u);
  EXPECT_FLOAT_EQ(a.batches[0][0].local_to_world.m[3][0], 1.0f);
  EXPECT_FLOAT_EQ(a.batches[0][1].local_to_world.m[3][0], 2.0f);
  EXPECT_EQ(a.batches[0][0].tint.r, 255);
  EXPECT_EQ(a.batches[0][0].tint.a, 255) << "white without a render colour";
  EXPECT_EQ(a.batches[0][1].tint.g, 0);
  // An alpha of 200 times the 0.5 passed to render.
  EXPECT_EQ(a.batches[0][1].tint.a, 100) << "the render colour's alpha times the world's";
  EXPECT_FLOAT_EQ(a.batches[0][1].scale[1], 3.0f);
  ASSERT_EQ(b.batches.size(), 1u) << "the hidden entity is not drawn";
  EXPECT_EQ(b.batches[0].size(), 1u);

  render_queued_visual_reps();
  EXPECT_EQ(a.batches.size(), 1u) << "each frame's queue is drawn once";
}
