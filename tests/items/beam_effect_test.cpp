/*
 * Steps timed effects on a beam and compares the beam's width, length, start distance and colour
 * with values worked out by hand. Effects come in through the beam's add calls or from entity-file
 * words passed to read, and each b.frame_advance moves them through delay, active run and optional
 * loop pause. An effect that has ended or been killed is dropped by the beam while it advances.
 * Many tests begin with a frame of 0 seconds, which starts an effect of no delay without using up
 * any of its duration.
 */
#include "items/beam_effect.h"

#include "core/chunk_file.h"
#include "entity/entity_id.h"
#include "items/beam.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class beam_effect_test : public level_fixture
{
protected:
  beam_effect_test() : level_fixture("[.ENT]\n\\\n") {}

  // The beam after its entity-file words.
  void read(beam& b, const std::string& words)
  {
    // The words must close their own sections and the effects block; the chunkend added here is
    // the one that ends the loop below.
    disc.write("effects.ent", words + "\nchunkend\n");
    chunk_file f;
    f.open(stringx("effects.ent"), 1);
    stringx w;
    // handle_enx_chunk reads on from the same file up to the end of its block, so this loop sees
    // only words between blocks. The length test stops it at the end of the file, where no word is
    // left.
    for (serial_in(f, &w); w != "chunkend" && w.length(); serial_in(f, &w))
      b.handle_enx_chunk(f, w);
  }

  // The thickness after each step of dt.
  static std::vector<float> widths(beam& b, int steps, float dt)
  {
    std::vector<float> out;
    for (int i = 0; i < steps; ++i)
    {
      b.frame_advance(dt);
      out.push_back(b.get_thickness());
    }
    return out;
  }

  // The sizes are compared first so that want[i] stays in range. A failed ASSERT leaves only this
  // helper, and the calling test goes on.
  static void expect_series(const std::vector<float>& got, const std::vector<float>& want, const char* what)
  {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], want[i], 1e-4f) << what << ", step " << i + 1;
  }

  // Built anew for each test, so effect ids start at 0 and the width at its default of 0.05.
  beam b{entity_id("RAY"), 0};
};
} // namespace

TEST_F(beam_effect_test, a_width_effect_waits_its_delay_then_runs_to_its_target_and_ends)
{
  // The arguments are start, target, duration, delay, loop delay and inversion; a negative loop
  // delay means no loop. The width keeps its 0.05 while waiting, takes 0.02 at 0.5 s, then grows
  // by 0.055 x 0.25 = 0.01375 a step and reaches 0.075 at 1.5 s.
  ASSERT_EQ(b.add_width_effect(0.02f, 0.075f, 1.0f, 0.5f, -1.0f, false), 0);
  expect_series(widths(b, 6, 0.25f), {0.05f, 0.02f, 0.03375f, 0.0475f, 0.06125f, 0.075f}, "width");
  EXPECT_EQ(b.get_num_effects(), 0u) << "gone once it reached its target";
}

TEST_F(beam_effect_test, an_inverted_loop_goes_back_and_forth_with_a_pause)
{
  b.add_width_effect(0.02f, 0.075f, 1.0f, 0.5f, 1.0f, true);
  const std::vector<float> got = widths(b, 16, 0.25f);
  // Up over seconds 0.5 .. 1.5, a second's pause, down over 2.5 .. 3.5, a pause, up again.
  expect_series(got, {0.05f, 0.02f, 0.03375f, 0.0475f, 0.06125f, 0.075f, 0.075f, 0.075f, 0.075f, 0.075f, 0.06125f,
                      0.0475f, 0.03375f, 0.02f, 0.02f, 0.02f},
                "inverted loop");
  ASSERT_EQ(b.get_num_effects(), 1u);
  EXPECT_TRUE(b.get_effect(0)->is_looping());
  EXPECT_TRUE(b.get_effect(0)->is_inverted());

  beam plain(entity_id("PLAIN"), 0);
  plain.add_width_effect(0.0f, 1.0f, 1.0f, 0.0f, 0.5f, false);
  // Step 1 leaves 0.75 s on the timer, used up by steps 2 to 4, so the width goes from 0.5
  // straight to 1. The pause covers steps 5 and 6, and step 6 already shows the new start.
  const std::vector<float> cycle = widths(plain, 8, 0.25f);
  // The first step overshoots the delay into the active phase, which then ends that much sooner.
  expect_series(cycle, {0.0f, 0.25f, 0.5f, 1.0f, 1.0f, 0.0f, 0.25f, 0.5f}, "a plain loop starts over");
}

