/*
 * Draws the health displays of the hero and of enemies. The frames and faces are child bitmap
 * widgets; the coloured bars are quads that render draws after the children, from fractions read
 * anew each frame. Both kinds of display share upper_bar and lower_bar and the slanted quad of
 * status_bar::render_at. health_widget does the common work for enemies, and its subclasses differ
 * in the border picture and in render_bars. Its direction, 1 or -1, decides which way bars, border
 * and head icon lie from the widget's position.
 */
#include "ui/status_widgets.h"

#include "core/error.h"
#include "entity/entity.h"
#include "platform/gfx/vrx_display.h"
#include "ui/hud_hero.h"
#include "ui/picture_widgets.h"
#include "ui/ui_hooks.h"
#include "visual/visual_rep.h"

#include <algorithm>
#include <cmath>

float HERO_HEAD_X_OFFSET = 0.0f;
float HERO_HEAD_Y_OFFSET = 0.0f;
float HERO_HEAD_WIDTH = 0.0f;
float HERO_HEAD_HEIGHT = 0.0f;
float BOSS_HEAD_WIDTH = 64.0f;
float BOSS_HEAD_HEIGHT = 64.0f;
float STATUS_CIRCLE_CENTER = 38.0f;
float score_widget_Y_OFFSET = 372.0f;
float compass_widget_X_OFFSET = 0.0f;
float compass_widget_Y_OFFSET = 0.0f;
float altimeter_compass_widget_X_OFFSET = -18.0f;
float altimeter_compass_widget_Y_OFFSET = -177.0f;
const char* const hero_status_name = "interface-hero_status";
const char* const compass_name = "interface-compass";
const char* const altimeter_name = "interface-altimeter";
const color COLORSAFE_RED{0.6f, 0.0f, 0.0f, 1.0f};
const color COLORSAFE_YELLOW{0.6f, 0.6f, 0.0f, 1.0f};
const color COLORSAFE_BLUE{0.0625f, 0.234f, 0.5f, 1.0f};

// Offsets in real screen pixels from the widget's position; render_at does not adapt them to the
// resolution.
const status_bar upper_bar{71.0f, 147.0f, 138.0f, 31.0f, 41.0f};
const status_bar lower_bar{67.0f, 134.0f, 130.0f, 45.0f, 49.0f};

namespace
{
float status_screen_w() { return static_cast<float>(vrxGetScreenWidth()); }
float status_screen_h() { return static_cast<float>(vrxGetScreenHeight()); }

// The x of a head picture's centre beside a bar that runs in the direction given.
float head_x(int direction) { return 640.0f * static_cast<float>(direction) * STATUS_CIRCLE_CENTER / status_screen_w(); }

// t 0 gives a and t 1 gives b: COLORSAFE_RED and COLORSAFE_YELLOW at 0.5 give a green of 0.3.
color mixed(const color& a, const color& b, float t)
{
  return {a.r * (1.0f - t) + b.r * t, a.g * (1.0f - t) + b.g * t, a.b * (1.0f - t) + b.b * t,
          a.a * (1.0f - t) + b.a * t};
}
} // namespace

// A file that fails to open still yields a widget, only hidden, so callers can use the result
// without a test.
bitmap_widget* hud_picture(widget* parent, const char* name, const char* file, int layer)
{
  auto* b = new bitmap_widget(name, parent, 0.0f, 0.0f, 1);
  b->open(file);
  b->set_layer(layer);
  return b;
}

// Copies the placements into the globals. load_head reads the head size when it is called, so a
// refresh must come before the heads are loaded to have an effect on them.
void update_interface_placement(bool refresh)
{
  if (!refresh)
    return;
  const auto placed = [](const char* name) {
    return g_ui_hooks.placement ? g_ui_hooks.placement(pstring(name)) : hud_placement{};
  };
  const hud_placement hero = placed(hero_status_name);
  HERO_HEAD_X_OFFSET = hero.pos_x;
  HERO_HEAD_Y_OFFSET = hero.pos_y;
  HERO_HEAD_WIDTH = hero.width;
  HERO_HEAD_HEIGHT = hero.height;
  const hud_placement compass = placed(compass_name);
  compass_widget_X_OFFSET = compass.pos_x;
  compass_widget_Y_OFFSET = compass.pos_y;
}

// --- status_bar

