// The widget tree: positions, inheritance, showing, pause, layers, depths, transform and
// ownership.
#include "visual/geometry_manager.h"
#include "ui/ui_hooks.h"
#include "ui/widget.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Read by is_paused at each call, so a test starts or ends the pause by plain assignment once the
// hook is in place.
bool paused = false;
bool is_paused() { return paused; }

// The game's pause as the widgets see it, put back when the test ends.
struct pause_hook
{
  pause_hook()
  {
    // The variable outlives a test, so a test that ended while paused would otherwise hand that
    // state to the next one.
    paused = false;
    g_ui_hooks.game_paused = is_paused;
  }
  ~pause_hook() { g_ui_hooks.game_paused = nullptr; }
};

// A value of 2 or more, or below -1, counts as pixels and is divided by 640 for x or 480 for y;
// what lies between is kept as a fraction of the screen. So 2 becomes 2/640 and -1.01 becomes
// -1.01/480, while 1.99 and -1 stay as they are.
TEST(widget_tree, positions_follow_the_pixel_rule)
{
  struct row
  {
    float x, y, want_x, want_y;
  };
  const row rows[] = {
      {320.0f, 240.0f, 0.5f, 0.5f}, {1.5f, -0.5f, 1.5f, -0.5f}, {-2.0f, 0.0f, -0.003125f, 0.0f},
      {2.0f, 1.99f, 2.0f / 640.0f, 1.99f}, {-1.0f, -1.01f, -1.0f, -1.01f / 480.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.x << ", " << r.y);
    widget w("w", nullptr, r.x, r.y);
    EXPECT_FLOAT_EQ(w.get_x(), r.want_x);
    EXPECT_FLOAT_EQ(w.get_y(), r.want_y);
    w.move_to(r.x, r.y);
    EXPECT_FLOAT_EQ(w.get_abs_x(), r.want_x);
  }
}

// root > middle > leaf, and a leaf that ignores its parent.
class three_levels : public testing::Test
{
protected:
  // Declared first because the others are built on it. The fixture has no deletes: destroying a
  // widget destroys its subtree, so root takes the rest along.
  widget root{"root", nullptr, 0.1f, 0.2f};
  widget* middle = new widget("middle", &root, 0.1f, 0.1f);
  widget* leaf = new widget("leaf", middle, 0.05f, 0.0f);
  widget* loner = new widget("loner", middle, 0.3f, 0.3f);

  // Set after construction, when loner has already added up the positions above it: 0.1 + 0.1 +
  // 0.3 = 0.5 across and 0.2 + 0.1 + 0.3 = 0.6 down.
  three_levels() { loner->set_flag(widget::flag_ignore_parent, true); }
};

// Down the tree positions and rotations add, while scales and colours multiply, the colours corner
// by corner. The getters are read straight after each setter, with no update call between.
TEST_F(three_levels, a_change_at_any_node_reaches_its_whole_subtree)
{
  EXPECT_FLOAT_EQ(leaf->get_abs_x(), 0.25f);
  EXPECT_FLOAT_EQ(leaf->get_abs_y(), 0.3f);
  middle->move_to(0.2f, 0.0f);
  EXPECT_FLOAT_EQ(leaf->get_abs_x(), 0.35f);
  EXPECT_FLOAT_EQ(leaf->get_abs_y(), 0.2f);
  root.scale_to(2.0f, 3.0f);
  middle->scale_to(0.5f);
  EXPECT_FLOAT_EQ(leaf->get_abs_scale_x(), 1.0f);
  EXPECT_FLOAT_EQ(leaf->get_abs_scale_y(), 1.5f);
  root.rotate_to(0.25f);
  middle->rotate_to(0.5f);
  EXPECT_FLOAT_EQ(leaf->get_abs_rotation(), 0.75f);
  const color half{0.5f, 1.0f, 0.25f, 0.5f};
  root.set_color(half);
  const color corners[4] = {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {1, 0, 1, 1}, {0, 0, 0, 0}};
  // Leaf's corner 1 gets red 0.5 * 0.5 = 0.25 and the same alpha; in corner 2 the zero green wipes
  // out root's 1, and blue is 0.25 * 1.
  middle->set_color(corners);
  EXPECT_FLOAT_EQ(leaf->get_abs_color(1).r, 0.25f);
  EXPECT_FLOAT_EQ(leaf->get_abs_color(1).a, 0.25f);
  EXPECT_FLOAT_EQ(leaf->get_abs_color(2).g, 0.0f);
  EXPECT_FLOAT_EQ(leaf->get_abs_color(2).b, 0.25f);
  EXPECT_TRUE(leaf->is_faded());
  // The one that ignores its parent keeps what it inherited before: (0.2, 0.3) from where
  // root and middle stood when it was made, and no scale, rotation or tint.
  EXPECT_FLOAT_EQ(loner->get_abs_x(), 0.5f);
  EXPECT_FLOAT_EQ(loner->get_abs_y(), 0.6f);
  EXPECT_FLOAT_EQ(loner->get_abs_scale_x(), 1.0f);
  EXPECT_FLOAT_EQ(loner->get_abs_rotation(), 0.0f);
  EXPECT_FALSE(loner->is_faded());
  // Coming back to its parent, it takes the parent's values at its next update.
  loner->obey_parent();
  // The new x is 0 + 0.2 + 0.3 = 0.5, the same as the old one, so it is y that proves the return:
  // 0.3 now against 0.6 before.
  root.move_to(0.0f, 0.0f);
  root.set_color(half);
  EXPECT_FLOAT_EQ(loner->get_abs_x(), 0.5f);
  EXPECT_FLOAT_EQ(loner->get_abs_y(), 0.3f);
  EXPECT_FLOAT_EQ(loner->get_abs_color(0).r, 0.5f);
}