TEST_F(beam_effect_test, the_looping_word_toggles_the_loop_in_the_order_read)
{
  // The word turns a loop that is on back to -1 and one that is off to 0. So "loop_delay 2
  // looping" ends at -1, while "looping loop_delay 2" goes to 0 and then to 2.
  const struct
  {
    const char* words;
    float loop_delay;
  } cases[] = {{"loop_delay 2 looping", -1.0f}, {"looping", 0.0f}, {"looping loop_delay 2", 2.0f}, {"", -1.0f}};
  for (const auto& c : cases)
  {
    beam one(entity_id::make_unique_id(), 0);
    read(one, std::string("effects: alpha: ") + c.words + " chunkend chunkend");
    ASSERT_EQ(one.get_num_effects(), 1u) << c.words;
    EXPECT_FLOAT_EQ(one.get_effect(0)->get_loop_delay(), c.loop_delay) << c.words;
  }
}

TEST_F(beam_effect_test, sections_take_their_defaults_and_report_unknown_words)
{
  // An unknown word inside a section is reported and skipped, and the sections after it are still
  // read.
  std::string reports = reports_of([&] {
    read(b, "effects: width: wobble chunkend length: chunkend start: chunkend alpha: chunkend color: chunkend "
            "sparkle: chunkend");
  });
  EXPECT_NE(reports.find("effects.ent: unknown keyword 'wobble' in width section of beam_effect"),
            std::string::npos)
      << reports;
  EXPECT_NE(reports.find("effects.ent: unknown beam_effect type 'sparkle:'"), std::string::npos) << reports;
  ASSERT_EQ(b.get_num_effects(), 6u) << "the unknown section leaves an empty effect";
  // The cast gives null for another kind of effect, so it checks both the kind and the order in
  // which the sections were added.
  const auto* width = dynamic_cast<const beam_effect_width*>(b.get_effect(0)->get_type());
  ASSERT_NE(width, nullptr);
  EXPECT_FLOAT_EQ(width->start, 0.02f);
  EXPECT_FLOAT_EQ(width->target, 0.075f);
  const auto* length = dynamic_cast<const beam_effect_length*>(b.get_effect(1)->get_type());
  ASSERT_NE(length, nullptr);
  EXPECT_FLOAT_EQ(length->target, 30.0f);
  EXPECT_NE(dynamic_cast<const beam_effect_start*>(b.get_effect(2)->get_type()), nullptr);
  const auto* alpha = dynamic_cast<const beam_effect_alpha*>(b.get_effect(3)->get_type());
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->start, 255);
  EXPECT_EQ(alpha->target, 0);
  const auto* colour = dynamic_cast<const beam_effect_color*>(b.get_effect(4)->get_type());
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->start[0], 255);
  EXPECT_EQ(colour->target[1], 255);
  EXPECT_FLOAT_EQ(b.get_effect(0)->get_duration(), 1.0f);
  // With no known type the effect is dead from the start. The short frame that follows removes it
  // alone, since the other five have a duration of 1 s to run.
  EXPECT_TRUE(b.get_effect(5)->is_dead());
  b.frame_advance(0.01f);
  EXPECT_EQ(b.get_num_effects(), 5u) << "and the beam drops it";

  // The number is beyond the largest float, about 3.4e38, and has to be reported by key and
  // section.
  reports = reports_of([&] { read(b, "effects: width: start 10000000000000000000000000000000000000000 duration 2 chunkend chunkend"); });
  EXPECT_NE(reports.find("start in width section of beam_effect must be a finite number"), std::string::npos)
      << reports;
}