void status_bar::render_at(float x, float y, float scale, float fraction, float z, const color& c) const
{
  // The position is a screen fraction, while the bar's own measures are pixels. scale acts on x
  // alone, and -1 mirrors the bar about the position.
  const float X = x * status_screen_w();
  const float Y = y * status_screen_h();
  const float a = start_x * scale + X;
  const float b = top_end_x * scale + X;
  const float cx = bottom_end_x * scale + X;
  const float top = Y + top_y;
  const float bottom = Y + bottom_y;
  // The top and bottom edges differ in length, and each is cut at the same share, so the end stays
  // slanted. With start_x 71, top_end_x 147, bottom_end_x 138, scale 1 and a fraction of 0.5, the
  // top ends at X + 109 and the bottom at X + 104.5.
  const float p = a + fraction * (b - a);
  const float q = a + fraction * (cx - a);
  gfx_quad quad;
  const float forward[4][2] = {{a, top}, {p, top}, {a, bottom}, {q, bottom}};
  const float mirrored[4][2] = {{p, top}, {a, top}, {q, bottom}, {a, bottom}};
  // A mirrored bar runs leftward, so its corners are swapped to keep the order top-left,
  // top-right, bottom-left, bottom-right.
  const auto& corners = a < b ? forward : mirrored;
  for (int i = 0; i < 4; ++i) {
    quad.x[i] = corners[i][0];
    quad.y[i] = corners[i][1];
    quad.color[i][0] = c.r;
    quad.color[i][1] = c.g;
    quad.color[i][2] = c.b;
    quad.color[i][3] = c.a;
  }
  quad.z = z;
  quad.render();
}

// --- status_widget

status_widget::status_widget(const char* widget_name, widget* parent, float nx, float ny)
    : widget(widget_name, parent, nx, ny), hero_head(new bitmap_widget("info-web", this, 0.0f, 0.0f, 1)),
      backing(hud_picture(this, "health-web bkgd", "interface\\gct\\E_healthbar_2_rows", 1)),
      stealth_head(new bitmap_widget("info-stealth", this, 0.0f, 0.0f, 1))
{
  hero_head->set_layer(8);
  hero_head->set_origin(0.5f, 0.0f);
  stealth_head->set_layer(9);
  stealth_head->set_origin(0.5f, 0.0f);
  // The heads come with the hero's AI file, maybe after the HUD: until then they draw
  // nothing, where an unopened picture would fill the screen.
  hero_head->set_flag(flag_opened, false);
  stealth_head->set_flag(flag_opened, false);
  frame_advance(0.0f);
}

void status_widget::load_head(bitmap_widget* head, const char* name) const
{
  // Opened before the resize, which works only on an opened picture and scales from its natural
  // size.
  head->open((stringx("interface\\gct\\") + stringx(name ? name : "")).c_str());
  // head_x gives 38 on a 640-pixel screen and 19 on a 1280-pixel one: in units of the 640-wide
  // layout, both are 38 real pixels, in step with the bars.
  head->move_to(head_x(1), 0.0f);
  head->resize(HERO_HEAD_WIDTH, HERO_HEAD_HEIGHT);
}

void status_widget::load_hero_head(const char* name) { load_head(hero_head, name); }

void status_widget::load_stealth_head(const char* name)
{
  load_head(stealth_head, name);
  stealth_head->hide();
  stealth_head->ignore_parent_showing();
}

void status_widget::frame_advance(float dt)
{
  if (!is_shown())
    return;
  float h = 1.0f;
  // At 0.4 of full health or less the bar pulses, faster as health falls: the rate is 1 at 0.4, 2
  // at 0.2 and 3 from about 0.133 down. The test against 0.001 avoids a division by zero.
  if (hit_point_fraction(hud_hero(), &h) && h <= 0.4f) {
    const float rate = std::min(h > 0.001f ? 0.4f / h : 3.0f, 3.0f);
    if (rising) {
      pulse += dt * pulse_rise_rate * rate;
      if (pulse >= 1.0f) {
        pulse = 1.0f;
        rising = false;
      }
    } else {
      pulse -= dt * pulse_fall_rate * rate;
      if (pulse <= 0.0f) {
        pulse = 0.0f;
        rising = true;
      }
    }
  } else {
    // Above the limit the pulse goes back to 0, plain red, so the next one starts from red.
    pulse = 0.0f;
    rising = true;
  }
  widget::frame_advance(dt);
}

void status_widget::render()
{
  widget::render();
  const entity* hero = hud_hero();
  if (!hero)
    return;
  // When no hit point fraction is to be had, the upper bar is left out but the lower one is still
  // drawn.
  float h = 0.0f;
  if (hit_point_fraction(hero, &h))
    upper_bar.render_at(get_abs_x(), get_abs_y(), 1.0f, h, 0.95f * backing->get_z(),
                        mixed(COLORSAFE_RED, COLORSAFE_YELLOW, pulse));
  lower_bar.render_at(get_abs_x(), get_abs_y(), 1.0f, webbing_fraction(hero), 0.99f * backing->get_z(),
                      COLORSAFE_BLUE);
}

// --- health_widget

health_widget::health_widget(const char* widget_name, widget* parent, float nx, float ny, entity* who,
                             const char* border_picture)
    : widget(widget_name, parent, nx, ny), critter(script_handles::of(who)),
      border(hud_picture(this, "health Border", border_picture, 0))
{
  set_origin(1.0f, 0.0f);
  set_origin(1.0f, 0.0f);
  border->set_origin(1.0f, 0.0f);
  border->flip_horiz();
}

