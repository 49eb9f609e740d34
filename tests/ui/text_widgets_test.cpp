// Text widgets and blocks in a font of 10 x 24 blocks: a character 1/64 of the screen wide
// at scale 1, a line 0.05 high.
#include "core/error.h"
#include "core/random.h"
#include "platform/gfx/vrx_list.h"
#include "support/disc_fixture.h"
#include "support/font_files.h"
#include "support/gfx_fixture.h"
#include "support/world_fixture.h"
#include "visual/font_mgr.h"
#include "ui/screen_widgets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gx = console::gx;

namespace
{
constexpr float char_width = 10.0f / 640.0f;
constexpr float line_height = 0.05f;

class text_widgets : public gfx_fixture
{
protected:
  // The constructor body runs after files and manager are built, so the font is on the disc before
  // a test body makes its first text widget.
  text_widgets() { write_font(files.disc, "blocks", block_glyphs(10, 24)); }

  block_info_t block(const char* text, float max_width, int y_align = 0) const
  {
    block_info_t info;
    info.scale = 1.0f;
    info.font_name = stringx("blocks");
    info.max_width = max_width;
    info.text = stringx(text);
    info.y_align = y_align;
    return info;
  }

  // The lines are the block's child widgets, so their texts in child order show where the block
  // broke its text. A child without a widget text would break this, as the pointer is dereferenced
  // directly.
  static std::vector<std::string> lines_of(const text_block_widget& b)
  {
    std::vector<std::string> out;
    for (const widget* line : b.get_children())
      out.emplace_back(line->get_widget_text()->c_str());
    return out;
  }