TEST_F(beam_effect_test, from_length_flags_take_the_length_the_beam_has_when_the_effect_starts)
{
  read(b, "effects: length: start_max_length end 0 duration 1 delay 0.5 chunkend chunkend");
  b.set_max_length(12.0f);
  b.frame_advance(0.25f);
  // The length changes while the effect still waits. The next frame ends the delay, and only then
  // is the start read: 8, not the 12 set earlier.
  b.set_max_length(8.0f);
  b.frame_advance(0.25f);
  EXPECT_FLOAT_EQ(b.get_max_length(), 8.0f) << "it starts from the length of the moment";
  b.frame_advance(0.5f);
  EXPECT_NEAR(b.get_max_length(), 4.0f, 1e-4f);
  b.frame_advance(0.5f);
  EXPECT_FLOAT_EQ(b.get_max_length(), 0.0f);

  beam grow(entity_id("GROW"), 0);
  read(grow, "effects: start: start 1 end_max_length duration 2 chunkend chunkend");
  grow.set_max_length(9.0f);
  grow.frame_advance(0.0f);
  EXPECT_FLOAT_EQ(grow.get_start_dist(), 1.0f);
  // From 1 to the maximum of 9 in 2 s is 4 a second, so one second gives 5.
  grow.frame_advance(1.0f);
  EXPECT_NEAR(grow.get_start_dist(), 5.0f, 1e-4f) << "toward the max length";
  grow.frame_advance(1.0f);
  EXPECT_FLOAT_EQ(grow.get_start_dist(), 9.0f);
}

TEST_F(beam_effect_test, alpha_and_colour_effects_write_their_own_channels_exactly_at_the_target)
{
  b.set_beam_color(color32(10, 20, 30, 40));
  b.add_alpha_effect(0, 200, 1.0f, 0.0f, -1.0f, false);
  b.frame_advance(0.0f);
  EXPECT_EQ(b.get_beam_color().a, 0);
  b.frame_advance(0.3f);
  // 0.3 of the way from 0 to 200. The next frame completes the duration and must give exactly 200,
  // with no rounding left over.
  EXPECT_EQ(b.get_beam_color().a, 60);
  b.frame_advance(0.7f);
  EXPECT_EQ(b.get_beam_color().a, 200);
  EXPECT_EQ(b.get_beam_color().r, 10);
  EXPECT_EQ(b.get_beam_color().g, 20);
  EXPECT_EQ(b.get_beam_color().b, 30);

  // The fourth component, 9, must not reach the beam. Half way, red is 127.5 and rounds to 128,
  // green falls from 100 to 50 and blue from 255 to 155.
  b.add_color_effect(color32(0, 100, 255, 9), color32(255, 0, 55, 9), 2.0f, 0.0f, -1.0f, false);
  b.frame_advance(0.0f);
  b.frame_advance(1.0f);
  EXPECT_EQ(b.get_beam_color().r, 128);
  EXPECT_EQ(b.get_beam_color().g, 50);
  EXPECT_EQ(b.get_beam_color().b, 155);
  EXPECT_EQ(b.get_beam_color().a, 200) << "the colour leaves alpha alone";
  b.frame_advance(1.0f);
  EXPECT_EQ(b.get_beam_color().r, 255);
  EXPECT_EQ(b.get_beam_color().b, 55);
}

