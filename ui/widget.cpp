/*
 * Keeps a tree of interface elements whose absolute position, scale, rotation and corner colours
 * are stored and pushed down from parent to child. A setter changes the widget's own value and
 * calls the matching update method, which combines it with the parent's absolute value and then
 * visits the children. Timed changes wait in wevents, sorted by remaining delay, and frame_advance
 * steps them through the same setters before it advances the children. A parent deletes its
 * children, so they must be made with new.
 */
#include "ui/widget.h"

#include "visual/geometry_manager.h"
#include "platform/gfx/hw_rasta.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "ui/ui_hooks.h"
#include "ui/wevent.h"

#include <algorithm>
#include <cmath>

ui_hooks g_ui_hooks;

namespace
{
constexpr color white{1.0f, 1.0f, 1.0f, 1.0f};

bool is_pixels(float v) { return v >= 2.0f || v < -1.0f; }

// One slot for all widgets: a second prepare_to_render before finish_render would overwrite the
// projection to be restored.
matrix4x4 saved_projection = identity_matrix;

color times(const color& a, const color& b) { return color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
} // namespace

float screen_fraction_x(float v) { return is_pixels(v) ? v / 640.0f : v; }

float screen_fraction_y(float v) { return is_pixels(v) ? v / 480.0f : v; }

// Screen fractions run from 0 to 1 with y downward, the scene from -1 to 1 with y upward, so a
// widget at 0.75, 0.75 is moved to 0.5, -0.5.
void make_widget_matrix(const widget* w, const matrix4x4& m, matrix4x4* out)
{
  matrix4x4 move;
  move.make_translate({2.0f * (w->get_abs_x() - 0.5f), 2.0f * (0.5f - w->get_abs_y()), w->get_z()});
  *out = m * move;
}

widget::widget(const char* name_in, widget* parent_in, float nx, float ny)
    : name(name_in), parent(parent_in), x(screen_fraction_x(nx)), y(screen_fraction_y(ny))
{
  std::fill(std::begin(colors), std::end(colors), white);
  std::fill(std::begin(abs_colors), std::end(abs_colors), white);
  std::fill(std::begin(parent_colors), std::end(parent_colors), white);
  if (parent)
    parent->add_child(this);
  update_pos();
  update_scale();
  update_rot();
  update_col();
}

widget::~widget()
{
  if (parent)
    std::erase(parent->children, this);
  destroy();
}

void widget::destroy()
{
  flush();
  remove_children();
}

void widget::remove_children()
{
  // Each child takes itself out of the list as it goes.
  while (!children.empty())
    delete children.front();
}

void widget::add_child(widget* child)
{
  children.push_back(child);
  child->set_layer(layer);
  child->set_sublayer(sublayer + 1);
}

void widget::set_layer(int new_layer)
{
  layer = new_layer;
  for (widget* child : children)
    child->set_layer(new_layer);
}

void widget::set_sublayer(int n)
{
  sublayer = n;
  for (widget* child : children)
    child->set_sublayer(n + 1);
}

void widget::set_flag_recursive(unsigned bits, bool on)
{
  set_flag(bits, on);
  for (widget* child : children)
    child->set_flag_recursive(bits, on);
}

// Looks at this widget's own flags, not its parents'; a hidden parent still keeps its children off
// the screen, because render_children skips it whole.
bool widget::is_shown() const
{
  if (!(flags & flag_shown))
    return false;
  return !(flags & flag_hidden_during_pause) || !g_ui_hooks.game_paused || !g_ui_hooks.game_paused();
}

void widget::show()
{
  if (!(flags & flag_shown)) {
    flags |= flag_shown;
    if (ignoring_parent_showing())
      flags &= ~flag_reshow;
  }
  for (widget* child : children) {
    if (child->ignoring_parent())
      continue;
    if (!child->ignoring_parent_showing() || child->override_ignore_showing())
      child->show();
  }
}

void widget::hide()
{
  if (flags & flag_shown) {
    flush();
    // Must run before flag_shown is cleared, as is_shown reads it. A widget that a pause is hiding
    // is not marked for reshowing.
    if (is_shown() && ignoring_parent_showing())
      flags |= flag_reshow;
    flags &= ~flag_shown;
  }
  for (widget* child : children)
    if (!child->ignoring_parent())
      child->hide();
}

void widget::flush()
{
  // A change applied at its end may queue or drop others: take the list first.
  std::vector<std::unique_ptr<wevent>> pending = std::move(wevents);
  wevents.clear();
  // Changes still waiting out their delay are applied too, in list order, so the last of a kind
  // decides where the widget ends.
  for (const auto& e : pending)
    e->do_wevent(1.0f);
  for (widget* child : children)
    child->flush();
}

bool widget::is_faded() const
{
  return std::any_of(std::begin(abs_colors), std::end(abs_colors), [](const color& c) { return c.a != 1.0f; });
}

// One layer weighs as much as a hundred nesting levels (83.33332 against 0.8333332), and a higher
// layer or deeper nesting gives a smaller z.
float widget::get_z() const
{
  // In floats throughout (a layer given by a script may lie anywhere), the nesting term first:
  // a root's child on layer 0 lies at 999.16663, not 999.16669.
  return 0.0001f - 0.8333332f * static_cast<float>(sublayer) + 83.33332f * (12.0f - static_cast<float>(layer));
}

// The origin is the fraction of the width that lies left of the widget's place: with origin 0.25,
// width 0.4 and scale 2, the left edge is 0.2 before it and the right edge 0.6 after. Rotation is
// not considered.
float widget::get_left() const { return abs_x - abs_scale_x * origin_x * get_width(); }

float widget::get_right() const { return abs_x + abs_scale_x * (1.0f - origin_x) * get_width(); }

float widget::get_top() const { return abs_y - abs_scale_y * origin_y * get_height(); }

float widget::get_bottom() const { return abs_y + abs_scale_y * (1.0f - origin_y) * get_height(); }

void widget::move_to(float nx, float ny)
{
  x = screen_fraction_x(nx);
  y = screen_fraction_y(ny);
  update_pos();
}

void widget::move_to(float delay, float duration, float nx, float ny)
{
  add_wevent(std::make_unique<move_wevent>(this, delay, duration, screen_fraction_x(nx), screen_fraction_y(ny)));
}

void widget::scale_to(float sx, float sy)
{
  scale_x = sx;
  scale_y = sy;
  update_scale();
}

void widget::scale_to(float delay, float duration, float sx, float sy)
{
  add_wevent(std::make_unique<scale_wevent>(this, delay, duration, sx, sy));
}

void widget::rotate_to(float angle)
{
  rotation = angle;
  update_rot();
}

void widget::rotate_to(float delay, float duration, float angle)
{
  add_wevent(std::make_unique<rotate_wevent>(this, delay, duration, angle));
}

void widget::set_color(const color& c)
{
  std::fill(std::begin(colors), std::end(colors), c);
  update_col();
}

void widget::set_color(const color* four)
{
  std::copy(four, four + 4, colors);
  update_col();
}

void widget::set_color(float delay, float duration, const color& c)
{
  add_wevent(std::make_unique<color_wevent>(this, delay, duration, c));
}

void widget::set_color(float r, float g, float b) { set_color(color{r, g, b, colors[0].a}); }

void widget::fade_to(float alpha)
{
  for (color& c : colors)
    c.a = alpha;
  update_col();
}

void widget::fade_to(float delay, float duration, float alpha)
{
  // Unlike the immediate fade, this brings all four corners to the first corner's red, green and
  // blue. It is queued as a colour change, so it cuts short an overlapping one that began earlier.
  set_color(delay, duration, color{colors[0].r, colors[0].g, colors[0].b, alpha});
}

void widget::set_subrect(float x0, float y0, float x1, float y1)
{
  subrect[0] = x0;
  subrect[1] = y0;
  subrect[2] = x1;
  subrect[3] = y1;
}

void widget::set_origin(float ox, float oy)
{
  origin_x = ox;
  origin_y = oy;
}

void widget::transform(float* xy, color& c, int corner) const
{
  const float sx = xy[0] * abs_scale_x;
  const float sy = xy[1] * abs_scale_y;
  xy[0] = (sx * rot_matrix[0] + sy * rot_matrix[1] + abs_x) * static_cast<float>(vrxGetScreenWidth());
  xy[1] = (sx * rot_matrix[2] + sy * rot_matrix[3] + abs_y) * static_cast<float>(vrxGetScreenHeight());
  c = times(c, abs_colors[corner]);
}

void widget::update_pos()
{
  // A widget ignoring its parent keeps the parent values it last took, so it stays where it was
  // when the parent moves.
  if (parent && !ignoring_parent()) {
    parent_x = parent->abs_x;
    parent_y = parent->abs_y;
  }
  abs_x = x + parent_x;
  abs_y = y + parent_y;
  for (widget* child : children)
    child->update_pos();
}

void widget::update_scale()
{
  if (parent && !ignoring_parent()) {
    parent_scale_x = parent->abs_scale_x;
    parent_scale_y = parent->abs_scale_y;
  }
  abs_scale_x = scale_x * parent_scale_x;
  abs_scale_y = scale_y * parent_scale_y;
  for (widget* child : children)
    child->update_scale();
}

void widget::update_rot()
{
  // The parent's angle adds to the child's own but does not swing the child's position round the
  // parent, since update_pos takes no rotation into account.
  if (parent && !ignoring_parent())
    parent_rotation = parent->abs_rotation;
  abs_rotation = rotation + parent_rotation;
  float s = 0.0f;
  float c = 1.0f;
  if (abs_rotation <= -0.0001f || abs_rotation >= 0.0001f) {
    s = std::sin(abs_rotation);
    c = std::cos(abs_rotation);
  }
  rot_matrix[0] = c;
  rot_matrix[1] = -s;
  rot_matrix[2] = s;
  rot_matrix[3] = c;
  for (widget* child : children)
    child->update_rot();
}

void widget::update_col()
{
  if (parent && !ignoring_parent())
    std::copy(std::begin(parent->abs_colors), std::end(parent->abs_colors), parent_colors);
  for (int i = 0; i < 4; ++i)
    abs_colors[i] = times(colors[i], parent_colors[i]);
  for (widget* child : children)
    child->update_col();
}

void widget::add_wevent(std::unique_ptr<wevent> e)
{
  // Changes of one kind must not overlap. With a 2 s move listed at delay 0, a new move at delay 1
  // cuts the listed one to 1 s, and it still reaches its target; a new 5 s move placed before one
  // at delay 3 is cut to 3 s. Equal delays keep the order of adding.
  auto at = wevents.end();
  bool past = false;
  for (auto it = wevents.begin(); it != wevents.end(); ++it) {
    wevent& listed = **it;
    if (!past && e->remaining_delay() < listed.remaining_delay()) {
      past = true;
      at = it;
    }
    if (listed.get_kind() != e->get_kind())
      continue;
    if (!past) {
      if (listed.remaining_time() > e->remaining_delay() && !listed.is_finished())
        listed.end_after(e->remaining_delay());
    } else if (e->remaining_time() > listed.remaining_delay() && !e->is_finished()) {
      e->end_after(listed.remaining_delay());
    }
  }
  wevents.insert(at, std::move(e));
}

void widget::remove_wevents() { wevents.clear(); }

void widget::advance_wevents(float dt)
{
  for (std::size_t i = 0; i < wevents.size();) {
    wevent* e = wevents[i].get();
    const float p = e->advance(dt);
    // Read before the step, which may flush the list and delete e.
    const bool over = e->is_finished();
    e->do_wevent(p);
    // A step that flushed or dropped the list leaves nothing to remove.
    if (i < wevents.size() && wevents[i].get() == e && over)
      wevents.erase(wevents.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}

void widget::frame_advance(float dt)
{
  advance_wevents(dt);
  // By index, because a child's frame may add siblings and so invalidate iterators.
  for (std::size_t i = 0; i < children.size(); ++i)
    children[i]->frame_advance(dt);
}

void widget::render() { render_children(); }

void widget::render_children()
{
  if (children.empty())
    return;
  // Smaller z is drawn first, so layer 2 comes before layer 1, and equal depths keep their order.
  // The sort rearranges the list itself, and with it the order in which the other passes visit the
  // children.
  std::stable_sort(children.begin(), children.end(),
                   [](const widget* a, const widget* b) { return a->get_z() < b->get_z(); });
  for (widget* child : children)
    if (child->is_shown())
      child->render();
}

void widget::prepare_to_render()
{
  if (hw_rasta::instance)
    hw_rasta::instance->send_start(hw_rasta::POLY_QUAD_LIST);
  geometry_manager* gm = geometry_manager::instance;
  if (!gm)
    return;
  // Must be saved before it is replaced below. finish_render restores this matrix alone; the other
  // two stay identity afterwards.
  saved_projection = gm->get_xform(geometry_manager::xform_view_to_projection);
  gm->set_xform(geometry_manager::xform_local_to_world, identity_matrix);
  gm->set_xform(geometry_manager::xform_world_to_view, identity_matrix);
  matrix4x4 aspect = identity_matrix;
  aspect.m[1][1] = 4.0f / 3.0f;
  gm->set_xform(geometry_manager::xform_view_to_projection, aspect);
}

void widget::finish_render()
{
  if (geometry_manager::instance)
    geometry_manager::instance->set_xform(geometry_manager::xform_view_to_projection, saved_projection);
}

void widget::begin_interface_scene(unsigned clear_flags)
{
  vrxListBeginScene();
  vrxSetClearFlags(clear_flags);
  // The depth range fits get_z: a widget without a parent lies at 0.0001 on layer 12 and just
  // under 1000 on layer 0.
  vrxSetOrthoMatrix(static_cast<float>(vrxGetScreenWidth()) / 2.0f, static_cast<float>(vrxGetScreenHeight()) / 2.0f,
                    0.0001f, 1000.0f, 0.0f, 1.0f);
  vrxSetWorldToViewMatrix(identity_matrix.m);
}

void widget::end_interface_scene() { vrxListEndScene(); }
