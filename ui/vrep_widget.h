#pragma once

#include "core/transform.h"
#include "core/vector.h"
#include "ui/widget.h"

struct vrxMesh;

// A 3D mesh standing in the interface at the widget's place and depth, turned about an axis
// by the widget's rotation and scaled by its scale: a spinning model beside a menu's text.
// Without its mesh it still draws its children.
class vrep_widget : public widget
{
public:
  // The file is a path: up to its last backslash the mesh path, then the mesh's name up to
  // the last dot after it.
  vrep_widget(const char* file, const char* name, widget* parent, float x, float y);
  ~vrep_widget() override;
  vrep_widget(const vrep_widget&) = delete;
  vrep_widget& operator=(const vrep_widget&) = delete;

  float get_width() const override { return size; }
  float get_height() const override { return size; }
  void show() override;
  void render() override;
  void update_pos() override;
  void update_scale() override;
  void update_rot() override;
  // The axis at once, then a timed turn to the angle about it.
  void rotate_to(float delay, float duration, float angle, const vector3d& new_axis);
  using widget::rotate_to;

  vrxMesh* get_mesh() const { return mesh; }
  const vector3d& get_axis() const { return axis; }
  const matrix4x4& get_placement() const { return placement; }

private:
  void place();

  vrxMesh* mesh = nullptr;
  float size = 32.0f;
  vector3d axis{0.0f, -1.0f, 0.0f};
  matrix4x4 rotation = identity_matrix;
  matrix4x4 placement = identity_matrix;
};

// The directory (up to and including the last backslash) and the base name (up to the last
// dot after it) of a file name.
void split_mesh_file_name(const stringx& file, stringx& dir, stringx& base);
