/*
 * Holds the animation timing and two separate kinds of material. mat_fac wraps one graphics record
 * and owns a reference on each texture in it, so copying adds references and destruction releases
 * them. material reads layer files, flags and scroll values from a text block, derives the render
 * states of its layers from them, and finally names itself from file names and a hash. Both
 * readers loop over keys up to the end chunk and must read every value of a known key, even an
 * unwanted one, or the next key would be read from the wrong place.
 */
#include "visual/material.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

instance_bank<material> material_bank;
const material* material::last_context_material = nullptr;

// --- frame_info

int frame_info::time_to_frame(int count) const
{
  // An animation of no frames (or of a broken length) does not animate.
  if (count <= 1)
    return 0;
  // At age 0.5 this is 15 plus the boost; with a boost of 3 and 10 frames, 18 wraps to frame 8.
  const int frame = static_cast<int>(age * static_cast<float>(ifl_frame_rate)) + boost;
  return frame % count;
}

int frame_info::time_to_frame_locked(int count) const
{
  if (count <= 1)
    return 0;
  // A locked frame is returned as it stands, without being wrapped to count.
  return locked_frame >= 0 ? locked_frame : time_to_frame(count);
}

void frame_info::compute_boost_for_play(int count)
{
  if (locked_frame < 0 || count <= 0)
    return;
  // Solves for the boost that makes time_to_frame return the locked frame at the present age. With
  // 10 frames, age 0.5 and frame 2 locked: 2 - 15 % 10 is -3, raised to 7, and (15 + 7) % 10 is 2
  // again.
  boost = locked_frame - static_cast<int>(age * static_cast<float>(ifl_frame_rate)) % count;
  if (boost < 0)
    boost += count;
  // Unlocking comes last because the sum above still needs the locked frame.
  locked_frame = -1;
}

// --- mat_fac

namespace
{
// References into one record, so that loops can treat its four separately named groups of map
// fields alike. It must not outlive the record.
struct map_ref
{
  std::uint32_t& handle;
  std::uint32_t& blend_mode;
  float& blend_const;
};

map_ref map_of(vrxMaterial& m, int i)
{
  switch (i)
  {
  case 0:
    return {m.Map, m.MapBlendMode, m.MapBlendConst};
  case 1:
    return {m.LightMap, m.LightMapBlendMode, m.LightMapBlendConst};
  case 2:
    return {m.DetailMap, m.DetailMapBlendMode, m.DetailMapBlendConst};
  // Every index other than 0 to 2 lands here, so callers have to keep theirs below map_count.
  default:
    return {m.EnvironmentMap, m.EnvironmentMapBlendMode, m.EnvironmentMapBlendConst};
  }
}

bool opaque_mode(unsigned int mode) { return mode == 0 || mode == 1; }

// A colour from a file, clamped to its byte; a NaN reads as 0.
unsigned int byte_of(float v) { return v > 0.0f ? static_cast<unsigned int>(std::min(v, 1.0f) * 255.0f) : 0u; }

// Stores the bit pattern of the float in an integer word; an assignment would convert the value
// instead.
void put_float(std::uint32_t& word, float v) { std::memcpy(&word, &v, sizeof word); }
} // namespace

mat_fac::mat_fac()
{
  record = vrxMaterial{};
  // The lowest bit marks a translucent record and starts set, in keeping with blend mode 2 below,
  // which opaque_mode does not count as opaque.
  record.Flags = 0x9001;
  for (int i = 0; i < map_count; ++i)
    map_of(record, i).blend_mode = 2;
}

// The copied handles name the same textures, so the copy takes references of its own; without them
// the two destructors would release each texture once too often.
mat_fac::mat_fac(const mat_fac& other) : record(other.record) { add_texture_refs(); }

mat_fac& mat_fac::operator=(const mat_fac& other)
{
  // On self-assignment the release below would zero the very handles about to be copied.
  if (this != &other)
  {
    release_textures();
    record = other.record;
    add_texture_refs();
  }
  return *this;
}

mat_fac::~mat_fac() { release_textures(); }

vrxTexture* mat_fac::texture(int map) const
{
  // The cast only lets map_of serve const callers; nothing is written through it here.
  return vrxTextureFromHandle(map_of(const_cast<vrxMaterial&>(record), map).handle);
}

unsigned int mat_fac::blend_mode(int map) const { return map_of(const_cast<vrxMaterial&>(record), map).blend_mode; }

void mat_fac::add_texture_refs()
{
  for (int i = 0; i < map_count; ++i)
    if (vrxTexture* t = texture(i))
      vrxAddTextureRef(t);
}

