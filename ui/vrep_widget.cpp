/*
 * Draws a mesh at a widget's place: the constructor loads it, and a change of position, scale or
 * rotation rebuilds the stored placement matrix that render passes on with the mesh. The update
 * overrides call the base first, since the matrices are built from values the base computes. The
 * destructor releases the mesh, which is why copying is forbidden.
 */
#include "ui/vrep_widget.h"

#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"
#include "platform/gfx/vrx_system.h"

#include <string>

void split_mesh_file_name(const stringx& file, stringx& dir, stringx& base)
{
  const std::string whole(file.c_str());
  const std::size_t slash = whole.rfind('\\');
  const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  // A dot before the last backslash belongs to a directory: "models\v1.2\logo" splits into
  // "models\v1.2\" and "logo".
  const std::size_t dot = whole.rfind('.');
  const std::size_t name_end = dot == std::string::npos || dot < name_at ? whole.size() : dot;
  dir = stringx(whole.substr(0, name_at).c_str());
  base = stringx(whole.substr(name_at, name_end - name_at).c_str());
}

vrep_widget::vrep_widget(const char* file, const char* name, widget* parent, float x, float y)
    : widget(name, parent, x, y)
{
  stringx dir;
  stringx base;
  split_mesh_file_name(stringx(file ? file : ""), dir, base);
  vrxSetMeshPath(dir.c_str());
  mesh = vrxLoadMesh(base.c_str());
  // The base constructor's calls reached widget's own version, not this override, so the rotation
  // and placement are first built here.
  update_rot();
}

vrep_widget::~vrep_widget()
{
  if (mesh)
    vrxReleaseMesh(mesh);
}

void vrep_widget::show()
{
  widget::show();
  update_rot();
}

void vrep_widget::rotate_to(float delay, float duration, float angle, const vector3d& new_axis)
{
  axis = new_axis;
  widget::rotate_to(delay, duration, angle);
}

void vrep_widget::place()
{
  if (mesh)
    make_widget_matrix(this, rotation, &placement);
}

void vrep_widget::update_pos()
{
  widget::update_pos();
  place();
}

void vrep_widget::update_scale()
{
  widget::update_scale();
  place();
}

void vrep_widget::update_rot()
{
  widget::update_rot();
  rotation.make_rotate(axis, get_rotation());
  place();
}

void vrep_widget::render()
{
  if (!is_shown())
    return;
  if (mesh) {
    vrxRenderParams params;
    // The interface scene's orthographic projection brings no culling planes of its own:
    // those it inherits would cull a model at the depth of the lower layers.
    params.Flags = vrxRenderScale | vrxRenderNoCull;
    params.Scale[0] = get_abs_scale_x();
    params.Scale[1] = get_abs_scale_y();
    params.Scale[2] = get_parent() ? get_parent()->get_abs_scale_x() : 1.0f;
    params.Scale[3] = 1.0f;
    vrxListAddMesh(mesh, placement.m, &params);
  }
  widget::render();
}
