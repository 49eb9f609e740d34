#include "scriptlib/entity_lib_parts.h"

#include "script/global_library.h"

#include "core/transform.h"
#include "entity/entity.h"
#include "script/vm_stack.h"
#include "scriptlib/object_lib_support.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Render scale, colour and alpha, turning toward a point and uniform scale. The waits keep
// their progress in the slots above their arguments and advance by the scaled frame time.
namespace
{
constexpr float tiny2 = 1e-10f;

vector3d unit_or_same(vector3d v) { return v.length2() > tiny2 ? v / v.length() : v; }

// A number in 0..1; NaN gives 0.
float unit_clamp(float f) { return f > 0.0f ? std::min(f, 1.0f) : 0.0f; }

// The low eight bits of the number truncated (saturating; NaN gives 0).
std::uint8_t low_byte(float f) { return static_cast<std::uint8_t>(std::isnan(f) ? 0 : slf::to_int(f)); }

color32 render_color_of(const entity& e)
{
  const entity::render_settings* r = e.get_render_settings();
  return r ? r->color : color32(255, 255, 255, 255);
}

// The channels red, green, blue and alpha as 0..1.
std::array<float, 4> channels_of(const color32& c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

// One repeat step of a render wait: the elapsed time in `elapsed_slot` grows by the scaled
// frame time up to the duration; the fraction of the way is returned and `done` set at the
// end. A duration that is not above 0 goes to the end at once.
float render_wait_step(slf::waiting_state& state, int elapsed_slot, const entity& e, float duration, bool& done)
{
  if (!(duration > 0.0f))
  {
    done = true;
    return 1.0f;
  }
  const float elapsed = std::min(state.get(elapsed_slot) + scaled_frame_step(e), duration);
  state.set(elapsed_slot, elapsed);
  done = elapsed >= duration;
  return elapsed / duration;
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// State: start scale x, y, z; elapsed time.
class slf_entity_wait_change_render_scale_t : public object_function
{
public:
  slf_entity_wait_change_render_scale_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    slf::waiting_state state(stack, 4);
    const float duration = stack.pop_num();
    const vector3d target = slf::pop_vector(stack);
    entity* e = pop_entity_value(stack);
    if (!state || !e)
      return true;
    if (!entry)
    {
      const vector3d start = e->get_render_scale();
      state.set(0, start.x);
      state.set(1, start.y);
      state.set(2, start.z);
      state.set(3, 0.0f);
      return false;
    }
    bool done = false;
    const float t = render_wait_step(state, 3, *e, duration, done);
    e->set_render_scale({lerp(state.get(0), target.x, t), lerp(state.get(1), target.y, t),
                         lerp(state.get(2), target.z, t)});
    return done;
  }
};

class slf_entity_set_render_scale_t : public object_function
{
public:
  slf_entity_set_render_scale_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d s = slf::pop_vector(stack);
    if (entity* e = pop_entity_value(stack))
      e->set_render_scale(s);
    return true;
  }
};

// Red, green and blue from the vector clamped to 0..1; alpha kept.
class slf_entity_set_render_color_t : public object_function
{
public:
  slf_entity_set_render_color_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d v = slf::pop_vector(stack);
    entity* e = pop_entity_value(stack);
    if (!e)
      return true;
    color32 c = render_color_of(*e);
    c.r = low_byte(255.0f * unit_clamp(v.x));
    c.g = low_byte(255.0f * unit_clamp(v.y));
    c.b = low_byte(255.0f * unit_clamp(v.z));
    e->set_render_color(c);
    return true;
  }
};

class slf_entity_set_render_alpha_t : public object_function
{
public:
  slf_entity_set_render_alpha_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float alpha = stack.pop_num();
    entity* e = pop_entity_value(stack);
    if (!e)
      return true;
    color32 c = render_color_of(*e);
    c.a = low_byte(255.0f * unit_clamp(alpha));
    e->set_render_color(c);
    return true;
  }
};

