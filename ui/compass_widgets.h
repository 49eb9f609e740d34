#pragma once

#include "core/vector.h"
#include "ui/widget.h"
#include "geometry/region.h"

#include <vector>

class bitmap_widget;
class entity;
class entity_widget;

// The compass model's frame: its scale and place in screen fractions.
extern float COMPASS_FRAME_SCALE;
extern float COMPASS_FRAME_X_OFFSET;
extern float COMPASS_FRAME_Y_OFFSET;

// A small 3D compass drawn in the HUD: its frame tilts with the camera and its arrow turns
// toward a destination; a blue arrow shows when the hero is near it. Without a hero or a
// view camera it keeps its last pose.
class tarnok_compass_widget : public widget
{
public:
  tarnok_compass_widget(const char* name, widget* parent, float x, float y);

  // Also lists the regions within the maximum distance of the destination.
  void set_dest(const vector3d& where);
  const vector3d& get_dest() const { return dest; }
  // The model's member "COMPASS_VESSIK_ARROW"; null without it.
  entity* get_arrow_ent() const;
  entity* get_blue_arrow_ent() const;
  entity_widget* get_frame() const { return frame; }
  const std::vector<region_node*>& get_regions() const { return regions; }
  float max_dist = 15.0f;
  float min_dist = 5.0f;
  void frame_advance(float dt) override;
  // The frame's model only.
  void render() override;

private:
  entity* member(const char* name) const;

  entity_widget* frame;
  vector3d dest{0.0f, 0.0f, 0.0f};
  std::vector<region_node*> regions;
  matrix4x4 arrow_rest = identity_matrix;
};

// A vertical height scale of 6-pixel cells with a pointer for the hero's height and one for
// a destination's; the pointers' second and third pictures are end caps, upright at the top
// of the scale and mirrored at the bottom.
class tarnok_altimeter_widget : public widget
{
public:
  static constexpr int last_cell = 23;

  tarnok_altimeter_widget(const char* name, widget* parent, float x, float y);

  // Places the destination pointers for the height, not clamped into the hero's range.
  void set_dest(const vector3d& where);
  const vector3d& get_dest() const { return dest; }
  bitmap_widget* get_hero_pointer(int i) const { return hero_ptrs[i]; }
  bitmap_widget* get_dest_pointer(int i) const { return dest_ptrs[i]; }
  bitmap_widget* get_scale_top() const { return scale_top; }
  // The cell the hero pointer stands at, 0 at the top; and the destination's.
  int get_hero_cell() const { return hero_cell; }
  int get_dest_cell() const { return dest_cell; }
  // Shows the pointers chosen when they were last placed.
  void show() override;
  void frame_advance(float dt) override;
  void render() override;

private:
  // Shows the chosen pointer of the set at the height's cell in the range; its cell.
  int place(bitmap_widget* const* pointers, bool* flipped, int* chosen, float y, float lowest, float highest);

  bitmap_widget* dest_ptrs[3];
  bitmap_widget* hero_ptrs[3];
  bitmap_widget* scale_top;
  bitmap_widget* scale_bottom;
  vector3d dest{0.0f, 0.0f, 0.0f};
  // The second and third pictures of the hero's and the destination's pointers mirrored.
  bool hero_flipped[3] = {};
  bool dest_flipped[3] = {};
  int hero_cell = 0;
  int dest_cell = 0;
  int hero_choice = 0;
  int dest_choice = 0;
};

// The entity's relative translation zeroed, its family dirtied and told.
void zero_out_translation(entity* e);
