#include "visual/vr_pmesh.h"

#include "core/chunk_file.h"
#include "core/error.h"

#include <algorithm>
#include <cmath>

vr_pmesh::vr_pmesh(unsigned int flags_in) : flags(flags_in | 4) {}

vr_pmesh::vr_pmesh(chunk_file& file, unsigned int flags_in) : flags(flags_in | 4)
{
  internal_serial_in(file);
}

bool vr_pmesh::read_count(chunk_file& file, const char* what, int& n)
{
  serial_in(file, &n);
  if (n >= 0 && n <= max_count)
    return true;
  error("%s: bad %s count %d", file.get_name().c_str(), what, n);
  n = 0;
  return false;
}

void vr_pmesh::read_wedge(chunk_file& file)
{
  unsigned short vert = 0;
  serial_in(file, &vert);
  chunk_flavor sub;
  float skip[4];
  for (serial_in(file, &sub); sub != CHUNK_END && sub != chunk_flavor(""); serial_in(file, &sub))
  {
    const int floats = sub == CHUNK_TEXTURE_COORD ? 2 : sub == CHUNK_NORMAL ? 3 : sub == CHUNK_COLOR ? 4 : 0;
    for (int i = 0; i < floats; ++i)
      serial_in(file, &skip[i]);
    int whole = 0;
    unsigned short half = 0;
    if (sub == chunk_flavor("detail"))
    {
      serial_in(file, &whole);
      serial_in(file, &half);
    }
    else if (sub == chunk_flavor("lodstart") || sub == chunk_flavor("bone"))
      serial_in(file, &whole);
  }
  if (wedges_read >= get_num_wedges() || vert >= verts.size())
  {
    error("%s: wedge %d (vertex %d) beyond the declared counts", file.get_name().c_str(), wedges_read, vert);
    return;
  }
  wedges[static_cast<size_t>(wedges_read++)] = {verts[vert], vert};
}

void vr_pmesh::read_face(chunk_file& file, bool with_flags)
{
  unsigned short w[3];
  for (unsigned short& v : w)
    serial_in(file, &v);
  int material = 0;
  serial_in(file, &material);
  unsigned short face_flags = 0;
  if (with_flags)
    serial_in(file, &face_flags);
  const bool in_range = std::all_of(w, w + 3, [this](unsigned short v) { return v < wedges.size(); });
  if (faces_read >= get_max_faces(0.0f) || !in_range)
  {
    error("%s: face %d beyond the declared counts", file.get_name().c_str(), faces_read);
    return;
  }
  faces[static_cast<size_t>(faces_read++)] = {{w[0], w[1], w[2]}, static_cast<std::uint16_t>(material)};
}

void vr_pmesh::internal_serial_in(chunk_file& file)
{
  chunk_flavor flavor;
  int n = 0;
  for (serial_in(file, &flavor); flavor != CHUNK_END && flavor != chunk_flavor(""); serial_in(file, &flavor))
  {
    if (flavor == CHUNK_NUM_VERTS)
    {
      read_count(file, "vertex", n);
      verts.assign(static_cast<size_t>(n), ZEROVEC);
      verts_read = 0;
    }
    else if (flavor == CHUNK_VERT)
    {
      vector3d v;
      serial_in(file, &v);
      if (verts_read < static_cast<int>(verts.size()))
        verts[static_cast<size_t>(verts_read++)] = v;
      else
        error("%s: more vertices than declared", file.get_name().c_str());
    }
    else if (flavor == CHUNK_NUM_WEDGES)
    {
      read_count(file, "wedge", n);
      wedges.assign(static_cast<size_t>(n), {ZEROVEC, 0});
      wedges_read = 0;
    }
    else if (flavor == CHUNK_WEDGE)
      read_wedge(file);
    else if (flavor == CHUNK_NUM_FACES)
    {
      read_count(file, "face", n);
      faces.assign(static_cast<size_t>(n), {{0, 0, 0}, 0});
      faces_read = 0;
    }
    else if (flavor == CHUNK_FACE || flavor == CHUNK_FACE_WITH_FLAGS)
      read_face(file, flavor == CHUNK_FACE_WITH_FLAGS);
    else if (flavor == chunk_flavor("meshname") || flavor == chunk_flavor("nodename"))
    {
      stringx ignored;
      serial_in(file, &ignored);
    }
    else if (flavor == chunk_flavor("version") || flavor == CHUNK_MESH_FLAGS)
      serial_in(file, &n);
    else if (flavor != CHUNK_MESH && flavor != CHUNK_WEDGE_REF && flavor != CHUNK_NO_WARNINGS)
      error("Unknown chunk type: %s in file %s", flavor.c_str(), file.get_name().c_str());
  }
  // Faces declared but never read would name wedge 0 three times; drop them.
  faces.resize(static_cast<size_t>(faces_read));
  compute_info();
}

void vr_pmesh::compute_info()
{
  if (wedges.empty())
  {
    center = ZEROVEC;
    radius = 0.0f;
    return;
  }
  vector3d lo{3.40282e38f, 3.40282e38f, 3.40282e38f}, hi{-3.40282e38f, -3.40282e38f, -3.40282e38f};
  for (const wedge& w : wedges)
  {
    lo = {std::fmin(lo.x, w.pos.x), std::fmin(lo.y, w.pos.y), std::fmin(lo.z, w.pos.z)};
    hi = {std::fmax(hi.x, w.pos.x), std::fmax(hi.y, w.pos.y), std::fmax(hi.z, w.pos.z)};
  }
  center = 0.5f * (lo + hi);
  float best = 0.0f;
  for (const wedge& w : wedges)
    best = std::fmax(best, (w.pos - center).length2());
  radius = std::sqrt(best);
}

void vr_pmesh::make_rectangle()
{
  verts.assign(4, ZEROVEC);
  wedges.assign(4, {ZEROVEC, 0});
  for (int i = 0; i < 4; ++i)
    wedges[static_cast<size_t>(i)].vert = i;
  faces = {{{0, 1, 2}, 0}, {{2, 3, 0}, 0}};
  verts_read = wedges_read = 4;
  faces_read = 2;
  compute_info();
}