class slf_get_render_color_t : public object_function
{
public:
  slf_get_render_color_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const entity* e = pop_entity_value(stack);
    const std::array<float, 4> c = channels_of(e ? render_color_of(*e) : color32(255, 255, 255, 255));
    slf::push_vector(stack, {c[0], c[1], c[2]});
    return true;
  }
};

class slf_get_render_alpha_t : public object_function
{
public:
  slf_get_render_alpha_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const entity* e = pop_entity_value(stack);
    stack.push_num(channels_of(e ? render_color_of(*e) : color32(255, 255, 255, 255))[3]);
    return true;
  }
};

// "wait_change_render_color(vector3d,num,num)": colour, alpha, duration. State: start red,
// green, blue, alpha (0..1); elapsed time. Targets are not clamped.
class slf_entity_wait_change_render_color_t : public object_function
{
public:
  slf_entity_wait_change_render_color_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    slf::waiting_state state(stack, 5);
    const float duration = stack.pop_num();
    const float alpha = stack.pop_num();
    const vector3d target = slf::pop_vector(stack);
    entity* e = pop_entity_value(stack);
    if (!state || !e)
      return true;
    if (!entry)
    {
      const std::array<float, 4> start = channels_of(render_color_of(*e));
      for (int i = 0; i < 4; ++i)
        state.set(i, start[i]);
      state.set(4, 0.0f);
      return false;
    }
    bool done = false;
    const float t = render_wait_step(state, 4, *e, duration, done);
    const float to[4] = {target.x, target.y, target.z, alpha};
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
      bytes[i] = low_byte(255.0f * lerp(state.get(i), to[i], t));
    e->set_render_color(color32(bytes[0], bytes[1], bytes[2], bytes[3]));
    return done;
  }
};

// What one repeat call of a timed turn spends: the step and the time left after it. The
// last step spends what is left; a time that is not a number ends at once.
struct turn_step
{
  float step;
  float remaining;
};

turn_step next_turn_step(const entity& e, float time_left)
{
  turn_step s{scaled_frame_step(e), 0.0f};
  s.remaining = time_left - s.step;
  if (!(s.remaining > 0.0f))
    s = {std::max(time_left, 0.0f), 0.0f};
  return s;
}

// Turns the entity about its own position by R, applied after its orientation.
void turn_in_place(entity& e, const po& r)
{
  po rel = e.get_rel_po();
  const vector3d kept = rel.get_position();
  rel.set_position(ZEROVEC);
  rel = rel * r;
  rel.set_position(kept);
  e.set_rel_po(rel);
}

// "wait_lookat(vector3d,num)": point, duration. State: angle, speed, axis x, y, z, time
// left. The angle and axis are measured once, in the first call.
class slf_entity_wait_lookat_t : public object_function
{
public:
  slf_entity_wait_lookat_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    slf::waiting_state state(stack, 6);
    const float duration = stack.pop_num();
    const vector3d point = slf::pop_vector(stack);
    entity* e = pop_entity_value(stack);
    if (!state || !e)
      return true;
    if (!entry)
      return start(state, *e, point, duration);
    const turn_step s = next_turn_step(*e, state.get(5));
    po r = po_identity_matrix;
    r.set_rot({state.get(2), state.get(3), state.get(4)}, state.get(1) * s.step);
    e->set_frame_delta(r, s.step);
    turn_in_place(*e, r);
    state.set(5, s.remaining);
    return s.remaining == 0.0f;
  }

private:
  // A duration of 0 or less turns the whole angle at once.
  static bool start(slf::waiting_state& state, entity& e, const vector3d& point, float duration)
  {
    const vector3d d = unit_or_same(point - e.get_abs_position());
    const vector3d f = e.get_abs_po().get_facing();
    // po::set_rot turns row vectors the other way about its axis than the right-hand rule,
    // so the axis that carries the facing onto the direction is d x f.
    const vector3d axis = unit_or_same(cross(d, f));
    const float angle = std::acos(std::clamp(dot(f, d), -1.0f, 1.0f));
    if (!(duration > 0.0f))
    {
      po r = po_identity_matrix;
      r.set_rot(axis, angle);
      turn_in_place(e, r);
      return true;
    }
    const float values[6] = {angle, angle / duration, axis.x, axis.y, axis.z, duration};
    for (int i = 0; i < 6; ++i)
      state.set(i, values[i]);
    return false;
  }
};

