/*
 * Drives two HUD instruments that point from the hero to a destination: a 3D compass model and a
 * vertical height scale. Each is given its target through set_dest, then follows the hero and the
 * camera in frame_advance, which does nothing while the widget is not shown. The compass turns
 * world directions into rotations of its model and of two named arrow members, starting from a
 * rest pose saved at construction. The altimeter turns a height into one of 24 cells, and a single
 * placement routine serves both its pointer sets, with the picture choice and mirror state kept
 * per set between calls.
 */
#include "ui/compass_widgets.h"

#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "platform/gfx/vrx_display.h"
#include "ui/entity_widget.h"
#include "ui/hud_hero.h"
#include "ui/picture_widgets.h"
#include "ui/status_widgets.h"
#include "world/region_queries.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Read again on each shown frame as well as at construction, so a changed value moves or resizes
// the compass on its next advance.
float COMPASS_FRAME_SCALE = 0.1f;
float COMPASS_FRAME_X_OFFSET = -0.015f;
float COMPASS_FRAME_Y_OFFSET = -0.03f;

namespace
{
constexpr float pi = std::numbers::pi_v<float>;
// The frame never tilts up past this.
constexpr float highest_tilt = -0.610865f;

const char* const ring_member = "COMPASS_OUTER_RING";
const char* const arrow_member = "COMPASS_VESSIK_ARROW";
const char* const blue_arrow_member = "COMPASS_VESSIK_ARROW_BLUE";
const char* const bubble_member = "COMPASS_RED_BUBBLE";

matrix4x4 rotation_about(const vector3d& axis, float angle)
{
  matrix4x4 m;
  m.make_rotate(axis, angle);
  return m;
}

// Replaces the whole relative pose, translation included, so the matrix passed in must already
// hold everything the member is to keep.
void place_member(entity* e, const matrix4x4& m)
{
  po p;
  static_cast<matrix4x4&>(p) = m;
  e->set_rel_po(p);
  e->dirty_family(false);
  e->po_changed();
}

// Sizes of 6 pixels' cells and pointer offsets, from the screen as it is now.
struct altimeter_metrics
{
  float cell_height;
  float ptr1_x_offset;
  float ptr1_y_offset;
  float ptr2_x_offset;
  float ptr2_y_offset;
};

// Pixel sizes become screen fractions: at a height of 480 a cell is 6 / 480 = 0.0125. They are
// worked out again for each placement.
altimeter_metrics metrics_now()
{
  const float w = static_cast<float>(vrxGetScreenWidth());
  const float h = static_cast<float>(vrxGetScreenHeight());
  return {6.0f / h, -21.0f / w, -27.0f / h, -21.0f / w, -26.0f / h};
}

// The scale's inner margins, taken from the screen once.
float cp_x_offset()
{
  // Fixed by the first placement, unlike the metrics above, which follow a later change of screen
  // size.
  static const float v = 51.0f / static_cast<float>(vrxGetScreenWidth());
  return v;
}
float cp_y_offset()
{
  static const float v = 7.0f / static_cast<float>(vrxGetScreenHeight());
  return v;
}
constexpr float alti_loc_x = 0.0f;
constexpr float alti_loc_y = 0.0f;

bitmap_widget* altimeter_picture(widget* parent, const char* name, const char* picture, int layer)
{
  return hud_picture(parent, name, (stringx("interface\\gct\\") + stringx(picture)).c_str(), layer);
}

// The same call mirrors a picture and turns it back, so the caller has to remember which way it
// stands.
void flip_both(bitmap_widget* b)
{
  b->flip_horiz();
  b->flip_vert();
}
} // namespace

void zero_out_translation(entity* e)
{
  // Works on a copy of the pose, so the rotation survives and only the position is cleared.
  po p = e->get_rel_po();
  p.set_position({0.0f, 0.0f, 0.0f});
  e->set_rel_po(p);
  e->dirty_family(false);
  e->po_changed();
}

// --- tarnok_compass_widget

tarnok_compass_widget::tarnok_compass_widget(const char* widget_name, widget* parent, float nx, float ny)
    : widget(widget_name, parent, nx, ny),
      frame(new entity_widget("interface-compass_shell", this, 0, 0, "interface\\entities\\compass_shell"))
{
  frame->set_layer(5);
  frame->scale_to(COMPASS_FRAME_SCALE, COMPASS_FRAME_SCALE);
  frame->move_to(COMPASS_FRAME_X_OFFSET, COMPASS_FRAME_Y_OFFSET);
  const struct
  {
    // A bias of 0 leaves the member's depth bias as the model has it.
    const char* name;
    float bias;
  } members[] = {{ring_member, 0.99f}, {arrow_member, 0.98f}, {blue_arrow_member, 0.97f}, {bubble_member, 0.0f}};
  for (const auto& m : members) {
    entity* e = member(m.name);
    if (!e)
      continue;
    zero_out_translation(e);
    if (m.bias != 0.0f)
      e->set_render_zbias(m.bias);
    // Comparing pointers is enough, as the table holds the very same constants. The pose is saved
    // after the translation is cleared, so the arrow's rest pose is free of any offset.
    if (m.name == arrow_member)
      arrow_rest = e->get_rel_po();
  }
}