void health_widget::set_critter(entity* e) { critter = script_handles::of(e); }

// Looked up by handle on each call, so the result is null once the entity is gone; do not keep it
// across frames.
entity* health_widget::get_critter() const { return script_handles::find_as<entity>(critter); }

void health_widget::set_head_object(const char* file)
{
  delete head_icon;
  head_icon = new bitmap_widget("face indicator", this, 0.0f, 0.0f, 1);
  head_icon->open(file ? file : "");
  head_icon->set_layer(3);
  head_icon->resize(BOSS_HEAD_WIDTH, BOSS_HEAD_HEIGHT);
  head_icon->set_origin(0.5f, 0.0f);
  // Placed by the present direction, so the icon may be set before or after a flip.
  head_icon->move_to(head_x(direction), 0.0f);
}

void health_widget::set_head_object_scale(float s)
{
  if (!head_icon) {
    warning("%s: there is no head icon to scale", get_name().c_str());
    return;
  }
  // Counts from the picture's natural size, so it replaces the size set_head_object gave the icon.
  head_icon->scale_to(s, s);
}

void health_widget::flip_horiz()
{
  direction = -direction;
  if (head_icon)
    head_icon->move_to(head_x(direction), 0.0f);
  // This toggles the picture, so it must run once for each change of direction.
  border->flip_horiz();
  // Direction 1 anchors the left edge and -1 the right, so the border extends the same way as the
  // bars.
  const float ox = direction == 1 ? 0.0f : 1.0f;
  set_origin(ox, 0.0f);
  border->set_origin(ox, 0.0f);
}

float health_widget::get_width() const { return border->get_width(); }

float health_widget::get_height() const { return border->get_height(); }

void health_widget::frame_advance(float dt)
{
  if (is_shown())
    widget::frame_advance(dt);
}

void health_widget::set_layer(int new_layer)
{
  // set_head_object puts a new icon on layer 3, so a layer chosen here has to be set again after
  // it.
  if (head_icon)
    head_icon->set_layer(new_layer + 2);
  border->set_layer(new_layer);
}

bool health_widget::drawing() const { return is_shown() && !(g_ui_hooks.game_paused && g_ui_hooks.game_paused()); }

// 0 when there is no armour to measure against, which avoids dividing by zero.
float health_widget::armor_fraction() const { return max_armor != 0.0f ? current_armor / max_armor : 0.0f; }

void health_widget::render()
{
  if (!drawing())
    return;
  widget::render();
  float h = 0.0f;
  // The direction serves as the bar's scale, so -1 mirrors it. render_bars is virtual: subclasses
  // change the bars and keep the checks made here.
  if (hit_point_fraction(get_critter(), &h))
    render_bars(h, static_cast<float>(direction));
}

void health_widget::render_bars(float health, float scale) const
{
  upper_bar.render_at(get_abs_x(), get_abs_y(), scale, health, 0.99f * border->get_z(), COLORSAFE_RED);
}

enemy_health_widget::enemy_health_widget(const char* widget_name, widget* parent, float nx, float ny, entity* who)
    : health_widget(widget_name, parent, nx, ny, who, "interface\\gct\\E_healthbar_1_row")
{
}

enemy_status_widget::enemy_status_widget(const char* widget_name, widget* parent, float nx, float ny, entity* who)
    : health_widget(widget_name, parent, nx, ny, who, "interface\\gct\\E_healthbar_2_rows")
{
}

void enemy_status_widget::render_bars(float health, float scale) const
{
  health_widget::render_bars(health, scale);
  lower_bar.render_at(get_abs_x(), get_abs_y(), scale, armor_fraction(), 0.99f * get_z(), COLORSAFE_BLUE);
}

one_bar_enemy_status_widget::one_bar_enemy_status_widget(const char* widget_name, widget* parent, float nx, float ny,
                                                         entity* who)
    : health_widget(widget_name, parent, nx, ny, who, "interface\\gct\\E_healthbar_1_row")
{
}

void one_bar_enemy_status_widget::render_bars(float health, float scale) const
{
  // One bar shares its length between health and armour, half each. With health 0.8 and armour 0.5
  // the blue reaches 0.65 and the red, drawn over it, 0.4; the blue left showing, 0.25, is the
  // armour's part.
  upper_bar.render_at(get_abs_x(), get_abs_y(), scale, 0.5f * armor_fraction() + 0.5f * health,
                      0.99f * border->get_z(), COLORSAFE_BLUE);
  upper_bar.render_at(get_abs_x(), get_abs_y(), scale, 0.5f * health, 0.98f * border->get_z(), COLORSAFE_RED);
}