// Stores `q`, an absolute transform, as the entity's relative one, keeping its position.
const bone* parent_of(const entity& e) { return e.has_parent() ? e.link_ifc()->get_parent() : nullptr; }

void store_turned(entity& e, po q, const vector3d& kept_position)
{
  if (const bone* parent = parent_of(e))
    q = q * parent->get_abs_po().inverse();
  q.fixup();
  q.set_position(kept_position);
  e.set_rel_po(q);
}

// Turns the entity by R about its own position, R taken in the world frame.
void turn_in_world(entity& e, po r)
{
  po q = e.get_abs_po();
  const vector3d kept = parent_of(e) ? e.get_rel_po().get_position() : e.get_abs_position();
  q.set_position(ZEROVEC);
  q.add_increment(&r);
  store_turned(e, q, kept);
}

class slf_entity_wait_lookat2_t : public object_function
{
public:
  struct parms_t
  {
    entity* yaw;
    entity* pitch;
    float duration;
  };
  struct sdata_t
  {
    float h_speed;
    float v_speed;
  };

  slf_entity_wait_lookat2_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  // State: horizontal speed, vertical speed, time left. The angles are measured on the entity
  // called on; a null yaw or pitch entity is not turned.
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    slf::waiting_state state(stack, 3);
    const float duration = stack.pop_num();
    const vector3d point = slf::pop_vector(stack);
    parms_t p{nullptr, nullptr, duration};
    p.pitch = pop_entity(stack);
    p.yaw = pop_entity(stack);
    entity* e = pop_entity_value(stack);
    if (!state || !e)
      return true;
    if (!entry)
    {
      const float h = lookat_get_h_rot(e, point);
      const float v = lookat_get_v_rot(e, point);
      if (!(duration > 0.0f))
      {
        sdata_t at_once{h, v};
        do_rot(&at_once, &p, 1.0f);
        return true;
      }
      state.set(0, h / duration);
      state.set(1, v / duration);
      state.set(2, duration);
      return false;
    }
    sdata_t speeds{state.get(0), state.get(1)};
    const turn_step s = next_turn_step(*e, state.get(2));
    do_rot(&speeds, &p, s.step);
    state.set(2, s.remaining);
    return s.remaining == 0.0f;
  }

  // The yaw entity first, about the world's vertical; then the pitch entity about its own
  // side axis, seeing the yaw entity's new transform.
  static void do_rot(sdata_t* speeds, parms_t* p, float step)
  {
    if (p->yaw)
    {
      po r;
      r.set_rotate_y(speeds->h_speed * step);
      turn_in_world(*p->yaw, r);
    }
    if (p->pitch)
    {
      po r = po_identity_matrix;
      r.set_rot(p->pitch->get_abs_po().get_x_facing(), speeds->v_speed * step);
      turn_in_world(*p->pitch, r);
    }
  }
};

float side_axis_length(const entity& e) { return e.get_rel_po().get_x_facing().length(); }

class slf_entity_wait_set_scale_t : public object_function
{
public:
  struct parms_t
  {
    entity* e;
    float target;
    float duration;
  };
  struct sdata_t
  {
    float start;
    float elapsed;
  };