TEST_F(beam_effect_test, killing_with_the_flag_leaves_the_target_and_without_it_the_moment)
{
  const unsigned short first = b.add_width_effect(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, false);
  const unsigned short second = b.add_alpha_effect(0, 100, 1.0f, 0.0f, -1.0f, false);
  b.frame_advance(0.0f);
  b.frame_advance(0.5f);
  // Both effects are half way, at a width of 0.5 and an alpha of 50. Killing with true moves the
  // width on to its target of 1; killing with false leaves alpha at 50.
  b.kill_effect(first, true);
  b.kill_effect(second, false);
  EXPECT_FLOAT_EQ(b.get_thickness(), 1.0f);
  EXPECT_EQ(b.get_beam_color().a, 50);
  // No effect has this id, and the call must change nothing.
  b.kill_effect(77, true);
  b.frame_advance(0.5f);
  EXPECT_EQ(b.get_num_effects(), 0u) << "dropped in the next frame";
  EXPECT_FLOAT_EQ(b.get_thickness(), 1.0f);
  EXPECT_EQ(b.get_beam_color().a, 50);

  // Both effects are still in their delay of 3 s when killed, so a target is applied even if the
  // effect never began. They are handled in the order added: 2, then 4.
  b.add_width_effect(0.0f, 2.0f, 1.0f, 3.0f, -1.0f, false);
  b.add_width_effect(0.0f, 4.0f, 1.0f, 3.0f, -1.0f, false);
  b.kill_all_effects(true);
  EXPECT_FLOAT_EQ(b.get_thickness(), 4.0f) << "each applied its target, the last last";
  b.add_width_effect(0.0f, 2.0f, 1.0f, 3.0f, -1.0f, false);
  // Unlike a kill, purging empties the list at once, without waiting for a frame.
  b.purge_effects();
  EXPECT_EQ(b.get_num_effects(), 0u);

  // With a null beam there is nowhere to write a width, so advancing and killing may only change
  // the effect's own state.
  beam_effect unbound(nullptr);
  unbound.set_width_delta(0.0f, 5.0f, 1.0f, 0.0f, -1.0f, false);
  unbound.frame_advance(2.0f);
  unbound.kill(true);
  EXPECT_TRUE(unbound.is_dead()) << "an effect of no beam does nothing, and dies";
}

TEST_F(beam_effect_test, ids_have_sixteen_bits_and_null_gets_none)
{
  EXPECT_EQ(b.add_effect(nullptr), 0xFFFF);
  // Uses the ids 0 to 65534; the null above took none. Purging in every round keeps the list short
  // but does not set the counter back, so the next two ids are 65535 and 0.
  for (unsigned i = 0; i < 65535; ++i)
  {
    b.add_effect(new beam_effect(&b));
    b.purge_effects();
  }
  EXPECT_EQ(b.add_effect(new beam_effect(&b)), 65535);
  EXPECT_EQ(b.add_effect(new beam_effect(&b)), 0) << "the counter wraps";
}

TEST_F(beam_effect_test, a_long_frame_past_the_delay_restarts_the_timer_and_no_duration_jumps)
{
  b.add_width_effect(0.0f, 1.0f, 1.0f, 0.1f, -1.0f, false);
  b.frame_advance(0.6f);
  ASSERT_EQ(b.get_num_effects(), 1u);
  EXPECT_FLOAT_EQ(b.get_effect(0)->get_timer(), 1.0f) << "-0.5 is reset to 0 before the active phase";
  EXPECT_FLOAT_EQ(b.get_thickness(), 0.0f);

  beam jump(entity_id("JUMP"), 0);
  // With a duration of 0 the start still shows for one frame; the next frame writes the target and
  // the effect is dropped.
  jump.add_width_effect(0.5f, 2.0f, 0.0f, 0.0f, -1.0f, false);
  jump.frame_advance(0.1f);
  EXPECT_FLOAT_EQ(jump.get_thickness(), 0.5f);
  jump.frame_advance(0.1f);
  EXPECT_FLOAT_EQ(jump.get_thickness(), 2.0f);
  EXPECT_EQ(jump.get_num_effects(), 0u);
}