entity* tarnok_compass_widget::member(const char* name) const
{
  entity* model = frame->get_entity();
  if (!model || !model->is_a_conglomerate())
    return nullptr;
  // The cast is valid only after the is_a_conglomerate check above.
  return static_cast<conglomerate*>(model)->get_member(stringx(name));
}

entity* tarnok_compass_widget::get_arrow_ent() const { return member(arrow_member); }

entity* tarnok_compass_widget::get_blue_arrow_ent() const { return member(blue_arrow_member); }

void tarnok_compass_widget::set_dest(const vector3d& where)
{
  dest = where;
  // Emptied first, so without a world, a terrain or a sector at the destination the list stays
  // empty and the blue arrow goes by distance alone.
  regions.clear();
  const terrain* ground = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
  region_node* start = ground ? ground->find_sector_node(where) : nullptr;
  if (start)
    build_region_list_radius(&regions, start, where, max_dist, false, nullptr);
}

void tarnok_compass_widget::frame_advance(float dt)
{
  if (!is_shown())
    return;
  frame->move_to(COMPASS_FRAME_X_OFFSET, COMPASS_FRAME_Y_OFFSET);
  frame->scale_to(COMPASS_FRAME_SCALE, COMPASS_FRAME_SCALE);
  entity* hero = hud_hero();
  entity* camera = g_world_hooks.current_view_camera ? g_world_hooks.current_view_camera(0) : nullptr;
  if (hero && camera) {
    const vector3d at = hero->get_abs_position();
    // Height is left out: both the direction and the distance are horizontal.
    vector3d d{dest.x - at.x, 0.0f, dest.z - at.z};
    const float dist = std::sqrt(d.x * d.x + d.z * d.z);
    // Practically on top of the destination there is no direction to normalise, so world +z stands
    // in.
    const vector3d u = dist > 0.0001f ? vector3d{d.x / dist, 0.0f, d.z / dist} : vector3d{0.0f, 0.0f, 1.0f};
    const po& view = camera->get_abs_po();
    const vector3d r = view.get_x_facing();
    const vector3d f = view.get_z_facing();
    // Measured against the camera's x axis, so a destination straight ahead gives a heading of pi
    // / 2, which the arrow's rotation below subtracts to leave it at rest. On the +x side the
    // heading is 0, on the other side pi.
    const float c = dot(r, u);
    float heading = c > 0.0f ? 0.0f : pi;
    // Rounding can push the cosine past 1, where acos gives no number; the ends keep the value
    // chosen above.
    if (c > -1.0f && c < 1.0f) {
      heading = std::acos(c);
      // acos cannot tell ahead from behind; the cross term's sign does, making the heading
      // negative for a destination behind.
      if (r.z * u.x - r.x * u.z > 0.0f)
        heading = -heading;
    }
    vector3d h{f.x, 0.0f, f.z};
    const float h2 = h.x * h.x + h.z * h.z;
    if (h2 > 1e-10f)
      h = vector3d{h.x / std::sqrt(h2), 0.0f, h.z / std::sqrt(h2)};
    // The cosine of the camera's pitch. Looking straight up or down leaves h near zero, which
    // gives a right angle.
    const float c2 = dot(f, h);
    float tilt = highest_tilt;
    if (c2 > -1.0f && c2 < 1.0f) {
      tilt = std::acos(c2);
      if (f.y < 0.0f)
        tilt = -tilt;
    }
    // A level or raised view ends at the limit, and only looking down further tilts the frame: a
    // pitch of -1 gives pi / 2 - 1, about 0.57, in the rotation below.
    tilt = std::min(tilt, highest_tilt);
    frame->override_rot(rotation_about({0.0f, 1.0f, 0.0f}, -pi / 2.0f) * rotation_about({1.0f, 0.0f, 0.0f}, pi / 2.0f + tilt));
    // Built from the rest pose each time, so turns do not add up from frame to frame.
    const matrix4x4 arrow = arrow_rest * rotation_about({1.0f, 0.0f, 0.0f}, heading - pi / 2.0f);
    for (entity* e : {get_arrow_ent(), get_blue_arrow_ent()})
      if (e)
        place_member(e, arrow);
    if (entity* blue = get_blue_arrow_ent()) {
      const bool near = dist <= min_dist && (regions.empty() || std::find(regions.begin(), regions.end(),
                                                                          hero->get_primary_region()) != regions.end());
      blue->set_visible(near);
    }
  }
  widget::frame_advance(dt);
}

void tarnok_compass_widget::render() { frame->render(); }

// --- tarnok_altimeter_widget