TEST_F(three_levels, showing_walks_the_children_that_obey_their_parent)
{
  root.show();
  EXPECT_TRUE(middle->is_shown());
  EXPECT_TRUE(leaf->is_shown());
  EXPECT_FALSE(loner->is_shown()) << "a child that ignores its parent is not shown with it";
  loner->show();
  root.hide();
  EXPECT_FALSE(leaf->is_shown());
  EXPECT_TRUE(loner->is_shown()) << "nor hidden with it";
}

// A mark, read by override_ignore_showing, decides which of these children the parent's show
// brings back. A child gets it when it goes from shown to hidden, by its own hide or by the
// parent's, and loses it on showing again. One that was not shown before has no mark and stays
// hidden.
TEST(widget_showing, a_child_that_ignores_its_parents_showing_comes_back_only_when_marked)
{
  widget parent("parent", nullptr, 0.0f, 0.0f);
  auto* never = new widget("never shown", &parent, 0.0f, 0.0f);
  auto* shown = new widget("shown", &parent, 0.0f, 0.0f);
  auto* self_hidden = new widget("hid itself", &parent, 0.0f, 0.0f);
  for (widget* w : {never, shown, self_hidden})
    w->ignore_parent_showing();
  parent.show();
  EXPECT_FALSE(never->is_shown());
  EXPECT_FALSE(shown->is_shown());
  shown->show();
  self_hidden->show();
  self_hidden->hide();
  EXPECT_TRUE(self_hidden->override_ignore_showing()) << "hiding itself while shown marks it too";

  parent.hide();
  EXPECT_FALSE(shown->is_shown()) << "hiding the parent hides it";
  EXPECT_TRUE(shown->override_ignore_showing());
  parent.show();
  EXPECT_TRUE(shown->is_shown());
  EXPECT_FALSE(shown->override_ignore_showing()) << "the mark goes when it shows";
  EXPECT_TRUE(self_hidden->is_shown()) << "shown again, the parent having been shown already";
  EXPECT_FALSE(never->is_shown());
}

TEST(widget_showing, the_widgets_marked_to_hide_during_the_pause_are_not_drawn_while_it_lasts)
{
  pause_hook hook;
  widget root("root", nullptr, 0.0f, 0.0f);
  auto* kept = new widget("kept", &root, 0.0f, 0.0f);
  root.show();
  paused = true;
  // Nothing here set flag_hidden_during_pause, so a new widget starts with it. The pause is looked
  // up when is_shown is asked, which is why root comes back later without a second show.
  EXPECT_FALSE(root.is_shown());
  EXPECT_TRUE(root.get_flags() & widget::flag_shown) << "the pause changes no flag";
  kept->set_flag(widget::flag_hidden_during_pause, false);
  // Its parent is not shown at this point, so is_shown does not look up the tree.
  EXPECT_TRUE(kept->is_shown());
  paused = false;
  EXPECT_TRUE(root.is_shown());
}