  // Declared before manager and so destroyed after it: the disc files outlive the font manager.
  disc_fixture files;
  font_mgr manager;
};

TEST_F(text_widgets, a_text_measures_its_glyphs_at_its_scale)
{
  text_widget t("t", nullptr, 0.5f, 0.5f, 1.5f, stringx("abcd"), stringx("blocks"), 0.0f);
  EXPECT_FLOAT_EQ(t.get_width(), 4 * char_width * 1.5f);
  EXPECT_FLOAT_EQ(t.get_height(), line_height * 1.5f);
  t.set_string(stringx(""));
  EXPECT_FLOAT_EQ(t.get_width(), 0.0f);
  EXPECT_FLOAT_EQ(t.get_height(), 0.0f);
}

TEST_F(text_widgets, blocks_break_as_the_walk_breaks_them)
{
  // A width of 0.3 holds 0.3 / 0.015625 = 19.2, so 19 whole characters. These 25 measure 0.390625
  // and overflow a line even when they stand alone.
  const std::string wide(25, 'x');
  struct case_row
  {
    std::string text;
    std::vector<std::string> lines;
  };
  const case_row rows[] = {
      // 18 characters fit in 0.3, 23 do not: the blank before the third word goes.
      {"aaaaaaaaa bbbbbbbb cccc", {"aaaaaaaaa bbbbbbbb", "cccc"}},
      {"  ab cd", {"  ab cd"}},
      // An over-wide first word is a line of its own, and what follows keeps its blank.
      {wide + " yy", {wide, " yy"}},
      // Later, an over-wide word after a full line loses its blanks.
      {wide + "  " + wide, {wide, wide}},
      {"aa " + wide, {"aa", wide}},
      {"", {}},
  };
  for (const case_row& row : rows) {
    SCOPED_TRACE(row.text);
    const block_info_t info = block(row.text.c_str(), 0.3f);
    text_block_widget b("b", nullptr, 0.1f, 0.1f, info);
    EXPECT_EQ(lines_of(b), row.lines);
    // lines_of walks all the children, so this also shows that no spare child is left beyond the
    // lines in use. For the empty text both counts are zero.
    EXPECT_EQ(b.get_lines_used(), static_cast<int>(row.lines.size()));
  }
}

TEST_F(text_widgets, lines_are_spaced_by_the_pixel_rule_and_centred_blocks_spread_about_their_y)
{
  // One word of 15 characters takes 0.234, but two with their blank are 31 characters and take
  // 0.484, so each word gets its own line.
  text_block_widget b("b", nullptr, 0.1f, 0.5f, block("aaaaaaaaaaaaaaa bbbbbbbbbbbbbbb ccccccccccccccc", 0.3f));
  ASSERT_EQ(b.get_lines_used(), 3);
  EXPECT_FLOAT_EQ(b.get_children()[1]->get_y(), 10.0f / 480.0f) << "the default spacing is 10 pixels";
  // The new spacing moves the lines that are already there, without another set_text. It is the
  // step from top to top, 12 / 480 = 0.025, and does not enter the height, which stays at three
  // full lines.
  b.set_line_spacing(12);
  EXPECT_FLOAT_EQ(b.get_children()[0]->get_y(), 0.0f);
  EXPECT_FLOAT_EQ(b.get_children()[1]->get_y(), 0.025f);
  EXPECT_FLOAT_EQ(b.get_children()[2]->get_y(), 0.05f);
  EXPECT_FLOAT_EQ(b.get_width(), 15 * char_width);
  EXPECT_FLOAT_EQ(b.get_height(), 3 * line_height);

  // With y_align 2 the two lines have h = 0.1 and stand at -0.05 and -0.05 + 0.0667 = 0.0167,
  // relative to the block's own y. The step here is h / 1.5 and not the 10 pixels of the default
  // spacing.
  text_block_widget centred("c", nullptr, 0.5f, 0.5f, block("aaaaaaaaaaaaaaa bbbbbbbbbbbbbbb", 0.3f, 2));
  ASSERT_EQ(centred.get_lines_used(), 2);
  const float h = 2 * line_height;
  EXPECT_FLOAT_EQ(centred.get_children()[0]->get_y(), -0.5f * h);
  EXPECT_FLOAT_EQ(centred.get_children()[1]->get_y(), -0.5f * h + h / 1.5f);
  // The block has already put the centring into the line's y. A line that kept alignment 2 as well
  // would be shifted a second time when drawn.
  EXPECT_EQ(static_cast<const text_widget*>(centred.get_children()[0])->y_align, 0);
}

TEST_F(text_widgets, a_block_hands_its_colour_scale_and_visibility_to_its_lines)
{
  text_block_widget b("b", nullptr, 0.1f, 0.1f, block("aaaaaaaaaaaaaaa bbbbbbbbbbbbbbb", 0.3f));
  b.show();
  b.set_text(stringx("one two"));
  ASSERT_EQ(b.get_lines_used(), 1);
  EXPECT_TRUE(b.get_children()[0]->is_shown()) << "lines made while the block is shown show";
  b.set_color(color{1.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_FLOAT_EQ(b.get_children()[0]->get_color(0).g, 0.0f);
  // The width follows the scale at once: 7 * 0.015625 * 2 = 0.21875, which still fits the block's
  // 0.3.
  b.set_scale(2.0f);
  EXPECT_FLOAT_EQ(b.get_width(), 7 * char_width * 2.0f);
}

// The bounding box of the red pixels about the screen's middle.
struct box
{
  // Both start far outside the scanned area, so the first red pixel replaces them. If nothing red
  // was drawn they stay at 10000 and the comparison with the expected corner fails.
  int left = 10000, top = 10000;
};

box red_box()
{
  box b;
  // The scan covers x 250 to 399 and y 150 to 299, which holds all the expected corners: lefts
  // from 300 to 320 and tops from 206 to 228.4.
  for (int y = 150; y < 300; ++y)
    for (int x = 250; x < 400; ++x)
      if (near_color(gfx_fixture::pixel(x, y), {255, 0, 0, 255}, 8)) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
      }
  return b;
}

TEST_F(text_widgets, a_text_anchors_its_line_by_its_alignments)
{
  // "AA" is 20 pixels wide and 24 high (22.4 on screen); it stands 18 pixels above its baseline.
  struct case_row
  {
    int x_align;
    int y_align;
    float left;
    float top;
  };
  // The anchor is (320, 224), the middle of the screen. In x, 0 starts the text there, 1 ends it
  // there (320 - 20 = 300) and 2 centres it (310). In y, 1 adds nothing, 0 adds the full 22.4, 2
  // adds half and 3 a third, each before the 18 pixels up from the baseline.
  const case_row rows[] = {
      {0, 1, 320.0f, 224.0f - 18.0f},
      {1, 1, 300.0f, 224.0f - 18.0f},
      {2, 1, 310.0f, 224.0f - 18.0f},
      {0, 0, 320.0f, 224.0f + 22.4f - 18.0f},
      {0, 2, 320.0f, 224.0f + 11.2f - 18.0f},
      {0, 3, 320.0f, 224.0f + 22.4f / 3.0f - 18.0f},
  };
  for (const case_row& row : rows) {
    SCOPED_TRACE(std::to_string(row.x_align) + " " + std::to_string(row.y_align));
    widget root("root", nullptr, 0.0f, 0.0f);
    auto* t = new text_widget("t", &root, 0.5f, 0.5f, 1.0f, stringx("AA"), stringx("blocks"), 0.0f);
    t->x_align = row.x_align;
    t->y_align = row.y_align;
    t->set_color(color{1.0f, 0.0f, 0.0f, 1.0f});
    root.show();
    for (int i = 0; i < 2; ++i) {
      vrxListInit();
      vrxSetClearFlags(0);
      vrxSetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      widget::begin_interface_scene(3);
      root.render();
      widget::end_interface_scene();
      draw();
      vrxWaitForSender();
    }
    const box b = red_box();
    // A tolerance of 1.5 allows for tops between pixels, such as 213.47, and still tells the
    // alignments apart: the two closest tops, 213.47 and 217.2, are 3.73 apart.
    EXPECT_NEAR(b.left, row.left, 1.5f);
    EXPECT_NEAR(b.top, row.top, 1.5f);
  }
}

TEST_F(text_widgets, a_jiggle_waits_then_jumps_each_interval_alike_on_every_run)
{
  // Held across both runs: loading its texture draws from the generator too.
  font* held = manager.acquire_font(stringx("blocks"));
  const auto run = [&] {
    // Seeding before the widget is made gives both runs the same sequence from the start, whatever
    // an earlier test drew.
    tarnok::srand(1);
    vibe_text_block_widget v("v", nullptr, 0.2f, 0.2f, block("shake", 0.3f));
    // The first two values bound the jumps: x stays within 0.2 to 0.3 and y within 0.2 to 0.25,
    // measured from the origin set below.
    v.set_jiggle_rate(0.1f, 0.05f, 0.25f);
    v.set_jiggle_origin(0.2f, 0.2f);
    v.enable_jiggle(2.0f);
    std::vector<float> xs;
    for (int frame = 0; frame < 240; ++frame) {
      v.frame_advance(1.0f / 60.0f);
      // The wait of 2 seconds is 120 frames. Frames 0 to 118 must not move; the next is left open
      // because the summed frame times may round to either side of 2.
      if (frame < 119) {
        EXPECT_FLOAT_EQ(v.get_x(), 0.2f) << "still waiting at frame " << frame;
      }
      xs.push_back(v.get_x());
      EXPECT_GE(v.get_x(), 0.2f);
      EXPECT_LE(v.get_x(), 0.3f);
      EXPECT_GE(v.get_y(), 0.2f);
      EXPECT_LE(v.get_y(), 0.25f);
    }
    v.disable_jiggle();
    const float held = v.get_x();
    for (int frame = 0; frame < 60; ++frame)
      v.frame_advance(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(v.get_x(), held);
    return xs;
  };
  const std::vector<float> first = run();
  EXPECT_NE(first.back(), 0.2f);
  // The waiting position 0.2 is one of the values, so more than three distinct ones mean at least
  // three places jumped to.
  EXPECT_GT(std::set<float>(first.begin(), first.end()).size(), 3u) << "it jumps more than once";
  EXPECT_EQ(run(), first);
  manager.release_font(held);
}

TEST_F(text_widgets, trails_follow_their_leader_one_frame_late_and_pass_a_deleted_block_by)
{
  blur_text_widget blur("blur", nullptr, 0.0f, 0.0f);
  widget lead("lead", nullptr, 0.1f, 0.1f);
  widget one("one", nullptr, 0.0f, 0.0f);
  // Held by a pointer so that it can be destroyed while the blur still has it in a slot.
  auto two = std::make_unique<widget>("two", nullptr, 0.0f, 0.0f);
  blur.set_slot(0, &lead);
  blur.set_slot(1, &one);
  blur.set_slot(2, two.get());
  blur.set_offsets(0.01f, 0.0f);
  // One goes to the lead's 0.1 plus 0.01. Had two read one's place after that move, it would land
  // at 0.12 instead of 0.01, so the old places must be used throughout the frame.
  blur.frame_advance(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(one.get_x(), 0.11f);
  EXPECT_FLOAT_EQ(two->get_x(), 0.01f) << "two takes the place one had before the frame";
  lead.move_to(0.3f, 0.1f);
  blur.frame_advance(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(one.get_x(), 0.31f);
  EXPECT_FLOAT_EQ(two->get_x(), 0.12f);
  // The slot still names the widget when it dies. The next frame has to get by without it and
  // leave the slot null.
  two.reset();
  blur.frame_advance(1.0f / 60.0f);
  EXPECT_EQ(blur.get_slot(2), nullptr);
  const int errors = reported_errors();
  // Slots run from 0 to 5, so 6 is the first index out of range.
  reports_of([&] { blur.set_slot(6, &one); });
  EXPECT_EQ(reported_errors(), errors + 1) << "a seventh slot is reported and ignored";
  blur.clear_trails();
  EXPECT_EQ(blur.get_slot(0), nullptr);
}
} // namespace