  slf_entity_wait_set_scale_t(script_library_class* type, const char* signature) : object_function(type, signature)
  {
  }
  // "wait_set_scale(num,num)": target, duration. State: start scale, elapsed time.
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    slf::waiting_state state(stack, 2);
    const float duration = stack.pop_num();
    const float target = stack.pop_num();
    parms_t p{pop_entity_value(stack), target, duration};
    if (!state || !p.e || !(target > 0.0f))
      return true;
    if (!entry && !(duration > 0.0f))
    {
      do_scale(nullptr, &p, target);
      return true;
    }
    if (!entry)
    {
      state.set(0, side_axis_length(*p.e));
      state.set(1, 0.0f);
      return false;
    }
    sdata_t s{state.get(0), state.get(1) + scaled_frame_step(*p.e)};
    state.set(1, s.elapsed);
    if (s.elapsed >= duration)
    {
      do_scale(&s, &p, target);
      return true;
    }
    do_scale(&s, &p, lerp(s.start, target, s.elapsed / duration));
    return false;
  }

  // Rescales the entity's relative axes uniformly to the wanted side axis length, keeping
  // its position; a side axis of length 0 cannot be rescaled and is left.
  static void do_scale(sdata_t*, parms_t* p, float wanted)
  {
    const float current = side_axis_length(*p->e);
    if (!(current > 0.0f))
      return;
    po rel = p->e->get_rel_po();
    const vector3d kept = rel.get_position();
    rel.set_position(ZEROVEC);
    rel.scale3x3(wanted / current);
    rel.set_position(kept);
    p->e->set_rel_po(rel);
  }
};

class slf_entity_set_scale_t : public object_function
{
public:
  slf_entity_set_scale_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float wanted = stack.pop_num();
    slf_entity_wait_set_scale_t::parms_t p{pop_entity_value(stack), wanted, 0.0f};
    if (p.e && wanted > 0.0f)
      slf_entity_wait_set_scale_t::do_scale(nullptr, &p, wanted);
    return true;
  }
};

const library_entry render_entries[] = {
  {"entity", "wait_change_render_scale(vector3d,num)", "",
   make_library_function<slf_entity_wait_change_render_scale_t>},
  {"entity", "set_render_scale(vector3d)", "", make_library_function<slf_entity_set_render_scale_t>},
  {"entity", "set_render_color(vector3d)", "", make_library_function<slf_entity_set_render_color_t>},
  {"entity", "set_render_alpha(num)", "", make_library_function<slf_entity_set_render_alpha_t>},
  {"entity", "get_render_color()", "vector3d", make_library_function<slf_get_render_color_t>},
  {"entity", "get_render_alpha()", "num", make_library_function<slf_get_render_alpha_t>},
  {"entity", "wait_change_render_color(vector3d,num,num)", "",
   make_library_function<slf_entity_wait_change_render_color_t>},
  {"entity", "wait_lookat(vector3d,num)", "", make_library_function<slf_entity_wait_lookat_t>},
  {"entity", "wait_lookat2(entity,entity,vector3d,num)", "", make_library_function<slf_entity_wait_lookat2_t>},
  {"entity", "set_scale(num)", "", make_library_function<slf_entity_set_scale_t>},
  {"entity", "wait_set_scale(num,num)", "", make_library_function<slf_entity_wait_set_scale_t>},
};
} // namespace

float lookat_get_h_rot(entity* e, vector3d point)
{
  const vector3d facing = e->get_abs_po().get_facing();
  const vector3d& at = e->get_abs_position();
  const vector3d f = unit_or_same({facing.x, 0.0f, facing.z});
  const vector3d d = unit_or_same({point.x - at.x, 0.0f, point.z - at.z});
  if (f.length2() < 0.9f || d.length2() < 0.9f)
    return 0.0f;
  const float c = dot(f, d);
  if (!(c >= -1.0f && c <= 1.0f))
    return 0.0f;
  const float a = std::acos(c);
  return d.z * f.x - d.x * f.z < 0.0f ? -a : a;
}

float lookat_get_v_rot(entity* e, vector3d point)
{
  const vector3d d = unit_or_same(point - e->get_abs_position());
  const vector3d f = unit_or_same(e->get_abs_po().get_facing());
  return std::asin(std::clamp(d.y, -1.0f, 1.0f)) - std::asin(std::clamp(f.y, -1.0f, 1.0f));
}

std::span<const library_entry> entity_render_entries() { return render_entries; }