TEST(widget_layers, children_take_the_layer_and_the_next_sublayer)
{
  widget root("root", nullptr, 0.0f, 0.0f);
  root.set_layer(4);
  auto* child = new widget("child", &root, 0.0f, 0.0f);
  auto* grandchild = new widget("grandchild", child, 0.0f, 0.0f);
  EXPECT_EQ(child->get_layer(), 4);
  EXPECT_EQ(grandchild->get_sublayer(), 2);
  child->set_sublayer(3);
  EXPECT_EQ(grandchild->get_sublayer(), 4);
  // This renumbers the whole chain below and overrides the 3 set on the child: child becomes 4 and
  // grandchild 5.
  root.set_sublayer(3);
  EXPECT_EQ(grandchild->get_sublayer(), 5);
  root.set_layer(9);
  EXPECT_EQ(grandchild->get_layer(), 9);
}

// Depth starts at 1000 and falls by about 83.33 a layer and 0.833 a sublayer, so nearer is
// smaller: layer 5 gives 1000 - 416.67 = 583.33. The comparison is exact, so arithmetic that
// rounds differently in the last bit fails. Layer 12 would reach 0 and is held at 0.0001.
TEST(widget_layers, depths_are_the_single_precision_values)
{
  widget root("root", nullptr, 0.0f, 0.0f);
  auto* child = new widget("child", &root, 0.0f, 0.0f);
  EXPECT_EQ(root.get_z(), 1000.0f);
  EXPECT_EQ(child->get_z(), 999.16663f);
  widget five("five", nullptr, 0.0f, 0.0f);
  five.set_layer(5);
  EXPECT_EQ(five.get_z(), 583.33337f);
  five.set_layer(12);
  EXPECT_EQ(five.get_z(), 0.0001f);
  // Spelled as a subtraction because 2147483648 does not fit an int. The depth comes to about
  // 1.8e11, so there is no upper limit on it.
  five.set_layer(-2147483647 - 1);
  EXPECT_GT(five.get_z(), 1e11f) << "a layer far out of range only moves the depth";
}

TEST(widget_geometry, transform_maps_onto_the_screen_with_scale_and_rotation)
{
  widget w("w", nullptr, 0.5f, 0.5f);
  float xy[2] = {0.0f, 0.0f};
  color c{1.0f, 1.0f, 1.0f, 1.0f};
  // Point and colour are changed in place. The screen here is 640 by 448, so 0.5 down is 224,
  // although pixel positions given to a widget are divided by 480.
  w.transform(xy, c, 0);
  EXPECT_FLOAT_EQ(xy[0], 320.0f);
  EXPECT_FLOAT_EQ(xy[1], 224.0f);
  w.scale_to(2.0f, 1.0f);
  w.rotate_to(1.5707964f);
  const color corners[4] = {{1, 1, 1, 1}, {0.5f, 0.25f, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
  w.set_color(corners);
  float right[2] = {0.1f, 0.0f};
  c = color{0.5f, 1.0f, 1.0f, 1.0f};
  // Scaling doubles 0.1 to 0.2 and the quarter turn moves that onto y: 0.7 * 448 = 313.6. Turning
  // first would leave 0.1, as the y scale is 1, and give 268.8. Corner 1 tints red to 0.5 * 0.5
  // and green to 1 * 0.25.
  w.transform(right, c, 1);
  EXPECT_NEAR(right[0], 320.0f, 1e-3f);
  EXPECT_NEAR(right[1], (0.5f + 0.2f) * 448.0f, 1e-3f) << "scaled, then turned down the screen";
  EXPECT_FLOAT_EQ(c.r, 0.25f);
  EXPECT_FLOAT_EQ(c.g, 0.25f);
}

TEST(widget_geometry, a_rotation_below_a_ten_thousandth_is_none)
{
  widget w("w", nullptr, 0.0f, 0.0f);
  for (float angle : {0.00009f, -0.00009f}) {
    w.rotate_to(angle);
    // Below the threshold the matrix is the exact identity, hence the exact comparisons; 0.0001
    // itself already turns.
    const float* m = w.get_rot_matrix();
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[1], 0.0f);
    EXPECT_EQ(m[2], 0.0f);
    EXPECT_EQ(m[3], 1.0f);
  }
  w.rotate_to(0.0001f);
  EXPECT_NE(w.get_rot_matrix()[2], 0.0f);
}

TEST(widget_geometry, edges_come_from_the_origin_the_scale_and_the_size)
{
  widget w("w", nullptr, 0.5f, 0.5f);
  w.set_origin(0.25f, 1.0f);
  w.scale_to(0.2f, 0.4f);
  EXPECT_FLOAT_EQ(w.get_left(), 0.45f);
  EXPECT_FLOAT_EQ(w.get_right(), 0.65f);
  EXPECT_FLOAT_EQ(w.get_top(), 0.1f);
  EXPECT_FLOAT_EQ(w.get_bottom(), 0.5f);
}

TEST(widget_ownership, a_deleted_widget_leaves_its_parent_and_takes_its_subtree)
{
  widget root("root", nullptr, 0.0f, 0.0f);
  auto* a = new widget("a", &root, 0.0f, 0.0f);
  auto* b = new widget("b", a, 0.0f, 0.0f);
  auto* c = new widget("c", &root, 0.0f, 0.0f);
  // Taken before the delete, since b cannot be asked for it afterwards.
  const std::uint32_t b_handle = b->script_handle();
  delete a;
  EXPECT_EQ(root.get_children(), std::vector<widget*>{c});
  EXPECT_EQ(script_handles::find(b_handle), nullptr) << "the grandchild went with it";
  root.remove_children();
  EXPECT_TRUE(root.get_children().empty());
}

// Many children of one depth: a stable sort keeps the order they were added in.
TEST(widget_drawing, children_of_equal_depth_keep_their_insertion_order)
{
  widget root("root", nullptr, 0.0f, 0.0f);
  std::vector<widget*> added;
  // The count matters: common std::sort implementations use insertion sort on short ranges, so a
  // handful of children could keep their order even under an unstable sort.
  for (int i = 0; i < 40; ++i)
    added.push_back(new widget("child", &root, 0.0f, 0.0f));
  auto* front = new widget("front", &root, 0.0f, 0.0f);
  front->set_layer(3);
  auto* back = added[7];
  root.show();
  root.render();
  std::vector<widget*> want(added.begin(), added.end());
  // Added last, front has the smallest depth through layer 3. Once render returns, the child list
  // itself is in depth order, so added[7] sits at index 8.
  want.insert(want.begin(), front);
  EXPECT_EQ(root.get_children(), want) << "the nearest first, then the rest in order";
  EXPECT_EQ(back, root.get_children()[8]);
}
} // namespace

