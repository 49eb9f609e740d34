#pragma once

#include "core/transform.h"
#include "core/vector.h"
#include "entity/anim/anim_maker.h"
#include "ui/widget.h"

#include <vector>

class entity;
struct vrxTexture;

// An entity made from an entity file standing in the interface: placed from the widget's
// position, depth, scale and rotation, advanced without the world (its animation trees are
// handed here instead) and drawn tinted and faded by the widget. The entity never belongs
// to the world. An entity whose mesh is the hero logo is drawn into a texture of its own
// and shown as a spinning quad.
class entity_widget : public widget, public anim_list_owner
{
public:
  // Without a file the widget has no entity.
  entity_widget(const char* name, widget* parent, short x, short y, const char* file);
  ~entity_widget() override;
  entity_widget(const entity_widget&) = delete;
  entity_widget& operator=(const entity_widget&) = delete;

  // Into the first empty slot, else appended; a tree rebuilt in place is listed once.
  void add_anim(entity_anim_tree* tree) override;
  // A listed tree is cleared from its entity and its slot emptied.
  void kill_anim(entity_anim_tree* tree) override;
  // The angles about x, y and z that follow the turn about the axis.
  void set_rotation(float x, float y, float z);
  // In place of the rotation the widget works out.
  void override_rot(const matrix4x4& m);
  // The axis at once, then a timed turn to the angle about it.
  void rotate_to(float delay, float duration, float angle, const vector3d& new_axis);
  using widget::rotate_to;
  // The entity's radius; 0 without an entity.
  float get_width() const override;
  float get_height() const override;
  void show() override;
  void set_layer(int new_layer) override;
  void update_pos() override;
  void update_scale() override;
  void update_rot() override;
  void frame_advance(float dt) override;
  void render() override;

  entity* get_entity() const { return shown; }
  const std::vector<entity_anim_tree*>& get_anims() const { return anims; }
  const matrix4x4& get_rotation_matrix() const { return rotation_matrix; }

  // The logo texture goes (at level unload); the spin angle stays.
  static void destroy_vessiklogo();
  // The logo's spin angle in radians, 0 to 2 pi.
  static float get_vessik_rot();
  static const vrxTexture* get_vessik_tex();

private:
  void update_entity_po();
  void reset_entity_po();
  void render_entity(entity* e, const color& c);
  void render_vessiklogo(entity* e);

  entity* shown = nullptr;
  std::vector<entity_anim_tree*> anims;
  vector3d axis{0.0f, -1.0f, 0.0f};
  float angle_x = 0.0f;
  float angle_y = 0.0f;
  float angle_z = 0.0f;
  matrix4x4 rotation_matrix = identity_matrix;
};

// An entity and its conglomerate members, each by its own time dilation: frame_advance and
// its age. Nothing for null.
void frame_advance_entity(entity* e, float t);