TEST_F(beam_effect_test, a_copy_of_an_effect_keeps_its_phase_and_kind)
{
  b.add_width_effect(0.0f, 1.0f, 1.0f, 0.0f, 0.5f, true);
  b.frame_advance(0.0f);
  b.frame_advance(0.25f);
  beam other(entity_id("OTHER"), 0);
  // The caller owns the copy, which is not added to the other beam's list. Its type object must be
  // a separate one, so that the two effects do not write to each other's values.
  std::unique_ptr<beam_effect> copy(b.get_effect(0)->make_instance(&other));
  EXPECT_EQ(copy->get_beam(), &other);
  EXPECT_EQ(copy->get_id(), 0);
  EXPECT_TRUE(copy->is_active());
  EXPECT_TRUE(copy->is_inverted());
  EXPECT_FLOAT_EQ(copy->get_timer(), b.get_effect(0)->get_timer());
  ASSERT_NE(copy->get_type(), b.get_effect(0)->get_type());
  EXPECT_FLOAT_EQ(static_cast<const beam_effect_width*>(copy->get_type())->rate, 1.0f);
}

TEST_F(beam_effect_test, every_kind_waits_runs_and_loops_alike_and_an_inverted_loop_runs_back)
{
  using getter = float (*)(const beam&);
  // The value before is what the beam has on its own, seen while the effect waits. The section
  // text leaves out its chunkend because the timing words are added behind it.
  const struct
  {
    const char* section;
    getter value;
    float before, from, to;
  } kinds[] = {
      {"width: start 0 end 1", [](const beam& r) { return r.get_thickness(); }, 0.05f, 0.0f, 1.0f},
      {"length: start 10 end 20", [](const beam& r) { return r.get_max_length(); }, 30.0f, 10.0f, 20.0f},
      {"start: start 2 end 6", [](const beam& r) { return r.get_start_dist(); }, 0.0f, 2.0f, 6.0f},
      {"alpha: start 0 end 200", [](const beam& r) { return static_cast<float>(r.get_beam_color().a); }, 128.0f,
       0.0f, 200.0f},
      {"color: start 0 0 0 end 200 0 0", [](const beam& r) { return static_cast<float>(r.get_beam_color().r); },
       255.0f, 0.0f, 200.0f},
  };
  for (const auto& k : kinds)
    for (const bool inverted : {false, true})
    {
      beam one(entity_id::make_unique_id(), 0);
      read(one, std::string("effects: ") + k.section + " duration 1 delay 0.5 loop_delay 0.5" +
                    (inverted ? " invert_loop" : "") + " chunkend chunkend");
      // Index i holds the value at 0.25 x (i + 1) s. The delay ends at index 1 (0.5 s), the run at
      // 5 (1.5 s), the pause at 7 (2 s) and the second run at 11 (3 s). An inverted loop makes
      // that second run from the target back to the start.
      std::vector<float> got;
      for (int i = 0; i < 14; ++i)
      {
        one.frame_advance(0.25f);
        got.push_back(k.value(one));
      }
      const float mid = 0.5f * (k.from + k.to);
      const std::string what = std::string(k.section) + (inverted ? ", inverted" : "");
      const float tolerance = 0.51f;
      EXPECT_NEAR(got[0], k.before, tolerance) << what << ": waiting its delay";
      EXPECT_NEAR(got[1], k.from, tolerance) << what << ": the start when the delay ends";
      EXPECT_NEAR(got[3], mid, tolerance) << what << ": half way";
      EXPECT_NEAR(got[5], k.to, tolerance) << what << ": the target when the duration ends";
      EXPECT_NEAR(got[6], k.to, tolerance) << what << ": held through the loop delay";
      EXPECT_NEAR(got[7], inverted ? k.to : k.from, tolerance) << what << ": the next cycle begins";
      EXPECT_NEAR(got[9], mid, tolerance) << what << ": half way again";
      EXPECT_NEAR(got[11], inverted ? k.from : k.to, tolerance) << what << ": the next cycle ends";
      EXPECT_EQ(one.get_num_effects(), 1u) << what << ": a loop never ends";
    }
}