namespace
{
// A matrix with every entry distinct, so that a slot written or left shows.
matrix4x4 marked(float base)
{
  matrix4x4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      m.m[r][c] = base + static_cast<float>(4 * r + c);
  return m;
}

void expect_matrix(const matrix4x4& got, const matrix4x4& want, const char* what)
{
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_FLOAT_EQ(got.m[r][c], want.m[r][c]) << what << " [" << r << "][" << c << "]";
}
} // namespace

TEST(widget_drawing, the_interface_draws_with_identity_world_and_view_and_a_squashed_projection_put_back_after)
{
  geometry_manager gm;
  using slot = geometry_manager::xform_t;
  const slot slots[] = {geometry_manager::xform_local_to_world, geometry_manager::xform_world_to_view,
                        geometry_manager::xform_view_to_projection, geometry_manager::xform_projection_to_screen};
  for (int i = 0; i < 4; ++i)
    gm.set_xform(slots[i], marked(100.0f * static_cast<float>(i + 1)));
  // No manager is passed in, yet gm is the one changed. The call needs finish_render after it, or
  // the squashed projection would stay in place for whatever is drawn next.
  widget::prepare_to_render();
  expect_matrix(gm.get_xform(geometry_manager::xform_local_to_world), identity_matrix, "world");
  expect_matrix(gm.get_xform(geometry_manager::xform_world_to_view), identity_matrix, "view");
  matrix4x4 squashed = identity_matrix;
  squashed.m[1][1] = 4.0f / 3.0f;
  expect_matrix(gm.get_xform(geometry_manager::xform_view_to_projection), squashed, "projection");
  expect_matrix(gm.get_xform(geometry_manager::xform_projection_to_screen), marked(400.0f), "screen, untouched");
  widget::finish_render();
  expect_matrix(gm.get_xform(geometry_manager::xform_view_to_projection), marked(300.0f), "projection put back");
  expect_matrix(gm.get_xform(geometry_manager::xform_projection_to_screen), marked(400.0f), "screen, untouched");
}