void mat_fac::release_textures()
{
  for (int i = 0; i < map_count; ++i)
  {
    if (vrxTexture* t = texture(i))
      vrxReleaseTexture(t);
    // The reference is gone, so the handle must go too, or a later release would give it up twice.
    map_of(record, i).handle = 0;
  }
}

void mat_fac::load_material(const stringx& file)
{
  // Drops all four maps, although only map 0 is loaded again.
  release_textures();
  const filespec file_parts(file);
  // A name without a directory is looked for in the default one. The path has to be set before the
  // load, which passes the bare name only.
  const stringx dir = file_parts.path.length() ? file_parts.path : stringx("gct\\");
  vrxSetTexturePath(dir.c_str());
  record.Map = vrxTextureHandle(vrxLoadTextureA(file_parts.name.c_str()));
  record.Flags |= 0x10;
  record.MapBlendMode = 1;
  record.MapBlendConst = 255.0f;
}

void mat_fac::set_blend_mode(unsigned int mode, int)
{
  record.MapBlendMode = mode;
  // Keeps the lowest flag bit in step with the base map's mode: cleared for modes 0 and 1, set for
  // the others.
  if (opaque_mode(mode))
    record.Flags &= ~1u;
  else
    record.Flags |= 1u;
}

bool mat_fac::is_translucent() const { return !opaque_mode(record.MapBlendMode); }

int mat_fac::get_original_width() const { return has_texture() ? static_cast<int>(texture(0)->Width) : 0; }

int mat_fac::get_original_height() const { return has_texture() ? static_cast<int>(texture(0)->Height) : 0; }

void serial_in(chunk_file& file, mat_fac* m, const stringx& texture_dir, unsigned int)
{
  static constexpr std::uint32_t map_flags[mat_fac::map_count] = {0x10, 0x20, 0x40, 0x80};
  // Counts the texture keys met so far, so the values after a texture belong to map k - 1.
  int k = 0;
  unsigned int block_flags = 0;
  chunk_flavor key;
  for (serial_in(file, &key); key != CHUNK_END && key != chunk_flavor(""); serial_in(file, &key))
  {
    stringx text;
    float v[4] = {};
    int whole = 0;
    if (key == CHUNK_NAME || key == CHUNK_ENVIRONMENT)
      serial_in(file, &text);
    else if (key == CHUNK_TEXTURE)
    {
      serial_in(file, &text);
      if (text.length() && k < mat_fac::map_count)
      {
        vrxSetTexturePath(texture_dir.c_str());
        map_of(m->record, k).handle = vrxTextureHandle(vrxLoadTextureA(filespec(text).name.c_str()));
        m->record.Flags |= map_flags[k];
      }
      // Counted even when the name is empty or the maps are full, so that a texinfo key still
      // reaches the map of its own texture.
      ++k;
    }
    else if (key == CHUNK_TEXFLAGS)
      serial_in(file, &whole);
    else if (key == CHUNK_TEXINFO)
    {
      serial_in(file, &whole);
      serial_in(file, &v[0]);
      if (k >= 1 && k <= mat_fac::map_count)
      {
        map_of(m->record, k - 1).blend_mode = static_cast<unsigned int>(whole);
        // Scaled from 0..1 to 0..255 with the fraction cut off: 0.5 gives 127.
        map_of(m->record, k - 1).blend_const = std::trunc(255.0f * v[0]);
      }
      // One blended layer is enough to make the whole record translucent.
      if (!opaque_mode(static_cast<unsigned int>(whole)))
        m->record.Flags |= 1u;
    }
    else if (key == CHUNK_DETINFO)
    {
      for (float& f : v)
        serial_in(file, &f);
      m->record.DetailMapUScale = v[0];
      m->record.DetailMapVScale = v[1];
      m->record.DetailMapRange = v[2];
      put_float(m->record.ReservedA0, v[3]);
    }
    else if (key == CHUNK_TEXALPHA)
    {
      serial_in(file, &v[0]);
      serial_in(file, &v[1]);
      put_float(m->record.ReservedD4[1], v[0]);
      m->record.ForcedSortDistance = v[1];
    }
    else if (key == CHUNK_DIFFUSE_COLOR)
    {
      for (float& f : v)
        serial_in(file, &f);
      // Colours are halved, so 1.0 is stored as 127 and it takes 2.0 to reach 255.
      const auto c = [](float x) { return byte_of(x * 0.5f); };
      m->record.MaterialColor = c(v[2]) << 24 | c(v[1]) << 16 | c(v[0]) << 8 | c(v[3]);
    }
    else if (key == CHUNK_UVANIM)
    {
      // Read only to get past the two values; this record keeps neither.
      serial_in(file, &whole);
      serial_in(file, &whole);
    }
    else if (key == CHUNK_FLAGS)
      serial_in(file, &block_flags);
    else
      error("Unknown chunk type '%s' in %s", key.c_str(), file.get_name().c_str());
  }
  // Applied after the loop, so it wins over a texinfo blend mode wherever the flags key stood in
  // the block.
  if (block_flags & 1u)
    m->record.MapBlendMode = 3;
}

