// The vertex side of console::gx: attributes arrive one call each in the order of the
// vertex description, given directly or read by index from their arrays; a complete vertex
// is transformed, lit per channel and given its texture coordinates.

#include "console/debug_output.h"
#include "console/gx_state.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace console::gx::detail {

namespace {

struct attribute_slot;
// Reads a slot's value at p into the vertex.
using slot_reader = void (*)(const attribute_slot& s, const unsigned char* p);

// Filled by begin_vertices() with copies of the format and array, so changing those in the state
// does not reach a primitive already begun.
struct attribute_slot
{
  attribute a;
  attribute_format format;
  vertex_array array;
  slot_reader read;
  // Where a reader of floats puts them, and what it multiplies integers by.
  float* values;
  float scale;
};

// The first order_count slots are in use, in ascending attribute number; cursor is the slot the
// next value belongs to.
attribute_slot order[attribute_count];
int order_count = 0;
int cursor = 0;
bool has_color[2] = {};
// Not cleared between vertices or primitives: an attribute that receives no value keeps the last
// one it had.
vertex_input input;

template <typename T>
T load(const unsigned char* p)
{
  // Copied byte by byte because an array element need not be aligned for T. The value is taken in
  // the machine's own byte order, unlike texture data.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// count components of an array element as floats.
void read_components(const unsigned char* p, const attribute_format& f, int count, float* out)
{
  // With frac 8 the scale is 1/256, so a stored 384 becomes 1.5. The clamp keeps the shift within
  // what an int can hold; floats ignore the scale.
  const float scale = 1.0f / static_cast<float>(1 << std::clamp(f.frac, 0, 30));
  for (int i = 0; i < count; ++i) {
    switch (f.type) {
    case component::f32: out[i] = load<float>(p + 4 * i); break;
    case component::s16: out[i] = static_cast<float>(load<std::int16_t>(p + 2 * i)) * scale; break;
    case component::u16: out[i] = static_cast<float>(load<std::uint16_t>(p + 2 * i)) * scale; break;
    case component::s8: out[i] = static_cast<float>(static_cast<std::int8_t>(p[i])) * scale; break;
    default: out[i] = static_cast<float>(p[i]) * scale; break;
    }
  }
}

std::uint32_t read_color(const unsigned char* p, component type)
{
  // The fourth byte is read for rgba8 alone, so a three-byte colour at the end of an array is not
  // read past. Red ends up in the top byte, as from_rgba() expects.
  const std::uint32_t alpha = type == component::rgba8 ? p[3] : 0xFF;
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | alpha;
}

// Decides both whether begin_vertices() accepts an indexed attribute and whether reader_of() may
// pick a direct reader. A format added here needs a reader that handles it.
bool readable(attribute a, const attribute_format& f)
{
  if (a == attr_color0 || a == attr_color1)
    return f.type == component::rgba8 || f.type == component::rgbx8 || f.type == component::rgb8;
  if (a == attr_position)
    return f.type == component::f32 || f.type == component::s16;
  if (a == attr_normal)
    return f.type == component::f32 || (f.type == component::s16 && f.components != 9);
  return f.type == component::f32 || f.type == component::s16 || f.type == component::u16;
}

// Takes directly given values as well as those from read_by_format(). Parts beyond count keep
// their earlier value, and a coordinate of fewer than two values is ignored.
void store(attribute a, const float* v, int count)
{
  if (a == attr_position) {
    std::copy(v, v + std::min(count, 3), input.position);
  } else if (a == attr_normal) {
    std::copy(v, v + std::min(count, 3), input.normal);
    if (count >= 9) {
      std::copy(v + 3, v + 6, input.binormal);
      std::copy(v + 6, v + 9, input.tangent);
    }
  } else if (a >= attr_tex0 && count >= 2) {
    input.tex[a - attr_tex0][0] = v[0];
    input.tex[a - attr_tex0][1] = v[1];
  }
}

// ---- Readers of indexed values

// Decodes the value by its format as it comes: what the readers chosen per format match.
void read_by_format(const attribute_slot& s, const unsigned char* p)
{
  if (s.a == attr_color0 || s.a == attr_color1) {
    input.colors[s.a - attr_color0] = read_color(p, s.format.type);
    return;
  }
  // Apart from nine-part normals the count follows from the attribute, not from the format's
  // components: a position reads three values from each array element.
  const int count = s.a == attr_normal && s.format.components == 9 ? 9 : s.a >= attr_tex0 ? 2 : 3;
  float v[9];
  read_components(p, s.format, count, v);
  store(s.a, v, count);
}

template <typename T>
float component_at(const unsigned char* p, int i, float scale)
{
  if constexpr (std::is_same_v<T, float>)
    return load<float>(p + 4 * i);
  else
    return static_cast<float>(load<T>(p + sizeof(T) * static_cast<std::size_t>(i))) * scale;
}

template <typename T, int N>
void read_floats(const attribute_slot& s, const unsigned char* p)
{
  // Writes through s.values, so it serves only attributes for which values_of() gives a place;
  // colours have none.
  for (int i = 0; i < N; ++i)
    s.values[i] = component_at<T>(p, i, s.scale);
}

void read_normal_binormal_tangent(const attribute_slot&, const unsigned char* p)
{
  // Three float vectors lie one after another, at bytes 0, 12 and 24. No scale is needed, since
  // readable() admits nine-part normals as f32 only.
  for (int i = 0; i < 3; ++i) {
    input.normal[i] = load<float>(p + 4 * i);
    input.binormal[i] = load<float>(p + 12 + 4 * i);
    input.tangent[i] = load<float>(p + 24 + 4 * i);
  }
}

void read_color_value(const attribute_slot& s, const unsigned char* p)
{
  input.colors[s.a - attr_color0] = read_color(p, s.format.type);
}

template <int N>
slot_reader float_reader(component type)
{
  // Whatever is neither f32 nor s16 is taken as u16, which holds because reader_of() has already
  // turned away formats that readable() refuses.
  return type == component::f32   ? &read_floats<float, N>
         : type == component::s16 ? &read_floats<std::int16_t, N>
                                  : &read_floats<std::uint16_t, N>;
}

// The reader of a readable format, found once a primitive; others, and every one on the
// general path, decode by format.
slot_reader reader_of(attribute a, const attribute_format& f)
{
  // The flag is looked at when the primitive begins, so switching it midway does not change the
  // readers of that primitive.
  if (general_vertices || !readable(a, f))
    return &read_by_format;
  if (a == attr_color0 || a == attr_color1)
    return &read_color_value;
  if (a == attr_normal && f.components == 9)
    return &read_normal_binormal_tangent;
  return a >= attr_tex0 ? float_reader<2>(f.type) : float_reader<3>(f.type);
}

float* values_of(attribute a)
{
  if (a == attr_position)
    return input.position;
  if (a == attr_normal)
    return input.normal;
  return a >= attr_tex0 ? input.tex[a - attr_tex0] : nullptr;
}

void advance()
{
  if (++cursor < order_count)
    return;
  // Reset before the call, so the next value starts a new vertex. The finished one stays in input
  // until then, which is how arrived_vertex() can hand it out.
  cursor = 0;
  vertex_complete();
}

// ---- Lighting

float part(const color& c, int i)
{
  return static_cast<float>(i == 0 ? c.r : i == 1 ? c.g : i == 2 ? c.b : c.a);
}

float dot3(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// How much of light l reaches a vertex at eye with normal n, diffuse and attenuation.
float light_weight(const light_object& l, const channel_control& cc, const float* eye, const float* n)
{
  float to_light[3] = {l.position[0] - eye[0], l.position[1] - eye[1], l.position[2] - eye[2]};
  const float dist = std::sqrt(dot3(to_light, to_light));
  // A vertex exactly at the light keeps a zero direction: clamped diffuse then gives 0, and no
  // division by zero occurs.
  if (dist > 0.0f)
    for (float& v : to_light)
      v /= dist;
  // Any diffuse function other than clamp weighs 1 before attenuation. The normal is used at the
  // length it has, so a scaling normal matrix scales the light too.
  float w = cc.diffuse == diffuse_fn::clamp ? std::max(0.0f, dot3(n, to_light)) : 1.0f;
  if (cc.attenuation == attenuation_fn::spot) {
    // Negated because to_light runs from the vertex to the light: with a unit direction, a vertex
    // straight along it gets a cosine of 1.
    const float cosine = -dot3(to_light, l.direction);
    const float* a = l.angle_atten;
    const float* k = l.distance_atten;
    const float angle = std::max(0.0f, a[0] + a[1] * cosine + a[2] * cosine * cosine);
    // With k = {1, 0, 0.25} and a distance of 2 this is 2, halving the light. A result of zero or
    // less gives no light instead of a division by it.
    const float distance = k[0] + k[1] * dist + k[2] * dist * dist;
    w *= distance > 0.0f ? angle / distance : 0.0f;
  }
  return w;
}

// Parts first..last of channel ch (0 to 255 each) under control cc.
void light_parts(const vertex_input& in, int ch, const channel_control& cc, int first, int last, const float* eye,
                 const float* n, float* out)
{
  // A colour absent from the vertex description counts as white, whatever an earlier primitive
  // left in the input.
  const color vertex = has_color[ch] ? from_rgba(in.colors[ch]) : color{255, 255, 255, 255};
  const color material = cc.material == channel_source::vertex ? vertex : current.material_color[ch];
  if (!cc.lighting) {
    for (int i = first; i <= last; ++i)
      out[i] = part(material, i);
    return;
  }
  const color ambient = cc.ambient == channel_source::vertex ? vertex : current.ambient_color[ch];
  // The sum starts from the ambient colour and may pass 255 while lights are added. Only the total
  // is clamped, so the order of the lights does not decide where it saturates.
  float lit[4];
  for (int i = first; i <= last; ++i)
    lit[i] = part(ambient, i);
  for (int slot = 0; slot < light_count; ++slot) {
    if (!(cc.light_mask & (1u << slot)))
      continue;
    const light_object& l = current.lights[slot];
    const float w = light_weight(l, cc, eye, n);
    for (int i = first; i <= last; ++i)
      lit[i] += part(l.c, i) * w;
  }
  // The light scales the material: material 128 under a sum of 300 stays 128, and under 127.5 it
  // becomes 64.
  for (int i = first; i <= last; ++i)
    out[i] = part(material, i) * std::clamp(lit[i], 0.0f, 255.0f) / 255.0f;
}

// ---- Texture coordinates

void generate(const vertex_input& vi, const tex_gen& g, const float* lit, float* out)
{
  // The third and fourth parts default to 1, so for sources of two values both the third and
  // fourth matrix columns act as offsets.
  float in[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  auto take3 = [&](const float* v) {
    in[0] = v[0];
    in[1] = v[1];
    in[2] = v[2];
  };
  switch (g.source) {
  case tex_gen_source::position: take3(vi.position); break;
  case tex_gen_source::normal: take3(vi.normal); break;
  case tex_gen_source::binormal: take3(vi.binormal); break;
  case tex_gen_source::tangent: take3(vi.tangent); break;
  case tex_gen_source::color0:
  case tex_gen_source::color1: {
    // Reads colours that light_vertex() has already worked out, so lighting must come before
    // coordinates. Channel 1 starts four floats in.
    const float* c = lit + 4 * (g.source == tex_gen_source::color0 ? 0 : 1);
    in[0] = c[0] / 255.0f;
    in[1] = c[1] / 255.0f;
    break;
  }
  default: {
    // The source's numeric value is used directly as the index of the input coordinate;
    // input_offset() counts on the same numbering.
    const int attr = static_cast<int>(g.source);
    in[0] = vi.tex[attr][0];
    in[1] = vi.tex[attr][1];
    break;
  }
  }
  const bool three = g.type == tex_gen_type::mtx3x4;
  float v[3];
  if (g.matrix == identity_matrix) {
    v[0] = in[0];
    v[1] = in[1];
    v[2] = three ? in[2] : 1.0f;
  } else {
    const float (*m)[4] = current.texture_matrices[g.matrix];
    for (int r = 0; r < 3; ++r)
      v[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2] + m[r][3] * in[3];
    if (!three)
      v[2] = 1.0f;
  }
  // Comes after the first matrix and before the post matrix. All three parts count towards the
  // length, including the 1 that a 2x4 matrix puts third; a zero vector is left alone.
  if (g.normalize) {
    const float len = std::sqrt(dot3(v, v));
    if (len > 0.0f)
      for (float& x : v)
        x /= len;
  }
  // A normalised 2x4 result no longer has 1 in its third part, yet is not divided unless a post
  // matrix follows: (3, 4, 1) goes out as about (0.588, 0.784).
  bool divide = three;
  if (g.post_matrix != identity_matrix) {
    const float (*m)[4] = current.post_matrices[g.post_matrix];
    // Kept apart from v, because each row needs all the old values.
    float p[3];
    for (int r = 0; r < 3; ++r)
      p[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2] + m[r][3];
    std::copy(p, p + 3, v);
    divide = true;
  }
  // A third part of zero, infinity or NaN leaves the coordinate undivided.
  if (divide && v[2] != 0.0f && std::isfinite(v[2])) {
    v[0] /= v[2];
    v[1] /= v[2];
  }
  out[0] = v[0];
  out[1] = v[1];
}

// ---- The plan of a primitive's vertices, found when it begins: the state holds while a
// primitive is drawn.

// Where a channel's colour parts, or its alpha, come from.
enum class part_source : unsigned char { unused, vertex, fixed, lit };

// A coordinate through a 2x4 matrix or none, neither normalised nor through a post matrix.
struct coord_plan
{
  // Starts true, so a coordinate that plan_coord() does not simplify, or that a general plan never
  // reaches, goes through generate().
  bool general = true;
  // The channel whose colour it reads, or -1 for values of the vertex input.
  int color = -1;
  std::size_t offset = 0;
  // Set for sources of three floats. An input coordinate has just two, and reading a third would
  // take the value after it.
  bool three = false;
  // Points into the current state rather than holding a copy, so the texture matrices must stay as
  // they are until the primitive's last vertex.
  const float (*matrix)[4] = nullptr;
};

// Four floats as one vector; each part's steps are the scalar ones.
using column4 = float __attribute__((vector_size(16)));

// Saves deciding per vertex what holds for the whole primitive. The position and projection
// matrices and fixed colours are copied; lit parts and texture matrices are still read from the
// current state.
struct vertex_plan
{
  bool general = true;
  // The columns of the position and projection matrices, the position's last part zero.
  column4 position[4] = {};
  column4 projection[4] = {};
  int channels = 0;
  int coords = 0;
  bool normal = false;
  // Per channel: its colour parts, then its alpha.
  part_source parts[2][2] = {};
  // Valid only for the parts marked fixed.
  float fixed[2][4] = {};
  coord_plan coord[max_tex_coords];
};

vertex_plan plan;

part_source plan_part(int ch, const channel_control& cc, int first, int last)
{
  // Lighting is tested first, since lit parts differ from vertex to vertex even with a fixed
  // material. What remains is either copied from the vertex or the same for the whole primitive:
  // the material register, or white when the described vertex has no colour.
  if (cc.lighting)
    return part_source::lit;
  if (cc.material == channel_source::vertex && has_color[ch])
    return part_source::vertex;
  const color white{255, 255, 255, 255};
  const color& material = cc.material == channel_source::vertex ? white : current.material_color[ch];
  for (int i = first; i <= last; ++i)
    plan.fixed[ch][i] = part(material, i);
  return part_source::fixed;
}

std::size_t input_offset(tex_gen_source source)
{
  switch (source) {
  case tex_gen_source::position: return offsetof(vertex_input, position);
  case tex_gen_source::normal: return offsetof(vertex_input, normal);
  case tex_gen_source::binormal: return offsetof(vertex_input, binormal);
  case tex_gen_source::tangent: return offsetof(vertex_input, tangent);
  // Each coordinate is two floats, so source value 2 lies 16 bytes past the start of tex. Colour
  // sources must not come here; plan_coord() handles them itself.
  default: return offsetof(vertex_input, tex) + sizeof(float[2]) * static_cast<std::size_t>(source);
  }
}

coord_plan plan_coord(const tex_gen& g)
{
  coord_plan c;
  // The simple case is one that needs neither a third result nor a division. Everything else
  // returns with general still set.
  if (g.type != tex_gen_type::mtx2x4 || g.normalize || g.post_matrix != identity_matrix)
    return c;
  c.general = false;
  if (g.source == tex_gen_source::color0 || g.source == tex_gen_source::color1) {
    c.color = g.source == tex_gen_source::color0 ? 0 : 1;
  } else {
    c.offset = input_offset(g.source);
    // Relies on the enumeration placing the three-part sources from position upwards, after the
    // input coordinates.
    c.three = g.source >= tex_gen_source::position;
  }
  if (g.matrix != identity_matrix)
    c.matrix = current.texture_matrices[g.matrix];
  return c;
}

// Needs has_color set for this primitive, because plan_part() chooses between vertex colour and
// white by it.
void plan_vertices()
{
  plan = vertex_plan{};
  plan.general = general_vertices;
  plan.channels = current.channel_count;
  plan.coords = current.tex_gen_count;
  // The counts are set before leaving, as light_vertex() takes them from the plan on both paths.
  if (plan.general)
    return;
  const float (*m)[4] = current.position_matrices[current.current_position_matrix];
  const float (*pm)[4] = current.projection_matrix;
  for (int c = 0; c < 4; ++c) {
    // Stored by columns, so a transform is a sum of columns each scaled by one input part, four
    // rows at once.
    plan.position[c] = column4{m[0][c], m[1][c], m[2][c], 0.0f};
    plan.projection[c] = column4{pm[0][c], pm[1][c], pm[2][c], pm[3][c]};
  }
  const channel_control* cc = current.channels;
  plan.normal = cc[0].lighting || cc[1].lighting || cc[2].lighting || cc[3].lighting;
  // Colour parts are needed when the channel is output or a coordinate reads it. With one channel
  // and a coordinate from colour 1, the second channel's colour is worked out but its alpha stays
  // unused.
  bool colour_read[2] = {plan.channels > 0, plan.channels > 1};
  for (int k = 0; k < plan.coords; ++k) {
    const tex_gen& g = current.tex_gens[k];
    if (g.source == tex_gen_source::color0 || g.source == tex_gen_source::color1)
      colour_read[g.source == tex_gen_source::color0 ? 0 : 1] = true;
    plan.coord[k] = plan_coord(g);
  }
  for (int ch = 0; ch < 2; ++ch) {
    if (colour_read[ch])
      plan.parts[ch][0] = plan_part(ch, cc[2 * ch], 0, 2);
    if (ch < plan.channels)
      plan.parts[ch][1] = plan_part(ch, cc[2 * ch + 1], 3, 3);
  }
}

void light_planned_parts(const vertex_input& in, int ch, int first, int last, const float* eye, const float* n,
                         float* lit)
{
  // A range that starts at 3 is the alpha; otherwise it is the three colour parts. Unused parts
  // leave lit unset, which holds because the plan marks every part read later.
  switch (plan.parts[ch][first == 3 ? 1 : 0]) {
  case part_source::unused: break;
  case part_source::vertex: {
    const std::uint32_t c = in.colors[ch];
    // Part 0 is shifted down by 24, part 3 by 0, giving the same values as from_rgba() without
    // building a colour.
    for (int i = first; i <= last; ++i)
      lit[i] = static_cast<float>((c >> (24 - 8 * i)) & 0xFF);
    break;
  }
  case part_source::fixed:
    for (int i = first; i <= last; ++i)
      lit[i] = plan.fixed[ch][i];
    break;
  case part_source::lit:
    // Lit parts use the same function as the general path, so both light alike.
    light_parts(in, ch, current.channels[2 * ch + (first == 3 ? 1 : 0)], first, last, eye, n, lit);
    break;
  }
}

void generate_planned(const vertex_input& vi, const coord_plan& c, const float* lit, float* out)
{
  float in[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  if (c.color >= 0) {
    in[0] = lit[4 * c.color] / 255.0f;
    in[1] = lit[4 * c.color + 1] / 255.0f;
  } else {
    // The offset is in bytes, hence the step through a byte pointer before reading floats.
    const auto* v = reinterpret_cast<const float*>(reinterpret_cast<const unsigned char*>(&vi) + c.offset);
    in[0] = v[0];
    in[1] = v[1];
    if (c.three)
      in[2] = v[2];
  }
  if (!c.matrix) {
    out[0] = in[0];
    out[1] = in[1];
    return;
  }
  // Two rows suffice: for the coordinates planned here the third result would be 1 and no division
  // follows.
  for (int r = 0; r < 2; ++r)
    out[r] = c.matrix[r][0] * in[0] + c.matrix[r][1] * in[1] + c.matrix[r][2] * in[2] + c.matrix[r][3] * in[3];
}

}

void report_unsupported(const char* what)
{
  // One flag serves every message, so after the first report the others stay silent until the flag
  // is cleared.
  if (current.warned_format)
    return;
  current.warned_format = true;
  debug_output::print("gx: %s is not drawn\n", what);
}

// Indexes the formats with format unchecked, so it must be 0 to 7. After a problem the loop goes
// on, so the order still has a slot for every described attribute.
bool begin_vertices(int format)
{
  order_count = 0;
  cursor = 0;
  bool good = current.description[attr_position] != attribute_input::none;
  if (!good)
    report_unsupported("a vertex without a position");
  for (int i = 0; i < attribute_count; ++i) {
    const attribute_input in = current.description[i];
    if (in == attribute_input::none)
      continue;
    const auto a = static_cast<attribute>(i);
    const attribute_format& f = current.formats[format][i];
    // Only indexed attributes have their format checked; directly given values arrive as floats or
    // a packed colour already.
    if (in == attribute_input::index8 || (in == attribute_input::index16 && !readable(a, f))) {
      report_unsupported("an attribute of 8-bit indices or of an unreadable format");
      good = false;
    }
    if (in == attribute_input::index16 && !current.arrays[i].base) {
      report_unsupported("an indexed attribute without an array");
      good = false;
    }
    // The same clamp and scale as in read_components(), so direct readers and decoding by format
    // give equal values.
    const float scale = 1.0f / static_cast<float>(1 << std::clamp(f.frac, 0, 30));
    order[order_count++] = {a, f, current.arrays[i], reader_of(a, f), values_of(a), scale};
  }
  // Must come before plan_vertices(), which reads these flags.
  has_color[0] = current.description[attr_color0] != attribute_input::none;
  has_color[1] = current.description[attr_color1] != attribute_input::none;
  plan_vertices();
  return good;
}

void vertex_values(const float* values, int count)
{
  // With no attribute described there is no slot to fill, and advancing would complete a vertex on
  // every call.
  if (order_count == 0)
    return;
  store(order[cursor].a, values, count);
  advance();
}

void vertex_color_value(std::uint32_t rgba)
{
  if (order_count == 0)
    return;
  const attribute a = order[cursor].a;
  // If the next attribute is not a colour the value is dropped, but its slot still counts as
  // filled, so later calls keep their places.
  if (a == attr_color0 || a == attr_color1)
    input.colors[a - attr_color0] = rgba;
  advance();
}

void vertex_index(std::uint16_t i)
{
  if (order_count == 0)
    return;
  const attribute_slot& s = order[cursor];
  // Without an array the attribute keeps its last value and the order still moves on. The index is
  // widened before multiplying, so a large index times the stride is not limited to an int.
  if (s.array.base)
    s.read(s, s.array.base + static_cast<std::ptrdiff_t>(i) * s.array.stride);
  advance();
}

const vertex_input& arrived_vertex()
{
  // Refers to the live input, which the next vertex's values overwrite; a caller that needs it
  // longer must copy it.
  return input;
}

void project_vertex(const vertex_input& in, float* out, float* eye)
{
  const float* p = in.position;
  if (!plan.general) {
    const column4* m = plan.position;
    // The last part of e is 0, as the position columns end in 0. The projection therefore adds its
    // fourth column outright, which amounts to a fourth eye part of 1.
    const column4 e = m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3];
    const column4* pm = plan.projection;
    const column4 c = pm[0] * e[0] + pm[1] * e[1] + pm[2] * e[2] + pm[3];
    for (int r = 0; r < 3; ++r)
      eye[r] = e[r];
    for (int r = 0; r < 4; ++r)
      out[r] = c[r];
    return;
  }
  // The general path reads the matrices anew for each vertex and agrees with the plan as long as
  // they do not change within a primitive.
  const float (*m)[4] = current.position_matrices[current.current_position_matrix];
  for (int r = 0; r < 3; ++r)
    eye[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3];
  const float (*pm)[4] = current.projection_matrix;
  for (int r = 0; r < 4; ++r)
    out[r] = pm[r][0] * eye[0] + pm[r][1] * eye[1] + pm[r][2] * eye[2] + pm[r][3];
}

void light_vertex(const vertex_input& in, const float* eye, float* out)
{
  // Stays zero when no channel is lit, as nothing then reads it, which saves the matrix product.
  float n[3] = {0, 0, 0};
  if (plan.general ? current.channels[0].lighting || current.channels[1].lighting || current.channels[2].lighting ||
                         current.channels[3].lighting
                   : plan.normal) {
    const float (*nm)[3] = current.normal_matrices[current.current_position_matrix];
    for (int r = 0; r < 3; ++r)
      n[r] = dot3(nm[r], in.normal);
  }
  float lit[8];
  const int channels = plan.channels;
  if (plan.general) {
    // Both channels are worked out whatever the channel count, because a coordinate may read
    // colour 1 even when it is not output.
    for (int ch = 0; ch < 2; ++ch) {
      light_parts(in, ch, current.channels[2 * ch], 0, 2, eye, n, lit + 4 * ch);
      light_parts(in, ch, current.channels[2 * ch + 1], 3, 3, eye, n, lit + 4 * ch);
    }
  } else {
    for (int ch = 0; ch < 2; ++ch) {
      light_planned_parts(in, ch, 0, 2, eye, n, lit + 4 * ch);
      light_planned_parts(in, ch, 3, 3, eye, n, lit + 4 * ch);
    }
  }
  // Fixed lengths, which copy as words rather than through a call.
  if (channels > 0)
    std::copy_n(lit, 4, out);
  if (channels > 1)
    std::copy_n(lit + 4, 4, out + 4);
  // Coordinates follow the channels that are output: with one channel and two coordinates they
  // start at floats 4 and 6, eight floats in all.
  out += 4 * channels;
  for (int k = 0; k < plan.coords; ++k, out += 2) {
    if (plan.coord[k].general)
      generate(in, current.tex_gens[k], lit, out);
    else
      generate_planned(in, plan.coord[k], lit, out);
  }
}

}
