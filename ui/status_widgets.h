#pragma once

#include "core/vector.h"
#include "ui/widget.h"

#include <cstdint>

class bitmap_widget;
class entity;

// The HUD's tuning: the hero status and compass places come from the level's placement
// table (update_interface_placement), the rest are fixed. Pixels of the 640 x 480 layout.
extern float HERO_HEAD_X_OFFSET;
extern float HERO_HEAD_Y_OFFSET;
extern float HERO_HEAD_WIDTH;
extern float HERO_HEAD_HEIGHT;
extern float BOSS_HEAD_WIDTH;
extern float BOSS_HEAD_HEIGHT;
// The head pictures' centre, in pixels of a 640-wide screen.
extern float STATUS_CIRCLE_CENTER;
extern float score_widget_Y_OFFSET;
extern float compass_widget_X_OFFSET;
extern float compass_widget_Y_OFFSET;
extern float altimeter_compass_widget_X_OFFSET;
extern float altimeter_compass_widget_Y_OFFSET;
extern const char* const hero_status_name;
extern const char* const compass_name;
extern const char* const altimeter_name;
extern const color COLORSAFE_RED;
extern const color COLORSAFE_YELLOW;
extern const color COLORSAFE_BLUE;

// A child picture of the HUD opened from the file and put on the layer.
bitmap_widget* hud_picture(widget* parent, const char* name, const char* file, int layer);

// With refresh, the hero status's position and size and the compass's position from the
// level's placement table (0 without one); without, nothing.
void update_interface_placement(bool refresh);

// A slanted bar drawn as one flat quad, in screen pixels: its top edge runs from start_x to
// top_end_x, its bottom edge from start_x to bottom_end_x.
struct status_bar
{
  float start_x;
  float top_end_x;
  float bottom_end_x;
  float top_y;
  float bottom_y;

  // The bar anchored at (x, y) (screen fractions), its x extents times scale (a negative
  // scale mirrors it to the left), filled to the fraction, at the depth.
  void render_at(float x, float y, float scale, float fraction, float z, const color& c) const;
};

extern const status_bar upper_bar;
extern const status_bar lower_bar;

// The hero's status: the health bar (flashing below 40 % health, faster the lower it is)
// and the web fluid bar over a backing picture, with the hero's head beside them.
class status_widget : public widget
{
public:
  status_widget(const char* name, widget* parent, float x, float y);

  // The picture "interface\\gct\\" + name as the hero head.
  void load_hero_head(const char* name);
  // The same as the stealth head, which scripts show and hide alone.
  void load_stealth_head(const char* name);
  bitmap_widget* add_stealth_head() const { return stealth_head; }
  bitmap_widget* get_backing() const { return backing; }
  bitmap_widget* get_hero_head() const { return hero_head; }
  float get_pulse() const { return pulse; }
  bool is_rising() const { return rising; }
  void frame_advance(float dt) override;
  void render() override;

private:
  void load_head(bitmap_widget* head, const char* name) const;

  bitmap_widget* hero_head;
  bitmap_widget* backing;
  bitmap_widget* stealth_head;
  float pulse = 0.0f;
  float pulse_rise_rate = 2.0f;
  float pulse_fall_rate = 1.0f;
  bool rising = true;
};

// A character's health bar beside a border picture and, when set, a head icon. The
// character is held by its script handle: one gone, without a damage component or with no
// full hit points shows no bar. Drawn mirrored to the left of its position until flipped.
class health_widget : public widget
{
public:
  health_widget(const char* name, widget* parent, float x, float y, entity* critter, const char* border_picture);

  void set_critter(entity* e);
  entity* get_critter() const;
  void set_max_armor(float v) { max_armor = v; }
  void set_current_armor(float v) { current_armor = v; }
  // A new icon in place of any earlier one, which goes.
  void set_head_object(const char* file);
  // Reported and ignored without an icon.
  void set_head_object_scale(float s);
  void flip_horiz();
  int get_direction() const { return direction; }
  bitmap_widget* get_border() const { return border; }
  bitmap_widget* get_head_icon() const { return head_icon; }
  // The border picture's size.
  float get_width() const override;
  float get_height() const override;
  void frame_advance(float dt) override;
  // Nothing unless shown and the game runs; the border and icon, then the bars.
  void render() override;
  // The icon two layers above the border; the widget's own layer stays.
  void set_layer(int new_layer) override;

protected:
  // Whether the widget draws this frame: shown and the game not paused.
  bool drawing() const;
  // The armour share, 0 without a maximum.
  float armor_fraction() const;
  // The bars at the widget's place for the health share, mirrored by a negative scale: the
  // health bar alone here.
  virtual void render_bars(float health, float scale) const;

  std::uint32_t critter = 0;
  float max_armor = 100.0f;
  float current_armor = 100.0f;
  int direction = -1;
  bitmap_widget* border;
  bitmap_widget* head_icon = nullptr;
};

// The health bar alone.
class enemy_health_widget : public health_widget
{
public:
  enemy_health_widget(const char* name, widget* parent, float x, float y, entity* critter);
};

// The health bar over an armour bar.
class enemy_status_widget : public health_widget
{
public:
  enemy_status_widget(const char* name, widget* parent, float x, float y, entity* critter);

protected:
  void render_bars(float health, float scale) const override;
};

// One bar: health fills its first half and armour continues after it.
class one_bar_enemy_status_widget : public health_widget
{
public:
  one_bar_enemy_status_widget(const char* name, widget* parent, float x, float y, entity* critter);

protected:
  void render_bars(float health, float scale) const override;
};
