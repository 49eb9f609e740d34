/*
 * Loads a textured quad from a chunk file and turns groups of placed instances into scratch
 * meshes. render_batch leads: it gives each record a sort key from its animation frame, sorts by
 * that key, then for each run of equal keys opens a mesh, has one of the two prep methods add the
 * quads, and sets material and sphere before handing the mesh to the library. The box, the
 * counters and the batch rotation are file-level state that each batch overwrites, so two batches
 * must not be built at the same time.
 */
#include "visual/vr_billboard.h"

#include "visual/geometry_manager.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "core/filespec.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_render.h"
#include "platform/gfx/vrx_scratch.h"
#include "platform/gfx/vrx_texture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

instance_bank<vr_billboard> vr_billboard_bank;
int g_debug_num_bb_batches = 0;
int g_debug_max_batches = 255;
bool g_disable_axis_lock = false;

namespace
{
// A flags chunk may spell its bits with these words instead of giving a number.
constexpr named_flag billboard_flag_names[] = {{"AXIS_LOCK", vr_billboard::AXIS_LOCK},
                                    {"DISABLE_PERSPECTIVE", vr_billboard::DISABLE_PERSPECTIVE},
                                    {"FORCE_NEAR", vr_billboard::FORCE_NEAR},
                                    {"AXIS_LOCK_POS", vr_billboard::AXIS_LOCK_POS},
                                    {"AXIS_LOCK_HALFPOS", vr_billboard::AXIS_LOCK_HALFPOS},
                                    {"AXIS_LOCK_LOCAL", vr_billboard::AXIS_LOCK_LOCAL},
                                    {"AXIS_LOCK_PERSPECTIVE", vr_billboard::AXIS_LOCK_PERSPECTIVE}};

// The running box of the scratch mesh being built.
vector3d box_lo, box_hi;
// Records per sort key in the current batch. It sizes the scratch mesh of each run, so it has to
// match the records the run really holds.
int frame_counts[vr_billboard::max_sort_keys];
// Quads put into the open scratch mesh so far; render_batch compares it with the run's count to
// find how many are still owed.
int quads_added = 0;
matrix4x4 batch_rotation;

// A vector no longer than 1e-5 (squared length 1e-10) comes back unchanged, as dividing by so
// small a length would give a meaningless direction.
vector3d normalized_if_long(vector3d v)
{
  if (v.length2() > 1e-10f)
    v.normalize();
  return v;
}

// A vector too short to have a direction is returned unscaled, so a quad edge built from it
// shrinks to almost nothing instead of pointing at random.
vector3d scaled_to(vector3d v, float length)
{
  return v.length2() > 1e-10f ? normalized_if_long(v) * length : v;
}

vector3d xform_point(const matrix4x4& m, const vector3d& p)
{
  // Points are row vectors with w 1, so the translation in row 3 takes part. A w of zero cannot be
  // divided by and leaves the result undivided.
  const vector4d r = xform4d(m, {p.x, p.y, p.z, 1.0f});
  return r.w != 0.0f ? vector3d{r.x / r.w, r.y / r.w, r.z / r.w} : vector3d{r.x, r.y, r.z};
}

vector3d position_of(const instance_render_info& r)
{
  return {r.local_to_world.m[3][0], r.local_to_world.m[3][1], r.local_to_world.m[3][2]};
}
} // namespace

matrix4x4 calc_axis_lock(const vector3d& axis, const vector3d& look, const vector3d& position)
{
  vector3d x = cross(axis, look);
  matrix4x4 m = identity_matrix;
  if (x.x != 0.0f || x.y != 0.0f || x.z != 0.0f)
  {
    x.normalize();
    // The axis goes into the matrix as it is, so it must be of unit length for the rows to form a
    // rotation. With axis (0,1,0) and look (0,0,1), x is (1,0,0) and z is (0,0,1), which is the
    // identity.
    const vector3d z = cross(x, axis);
    const vector3d rows[3] = {x, axis, z};
    for (int r = 0; r < 3; ++r)
    {
      m.m[r][0] = rows[r].x;
      m.m[r][1] = rows[r].y;
      m.m[r][2] = rows[r].z;
      m.m[r][3] = 0.0f;
    }
  }
  m.m[3][0] = position.x;
  m.m[3][1] = position.y;
  m.m[3][2] = position.z;
  return m;
}

