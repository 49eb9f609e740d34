/*
 * Writes meshes, billboards, particles and entities as keyword text from plain source structures.
 * Small writers nest: write_text_mesh, write_billboard and write_particle_file each build on the
 * one for the part they contain, down to write_material_block. The order of the output is fixed by
 * the order of the statements, and a chunkend line closes each block. Names are put between quotes
 * unchanged, so they must not contain a quote themselves.
 */
#include "tools/text_mesh_writer.h"

#include <sstream>

namespace
{
// Uses the stream's default of six significant digits, so 0.1234567 is written as 0.123457.
std::string vec_text(const vector3d& v)
{
  std::ostringstream out;
  out << v.x << ' ' << v.y << ' ' << v.z;
  return out.str();
}
} // namespace

// Writes the body and its closing chunkend, but not the opening "material" line, which callers put
// first. A negative flags, texflags or blend_mode leaves its line out, while 0 is written.
std::string write_material_block(const material_source& m)
{
  std::ostringstream out;
  if (m.flags >= 0)
    out << "  flags " << m.flags << "\n";
  out << "  texture \"" << m.texture << "\"\n";
  if (m.texflags >= 0)
    out << "  texflags " << m.texflags << "\n";
  if (m.blend_mode >= 0)
    out << "  texinfo " << m.blend_mode << ' ' << m.blend_value << "\n";
  if (m.u_scroll != 0.0f || m.v_scroll != 0.0f)
    out << "  uvanim " << m.u_scroll << ' ' << m.v_scroll << "\n";
  if (m.diffuse)
    out << "  diffuse " << m.diffuse_values[0] << ' ' << m.diffuse_values[1] << ' ' << m.diffuse_values[2] << ' '
        << m.diffuse_values[3] << "\n";
  out << "chunkend\n";
  return out.str();
}

std::string write_text_mesh(const text_mesh_source& mesh)
{
  std::ostringstream out;
  // Vertices, wedges and faces are preceded by their counts, taken from the vectors themselves so
  // that they agree with the entries. Materials, vsplits and lods have none.
  out << "mesh\nnoverts " << mesh.verts.size() << "\n";
  for (const vector3d& v : mesh.verts)
    out << "vert " << vec_text(v) << "\n";
  out << "nowedges " << mesh.wedges.size() << "\n";
  for (const wedge_source& w : mesh.wedges)
  {
    out << "wedge " << w.vert << " txtcoord " << w.u << ' ' << w.v << " normal " << vec_text(w.normal) << " color "
        << w.color[0] << ' ' << w.color[1] << ' ' << w.color[2] << ' ' << w.color[3];
    if (w.detail_level >= 0)
      out << " detail " << w.detail_level << ' ' << w.detail_parent;
    out << " chunkend\n";
  }
  for (const material_source& m : mesh.materials)
    out << "material\n" << write_material_block(m);
  out << "nofaces " << mesh.faces.size() << "\n";
  for (const face_source& f : mesh.faces)
    out << "face " << f.wedges[0] << ' ' << f.wedges[1] << ' ' << f.wedges[2] << ' ' << f.material << "\n";
  for (const vsplit_source& v : mesh.vsplits)
  {
    // The number of pairs comes before the parent and child pairs, so two splits are written as 2
    // and then four numbers.
    out << "vsplit 0 0 0 " << v.faces[0] << ' ' << v.faces[1] << ' ' << v.wedge_splits.size();
    for (const auto& [parent, child] : v.wedge_splits)
      out << ' ' << parent << ' ' << child;
    out << "\n";
  }
  for (const lod_source& l : mesh.lods)
    out << "lod range " << l.range << " name \"" << l.name << "\" chunkend\n";
  out << "chunkend\n";
  return out.str();
}

std::string write_lod_companion(const std::vector<std::pair<std::string, text_mesh_source>>& meshes)
{
  std::string out = "nomeshes " + std::to_string(meshes.size()) + "\n";
  // Two chunkends close each mesh: write_text_mesh ends its own block, and this one ends the named
  // block round it.
  for (const auto& [name, mesh] : meshes)
    out += "mesh meshname \"" + name + "\"\n" + write_text_mesh(mesh) + "chunkend\n";
  return out;
}

text_mesh_source square_mesh(const vector3d& offset, int materials)
{
  text_mesh_source m;
  for (const vector3d& c : {vector3d{-1, -1, 0}, vector3d{1, -1, 0}, vector3d{1, 1, 0}, vector3d{-1, 1, 0}})
    m.verts.push_back(c + offset);
  // Wedge i belongs to vertex i, so the faces below can name corners 0 to 3 directly.
  for (int i = 0; i < 4; ++i)
    m.wedges.push_back({i, static_cast<float>(i & 1), static_cast<float>(i >> 1)});
  // Two triangles share the diagonal from corner 0 to corner 2. With two or more materials the
  // second triangle takes material 1; any beyond that are listed but used by no face.
  m.faces = {{{0, 1, 2}, 0}, {{2, 3, 0}, materials > 1 ? 1 : 0}};
  for (int i = 0; i < materials; ++i)
    m.materials.push_back({"stone" + std::to_string(i) + ".gct"});
  return m;
}

std::string write_billboard(const billboard_source& b)
{
  std::ostringstream out;
  out << "material\n" << write_material_block(b.material);
  out << "width " << b.width << "\nheight " << b.height << "\n";
  if (!b.flags.empty())
    out << "flags \"" << b.flags << "\"\n";
  if (b.has_axis)
    out << "axis " << vec_text(b.axis) << "\n";
  out << "chunkend\n";
  return out.str();
}

std::string write_particle_file(const particle_source& p)
{
  std::ostringstream out;
  out << "particle\n";
  // A visrep takes precedence, and the billboard is then ignored.
  if (!p.visrep.empty())
    out << "visrep \"" << p.visrep << "\"\n";
  else
    out << "billboard\n" << write_billboard(p.billboard);
  out << "life " << p.life << "\nlifevar " << p.life_variance << "\nrate " << p.rate << "\nratevar "
      << p.rate_variance << "\nspeed " << p.speed << "\nspeedvar " << p.speed_variance << "\nspread "
      << p.spread_angle << "\ntilt " << p.tilt_angle << "\nsizevar " << p.size_variance << "\ngrow " << p.grow_time
      << "\nshrink " << p.shrink_time << "\ninherit " << p.inherit << "\nboxxz " << p.box_xz << "\nboxy "
      << p.box_y << "\n";
  // Extra lines are copied as given, after the fixed keys and before the forces.
  for (const std::string& line : p.lines)
    out << line << "\n";
  for (const particle_force_source& f : p.forces)
    out << "force " << f.kind << ' ' << vec_text(f.v) << ' ' << f.strength << ' ' << f.limit << "\n";
  out << "chunkend\n";
  return out.str();
}

// Unlike the blocks above, an entity has no chunkend.
std::string write_partsys_entity(const std::string& node, const std::string& particle_name)
{
  return "NEWENT\nnode " + node + "\npartsys \"" + particle_name + "\"\n";
}