// --- anim_texture

bool anim_texture::is_translucent() const
{
  // Flag 0x10 makes the layer count as opaque whatever its blend mode is.
  if ((flags & 0x10u) || opaque_mode(blend_mode))
    return false;
  // Only the first frame's format is looked at. Without frames, flag 0x1 or blend mode 3 has to
  // decide.
  const bool see_through_format =
      !frames.empty() && frames[0] && (frames[0]->Format == 0 || frames[0]->Format == 2 || frames[0]->Format == 8);
  return see_through_format || (flags & 0x1u) || blend_mode == 3;
}

void anim_texture::process_vertex_contexts(unsigned int material_flags)
{
  // Built afresh on each call, one state per frame, so it has to run again whenever the frames,
  // flags or blend mode change.
  contexts.assign(frames.size(), vertex_context());
  for (vertex_context& c : contexts)
  {
    c.changed = true;
    // Blended layers leave the depth buffer unwritten, so they do not hide what is drawn behind
    // them later.
    if (blend_mode == 3 || (flags & 0x1u))
    {
      c.source_blend = 6;
      c.destination_blend = 8;
      c.depth_write = false;
    }
    else
    {
      c.alpha_test = blend_mode == 1 || (flags & 0x10u);
      c.destination_blend = blend_mode == 0 ? 9 : 4;
      c.depth_write = true;
    }
    // The material's flag overrides the choice above, so even an opaque layer then writes no
    // depth.
    if (material_flags & 0x4u)
      c.depth_write = false;
    // Packs two flags into 0..3: 0x20 adds 2 and 0x40 adds 1.
    c.clamping = ((flags & 0x20u) ? 2 : 0) + ((flags & 0x40u) ? 1 : 0);
    if ((material_flags & 0x400u) && !(material_flags & 0x200u))
      c.reserved2 = 0;
  }
}

// --- material

namespace
{
// Between the last "\" and the last ".".
stringx bare_name(const stringx& path)
{
  const int start = path.rfind('\\') + 1;
  const int dot = path.rfind('.');
  // A dot inside a directory name lies before start and is ignored; the rest of the path is then
  // taken whole.
  return dot >= start ? path.slice(start, dot) : path.substr(start, -1);
}
} // namespace

stringx material_hash_code(float u_scroll, float v_scroll, unsigned int flags, unsigned int blend_mode)
{
  // For no scroll, flags 8 and blend mode 2 the sum is 16 + 14 = 30, or 0x1E, which spells
  // "OBAAAAAA". The cast drops fractions, so materials with slightly different scrolls can get the
  // same code.
  float sum = 5.0f * v_scroll + 3.0f * u_scroll;
  sum += static_cast<float>(2u * flags);
  sum += static_cast<float>(7u * blend_mode);
  // Negative or huge sums have no unsigned value; they all land on 0.
  const auto h = sum >= 0.0f && sum < 4294967296.0f ? static_cast<std::uint32_t>(sum) : 0u;
  char code[9] = {};
  for (int i = 0; i < 8; ++i)
    code[i] = static_cast<char>('A' + ((h >> (4 * i)) & 15u));
  return stringx(code);
}

material::material(chunk_file& file, const stringx& texture_dir, unsigned int material_flags,
                   unsigned int layer_flags)
{
  serial_in(file, this, texture_dir, material_flags, layer_flags);
  // Needs the finished flags, scroll and layer files, and replaces any name read from the block.
  build_hash_name();
}

material::material(const material& other)
    : name(other.name), layer_file(other.layer_file), layer(other.layer), uv_scroll{other.uv_scroll[0], other.uv_scroll[1]},
      detail(other.detail), flags(other.flags)
{
  // The frame pointers are shared with the other material; the render states are worked out again
  // from the copied flags.
  process_vertex_contexts();
}

void material::set_defaults()
{
  for (stringx& f : layer_file)
    f = stringx();
  flags = 0;
  uv_scroll[0] = uv_scroll[1] = 0.0f;
}

bool material::is_translucent() const
{
  if (layer[0].is_translucent())
    return true;
  // The base layer counts even without a file, the others only when they have one.
  // process_vertex_contexts follows the same rule.
  for (int i = 1; i < layer_count; ++i)
    if (layer_file[i].length() && layer[i].is_translucent())
      return true;
  return false;
}