vr_billboard::vr_billboard(bool flag_in) : visual_rep(VISREP_BILLBOARD, flag_in) {}

// If the file does not open, nothing is read and the billboard keeps its member defaults.
vr_billboard::vr_billboard(const stringx& file, unsigned int) : vr_billboard(true)
{
  name = file;
  chunk_file f;
  f.open(file, 1);
  if (f.get_mode())
    internal_serial_in(f);
}

vr_billboard::vr_billboard(chunk_file& file, unsigned int flags_in) : vr_billboard(flags_in != 0)
{
  name = file.get_name();
  internal_serial_in(file);
}

// The base copy takes the name and the shared mark along, so a copy of a shared billboard still
// counts as shared until set_shared(false) is called on it.
vr_billboard::vr_billboard(const vr_billboard& other)
    : visual_rep(other), material(other.material), axis(other.axis), width(other.width), height(other.height),
      z_push(other.z_push), bb_flags(other.bb_flags)
{
}

// Values are reset first, so a key absent from the file leaves its default and not a value from an
// earlier read. The order of chunks matters for the flags: a numeric flags chunk replaces bits
// that an earlier axis or z_push chunk has set.
void vr_billboard::internal_serial_in(chunk_file& file)
{
  material = mat_fac();
  axis = {0.0f, 1.0f, 0.0f};
  width = height = z_push = 1.0f;
  bb_flags = 0;
  // A billboard in a\b\ takes its textures from a\gct\.
  stringx dir = file.get_dir();
  // For "a\b\" the cut leaves "a\b", whose last backslash is at index 1; the first two characters,
  // "a\", then take the "gct\".
  if (dir.length())
    dir.truncate(dir.length() - 1);
  const stringx texture_dir = dir.substr(0, dir.rfind('\\') + 1) + "gct\\";
  chunk_flavor key;
  for (serial_in(file, &key); key != CHUNK_END && key != chunk_flavor(""); serial_in(file, &key))
  {
    if (key == CHUNK_MATERIAL)
      serial_in(file, &material, texture_dir, 0);
    else if (key == chunk_flavor("width"))
      serial_in(file, &width);
    else if (key == chunk_flavor("height"))
      serial_in(file, &height);
    else if (key == chunk_flavor("radius"))
    {
      serial_in(file, &width);
      height = width;
    }
    else if (key == CHUNK_FLAGS)
    {
      stringx text;
      serial_in(file, &text);
      // A leading digit means a number, and base 0 lets strtoul accept hex: "0x41" gives AXIS_LOCK
      // and AXIS_LOCK_PERSPECTIVE. Words are added to the bits already set, while a number
      // replaces them.
      if (text.length() && std::isdigit(static_cast<unsigned char>(text.c_str()[0])))
        bb_flags = static_cast<unsigned int>(std::strtoul(text.c_str(), nullptr, 0));
      else
        bb_flags |= flags_named_in(text.c_str(), billboard_flag_names);
    }
    else if (key == chunk_flavor("axis"))
    {
      serial_in(file, &axis);
      // calc_axis_lock uses the axis directly as a matrix row, so it is brought to unit length
      // here. Naming an axis is enough to turn the lock on.
      axis = normalized_if_long(axis);
      bb_flags |= AXIS_LOCK;
    }
    else if (key == chunk_flavor("z_push"))
    {
      serial_in(file, &z_push);
      if (z_push != 0.0f)
        bb_flags |= FORCE_NEAR;
      else
        bb_flags &= ~FORCE_NEAR;
    }
    else
      error("Unknown chunk type " + key.to_stringx() + " in file " + file.get_name());
  }
}