tarnok_altimeter_widget::tarnok_altimeter_widget(const char* widget_name, widget* parent, float nx, float ny)
    : widget(widget_name, parent, nx, ny),
      dest_ptrs{altimeter_picture(this, "alt_dest_pointer", "alt_dest_001", 1),
                altimeter_picture(this, "alt_dest_pointer 2", "alt_dest_002", 1),
                altimeter_picture(this, "alt dest pointer 3 ", "alt_dest_003", 1)},
      hero_ptrs{altimeter_picture(this, "alt_cur_pointer", "alt_sp_001", 2),
                altimeter_picture(this, "alt_cur_pointer", "alt_sp_002", 2),
                altimeter_picture(this, "alt_cur_pointer", "alt_sp_003", 2)},
      scale_top(altimeter_picture(this, "altimiter", "altimiter", 0)),
      scale_bottom(altimeter_picture(this, "altimiter_b", "altimiter_b", 0))
{
  scale_top->move_to(alti_loc_x, alti_loc_y);
  // Stacked directly under the top half, so the two pictures make one continuous scale.
  scale_bottom->move_to(alti_loc_x, alti_loc_y + scale_top->get_height());
}

// Counts cells down from the top: with a span of 24 cells and a range of 0 to 100, height 75 lands
// in cell 6. Cell 0 takes picture 2 and cell 1 picture 1, cells 22 and 23 take the same two
// mirrored, and those between take picture 0.
int tarnok_altimeter_widget::place(bitmap_widget* const* pointers, bool* flipped, int* chosen, float y, float lowest,
                                   float highest)
{
  const altimeter_metrics m = metrics_now();
  const float span = scale_top->get_height() + scale_bottom->get_height() - 2.0f * cp_y_offset();
  // A range without room puts the pointer in the top cell; so does a height that is not a
  // number.
  float c = highest > lowest ? (highest - y) / (highest - lowest) * span / m.cell_height : 0.0f;
  // Limited while still a float, since converting an out-of-range value or a NaN to int is
  // undefined.
  c = std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, static_cast<float>(last_cell));
  const int cells = static_cast<int>(c);
  float ox = 0.0f;
  float oy = 0.0f;
  const auto use_cap = [&](int k, bool mirrored) {
    *chosen = k;
    // Flips only on a change of state; flipping on each call would turn the cap over every frame.
    if (flipped[k] != mirrored) {
      flip_both(pointers[k]);
      flipped[k] = mirrored;
    }
  };
  *chosen = 0;
  if (cells <= 0)
    use_cap(2, false);
  else if (cells <= 1)
    use_cap(1, false);
  else if (cells >= last_cell) {
    use_cap(2, true);
    // A mirrored cap is shifted left and up from its cell's position.
    ox = m.ptr2_x_offset;
    oy = m.ptr2_y_offset;
  } else if (cells >= last_cell - 1) {
    use_cap(1, true);
    ox = m.ptr1_x_offset;
    oy = m.ptr1_y_offset;
  }
  for (int k = 0; k < 3; ++k) {
    k == *chosen ? pointers[k]->show() : pointers[k]->hide();
    // Hidden pictures move too, so all three share one position.
    pointers[k]->move_to(cp_x_offset() + scale_top->get_x() + ox,
                         static_cast<float>(cells) * m.cell_height + scale_top->get_y() + cp_y_offset() + oy);
  }
  return cells;
}

namespace
{
// The hero's height range; 0 to 100 for a hero without the hero locomotion.
void altimeter_range(const entity* hero, float* lowest, float* highest, bool* clamps)
{
  *clamps = hero_height_range(hero, lowest, highest);
  if (!*clamps) {
    *lowest = 0.0f;
    *highest = 100.0f;
  }
}
} // namespace

void tarnok_altimeter_widget::set_dest(const vector3d& where)
{
  dest = where;
  float lowest = 0.0f;
  float highest = 0.0f;
  bool clamps = false;
  altimeter_range(hud_hero(), &lowest, &highest, &clamps);
  // The destination's height is measured against the range at the time of this call; frame_advance
  // moves only the hero's pointers.
  dest_cell = place(dest_ptrs, dest_flipped, &dest_choice, where.y, lowest, highest);
}

void tarnok_altimeter_widget::show()
{
  // Comes before the hiding, so that no pointer it may show stays on besides the chosen ones.
  widget::show();
  for (int k = 0; k < 3; ++k) {
    if (k != dest_choice)
      dest_ptrs[k]->hide();
    if (k != hero_choice)
      hero_ptrs[k]->hide();
  }
}

void tarnok_altimeter_widget::frame_advance(float dt)
{
  if (!is_shown())
    return;
  if (const entity* hero = hud_hero()) {
    float lowest = 0.0f;
    float highest = 0.0f;
    bool clamps = false;
    altimeter_range(hero, &lowest, &highest, &clamps);
    float y = hero->get_abs_position().y;
    // std::clamp needs its bounds in order, hence the test. The fallback range skips this, and
    // place still limits the cell.
    if (clamps && highest > lowest)
      y = std::clamp(y, lowest, highest);
    hero_cell = place(hero_ptrs, hero_flipped, &hero_choice, y, lowest, highest);
  }
  widget::frame_advance(dt);
}

void tarnok_altimeter_widget::render()
{
  // Drawn in the order of the layers given at construction: scale, destination pointers, then the
  // hero's on top.
  scale_top->render();
  scale_bottom->render();
  for (bitmap_widget* p : dest_ptrs)
    p->render();
  for (bitmap_widget* p : hero_ptrs)
    p->render();
}