void material::process_vertex_contexts()
{
  for (int i = 0; i < layer_count; ++i)
    if (i == 0 || layer_file[i].length())
      layer[i].process_vertex_contexts(flags);
}

bool material::shares_with(const material& other) const
{
  // Compares the inputs themselves, including full layer paths, because the hash name drops
  // directories and fractions.
  return name == other.name && flags == other.flags && uv_scroll[0] == other.uv_scroll[0] &&
         uv_scroll[1] == other.uv_scroll[1] && layer[0].blend_mode == other.layer[0].blend_mode &&
         layer_file == other.layer_file;
}

void material::build_hash_name()
{
  name = bare_name(layer_file[0]);
  for (int i = 1; i < layer_count; ++i)
    name += bare_name(layer[i].name);
  name += material_hash_code(uv_scroll[0], uv_scroll[1], flags, layer[0].blend_mode);
}

void serial_in(chunk_file& file, material* m, const stringx& texture_dir, unsigned int flags,
               unsigned int layer_flags)
{
  m->set_defaults();
  m->flags = flags;
  unsigned int mask = layer_flags;
  // Every layer starts with the caller's flags, before any key is read.
  for (anim_texture& l : m->layer)
    l.flags |= mask;
  bool own_layer_flags = false;
  float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  int k = 0;
  chunk_flavor key;
  for (serial_in(file, &key); key != CHUNK_END && key != chunk_flavor(""); serial_in(file, &key))
  {
    stringx text;
    int whole = 0;
    float v[6] = {};
    // The layer of the latest texture key, or null before the first one, when layer values are
    // read and dropped.
    anim_texture* current = k >= 1 && k <= material::layer_count ? &m->layer[static_cast<size_t>(k - 1)] : nullptr;
    if (key == CHUNK_NAME)
      serial_in(file, &m->name);
    else if (key == chunk_flavor("id"))
      serial_in(file, &whole);
    else if (key == CHUNK_TEXTURE)
    {
      serial_in(file, &text);
      if (text.length() && k < material::layer_count)
        m->layer_file[static_cast<size_t>(k)] = texture_dir + text;
      if (k < material::layer_count)
        ++k;
    }
    else if (key == CHUNK_ENVIRONMENT)
    {
      serial_in(file, &text);
      // The environment map has a fixed place in the last layer, however many textures came before
      // it.
      if (text.length())
        m->layer_file[3] = texture_dir + text;
    }
    else if (key == CHUNK_TEXFLAGS)
    {
      unsigned int value = 0;
      serial_in(file, &value);
      if (current)
      {
        // Replaces the starting flags instead of adding to them; 0x100 is set exactly when 0x80 is
        // not.
        current->flags = value | ((value & 0x80u) ? 0u : 0x100u);
        own_layer_flags = true;
      }
    }
    else if (key == CHUNK_TEXINFO)
    {
      serial_in(file, &whole);
      serial_in(file, &v[0]);
      if (current)
      {
        current->blend_mode = static_cast<unsigned int>(whole);
        current->blend_value = v[0];
      }
    }
    else if (key == CHUNK_DETINFO)
      for (float& d : m->detail)
        serial_in(file, &d);
    else if (key == CHUNK_TEXALPHA || key == CHUNK_SPECULAR)
      for (int i = 0; i < (key == CHUNK_SPECULAR ? 6 : 2); ++i)
        serial_in(file, &v[i]);
    else if (key == CHUNK_DIFFUSE_COLOR)
      for (float& d : diffuse)
        serial_in(file, &d);
    else if (key == CHUNK_UVANIM)
    {
      serial_in(file, &m->uv_scroll[0]);
      serial_in(file, &m->uv_scroll[1]);
    }
    else if (key == CHUNK_FLAGS)
    {
      unsigned int value = 0;
      serial_in(file, &value);
      m->flags |= value;
      mask |= value;
      // Once any layer has flags of its own, the block's flags no longer spread to the layers, so
      // they cannot blur the layer's choice.
      if (!own_layer_flags)
        for (anim_texture& l : m->layer)
          l.flags |= mask;
    }
    else
      error("Unknown chunk type '%s' in %s", key.c_str(), file.get_name().c_str());
  }
  // Not halved as in mat_fac: the default of 1.0 gives 255 in each byte.
  m->layer[0].color = byte_of(diffuse[2]) << 24 | byte_of(diffuse[1]) << 16 | byte_of(diffuse[0]) << 8 | byte_of(diffuse[3]);
  // Must come after the loop, since the states depend on the final flags and blend modes.
  m->process_vertex_contexts();
}