int vr_billboard::get_anim_length() const
{
  // A missing texture, or one of another kind, counts as a single frame, which lets render_batch
  // skip the keying and sorting.
  const vrxTexture* t = material.texture(0);
  return t && t->Kind == 1 ? static_cast<int>(t->NFrames) : 1;
}

// A single instance still uses up one batch of the g_debug_max_batches allowance.
void vr_billboard::render_instance(unsigned int flags, instance_render_info* info, short* frame_map)
{
  render_batch(flags, info, 1, frame_map);
}

void vr_billboard::grow_box(const vector3d& p)
{
  box_lo = {std::min(box_lo.x, p.x), std::min(box_lo.y, p.y), std::min(box_lo.z, p.z)};
  box_hi = {std::max(box_hi.x, p.x), std::max(box_hi.y, p.y), std::max(box_hi.z, p.z)};
}

// Only the position is taken from local_to_world. The corners are laid out after the move to view
// space, so the quad faces the camera whatever the instance's own rotation; turning and scaling
// come from the record's rotation and size.
instance_render_info* vr_billboard::prep_billboards(instance_render_info* first, instance_render_info* end)
{
  const matrix4x4 world_to_view = library_matrix(2);
  const int key = first->sort_key;
  instance_render_info* r = first;
  for (; r != end && r->sort_key == key; ++r)
  {
    const vector3d c = xform_point(world_to_view, position_of(*r));
    const float hw = width * r->size * 0.5f, hh = height * r->size * 0.5f;
    const float angle = std::fabs(r->rotation) < 0.0001f ? 0.0f : r->rotation;
    // The half edges of the quad. With no rotation, width 2, height 4 and size 1, a is (1,0) and b
    // is (0,-2), so the first corner, c - a - b, lies at (-1,+2) from the centre and takes texture
    // coordinate (0,0).
    const vector3d a{std::cos(angle) * hw, -std::sin(angle) * hw, 0.0f};
    const vector3d b{-std::sin(angle) * hh, -std::cos(angle) * hh, 0.0f};
    const unsigned int colour = pack_rgba(r->tint);
    vrxScratchAddStrip(4);
    ++quads_added;
    const vector3d corners[4] = {c - a - b, c + a - b, c - a + b, c + a + b};
    static constexpr float uvs[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i)
      vrxScratchAddVertexPCUV(corners[i].x, corners[i].y, c.z, colour, uvs[i][0], uvs[i][1]);
    // Half the diagonal, so the box holds the quad at any rotation: 3 by 4 at size 1 gives 2.5.
    const float reach = std::sqrt(width * width + height * height) * r->size * 0.5f;
    grow_box(c - vector3d{reach, reach, reach});
    grow_box(c + vector3d{reach, reach, reach});
  }
  return r;
}

// Two ways to build a quad: with AXIS_LOCK_PERSPECTIVE it is a rectangle turned in space and then
// transformed, otherwise the centre is projected first and the edges are laid flat around it at
// one depth.
instance_render_info* vr_billboard::prep_axis_billboards(instance_render_info* first, instance_render_info* end,
                                                         unsigned int flags)
{
  const geometry_manager* gm = geometry_manager::instance;
  const vector3d eye = gm ? gm->get_eye_position() : ZEROVEC;
  const vector3d look = gm ? gm->get_look_direction() : vector3d{0.0f, 0.0f, 1.0f};
  const matrix4x4 world_to_view = library_matrix(2);
  const matrix4x4 position_matrix = library_matrix((flags & 0x40u) ? 1 : 3);
  const matrix4x4 view_rotation = gm ? gm->get_world_to_view_rotation() : identity_matrix;
  const float sx = gm ? gm->get_screen_scale_x() : 1.0f, sy = gm ? gm->get_screen_scale_y() : 1.0f;
  const int key = first->sort_key;
  instance_render_info* r = first;
  for (; r != end && r->sort_key == key; ++r)
  {
    const vector3d p = position_of(*r);
    vector3d a = axis;
    // A local axis turns with its instance, so it has to be worked out per record.
    if (bb_flags & AXIS_LOCK_LOCAL)
      a = normalized_if_long(xform3d_0(r->local_to_world, axis));
    const float hw = width * r->size * 0.5f, hh = height * r->size * 0.5f;
    vector3d corners[4];
    if (bb_flags & AXIS_LOCK_PERSPECTIVE)
    {
      const float angle = r->rotation;
      const vector3d u = angle == 0.0f ? vector3d{hw, 0, 0} : vector3d{std::cos(angle), -std::sin(angle), 0} * hw;
      const vector3d v = angle == 0.0f ? vector3d{0, hh, 0} : vector3d{std::sin(angle), std::cos(angle), 0} * hh;
      const vector3d to_instance = normalized_if_long(p - eye);
      // HALFPOS wins when both position flags are set. It leans the look direction towards the
      // instance: (1,0,0) to the instance and look (0,0,1) give (0.5,0,1) before normalizing.
      const vector3d lock = (bb_flags & AXIS_LOCK_HALFPOS) ? normalized_if_long(0.5f * to_instance + look)
                            : (bb_flags & AXIS_LOCK_POS)   ? to_instance
                                                           : look;
      // A lock that differs by record needs its own matrix, which takes just the position from the
      // instance. Otherwise the shared batch_rotation serves, and the instance's whole transform
      // applies.
      const matrix4x4 m = (bb_flags & (AXIS_LOCK_LOCAL | AXIS_LOCK_POS | AXIS_LOCK_HALFPOS))
                              ? calc_axis_lock(a, lock, p) * world_to_view
                              : batch_rotation * r->local_to_world * world_to_view;
      const vector3d local[4] = {-u - v, -u + v, u - v, u + v};
      for (int i = 0; i < 4; ++i)
        corners[i] = xform_point(m, local[i]);
    }
    else
    {
      const vector4d q = xform4d(position_matrix, {p.x, p.y, p.z, 1.0f});
      // Such a w cannot be divided by sensibly. The record adds no quad here, and render_batch
      // makes up the missing one.
      if (q.w <= 1e-5f)
        continue;
      const vector3d centre{q.x / q.w, q.y / q.w, q.z / q.w};
      const vector3d turned = xform3d_0(view_rotation, a);
      // The y sign is flipped for the projected space. The short edge (y, x) is square to (x, -y),
      // since xy - yx is 0; an axis pointing straight along the view leaves both near zero and the
      // quad collapses.
      const vector3d s{turned.x, -turned.y, 0.0f};
      const vector3d l = scaled_to(s, hh * sy * PROJ_RECIP_ZOOM / q.w);
      const vector3d short_edge = scaled_to({turned.y, turned.x, 0.0f}, hw * sx * PROJ_RECIP_ZOOM / q.w);
      const vector3d flat[4] = {centre - short_edge - l, centre - short_edge + l, centre + short_edge - l,
                                centre + short_edge + l};
      for (int i = 0; i < 4; ++i)
        corners[i] = {flat[i].x, flat[i].y, centre.z};
    }
    const unsigned int colour = pack_rgba(r->tint);
    // The corners start at the negative end of the long edge, so v begins at 1 here, unlike in
    // prep_billboards.
    static constexpr float uvs[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    vrxScratchAddStrip(4);
    ++quads_added;
    for (int i = 0; i < 4; ++i)
    {
      vrxScratchAddVertexPCUV(corners[i].x, corners[i].y, corners[i].z, colour, uvs[i][0], uvs[i][1]);
      grow_box(corners[i]);
    }
  }
  return r;
}

// Works on the caller's array in place: sort keys are overwritten and records may be reordered, so
// the caller cannot count on their order afterwards.
void vr_billboard::render_batch(unsigned int flags, instance_render_info* first, int count, short* frame_map)
{
  const bool locked = bb_flags & AXIS_LOCK;
  if (!material.has_texture() || (locked && g_disable_axis_lock) || g_debug_num_bb_batches >= g_debug_max_batches ||
      count <= 0)
    return;
  ++g_debug_num_bb_batches;
  const int n_frames = get_anim_length();
  std::fill(frame_counts, frame_counts + max_sort_keys, 0);
  // Records whose key is out of range are dropped by moving them to the end.
  int kept = count;
  if (n_frames > 1)
  {
    for (int i = 0; i < count; ++i)
    {
      const int frame = first[i].frame.time_to_frame_locked(n_frames);
      // The map is read only for frames within 0 to 255. A frame of 300 keeps 300 as its key and
      // is dropped by the partition below.
      first[i].sort_key = frame_map && frame >= 0 && frame < max_sort_keys ? frame_map[frame] : frame;
    }
    instance_render_info* end = std::stable_partition(first, first + count, [](const instance_render_info& r) {
      if (r.sort_key >= 0 && r.sort_key < max_sort_keys)
        return true;
      error("billboard: sort key %d outside the %d frame counters; the record is skipped", r.sort_key, max_sort_keys);
      return false;
    });
    kept = static_cast<int>(end - first);
    // The prep methods stop at the first change of key, so equal keys must lie together. A stable
    // sort keeps the given order within a frame.
    std::stable_sort(first, end, [](const instance_render_info& a, const instance_render_info& b) {
      return a.sort_key < b.sort_key;
    });
    // Counting has to wait until the bad keys are out, because the key indexes the array.
    for (int i = 0; i < kept; ++i)
      ++frame_counts[first[i].sort_key];
  }
  else
  {
    for (int i = 0; i < count; ++i)
      first[i].sort_key = 0;
    frame_counts[0] = count;
  }
  const geometry_manager* gm = geometry_manager::instance;
  if (locked && !(bb_flags & AXIS_LOCK_LOCAL))
    batch_rotation = calc_axis_lock(axis, gm ? gm->get_look_direction() : vector3d{0, 0, 1}, ZEROVEC);
  else
  {
    // The camera's rotation: the view-to-world rotation.
    const matrix4x4 w2v = gm ? gm->get_world_to_view_rotation() : identity_matrix;
    batch_rotation = identity_matrix;
    // The transpose of a rotation is its inverse.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        batch_rotation.m[r][c] = w2v.m[c][r];
  }
  const matrix4x4 view_to_world = library_matrix(0);
  instance_render_info* end = first + kept;
  for (instance_render_info* run = first; run != end;)
  {
    const int key = run->sort_key;
    const int quads = frame_counts[key];
    // Starts inside out, so the first point added sets both ends.
    box_lo = {1e32f, 1e32f, 1e32f};
    box_hi = {-1e32f, -1e32f, -1e32f};
    quads_added = 0;
    // The room is fixed here at four vertices per record. Without a mesh the remaining runs are
    // given up too.
    vrxMesh* mesh = vrxCreateScratchMesh(4 * quads);
    if (!mesh)
      return;
    instance_render_info* next = locked ? prep_axis_billboards(run, end, flags) : prep_billboards(run, end);
    // Skipped records still fill their counted room, with strips that draw nothing.
    for (; quads_added < quads; ++quads_added)
    {
      vrxScratchAddStrip(4);
      for (int i = 0; i < 4; ++i)
        vrxScratchAddVertexPCUV(0.0f, 0.0f, 0.0f, 0u, 0.0f, 0.0f);
    }
    vrxScratchSetMaterial(&material.record);
    const vector3d centre = 0.5f * (box_lo + box_hi);
    float sphere[4] = {centre.x, centre.y, centre.z, 1.0f};
    // Centre to corner, so the sphere encloses the whole box.
    vrxScratchSetSphere(sphere, std::sqrt((centre - box_lo).length2()));
    vrxRenderParams params;
    params.Flags = 0x80;
    // One mesh shows one texture frame, which is why the records are split into runs by key.
    params.TextureFrame = static_cast<std::uint32_t>(key);
    vrxListAddScratchMesh(mesh, view_to_world.m, &params);
    run = next;
  }
}

matrix4x4 library_matrix(unsigned which)
{
  matrix4x4 m;
  vrxGetMatrix(m.m, which);
  return m;
}
