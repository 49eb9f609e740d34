/*
 * Turns a character's bones so that a facing line swings toward a target, by a limited step each
 * frame. read_data fills the settings and the node list, and frame_advance then runs one of two
 * modes. In node-vector mode each node measures and keeps its own angles; otherwise one pair of
 * angles is worked out for the aimer and split by the nodes' shares. Both modes end in
 * aim_node::apply_rotation. aim_nodes[0] is the origin of the facing line, and nothing turns
 * without it.
 */
#include "ai/ai_auto_aim.h"

#include "ai/ai_interface.h"
#include "ai/ai_words.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/target_info.h"

#include <algorithm>
#include <cmath>
#include <numbers>

const pstring r_arm_aimer("R_ARM");
const pstring l_arm_aimer("L_ARM");
const pstring head_aimer("HEAD");
const pstring chest_aimer("CHEST");
const pstring turret_aimer("TURRET");

namespace
{
constexpr float aim_pi = std::numbers::pi_v<float>;
constexpr float aim_degrees = 0.017453292f;

// The cast relies on is_a_conglomerate being asked first. Callers must expect null, for no entity
// as well as for a plain one.
const conglomerate* aim_conglomerate(const entity* e)
{
  return e && e->is_a_conglomerate() ? static_cast<const conglomerate*>(e) : nullptr;
}

stringx aim_read_name(chunk_file& f)
{
  stringx s = next_word(f);
  upper_word(s);
  return s;
}

// The step from cur toward a, the short way round when they lie either side of pi.
float aim_toward(float& cur, float a, float step)
{
  float d = a - cur;
  if (std::fabs(d) > aim_pi && ((a > 0.0f && cur < 0.0f) || (a < 0.0f && cur > 0.0f)))
  {
    // With cur 3.0, a -3.0 and step 0.1 the plain difference is -6.0. cur becomes -3.283 and d
    // 0.283, so the result is -3.183: a short step across pi, not a long one back through zero.
    // cur may sit slightly outside the pi range until later steps bring it in.
    cur += cur > 0.0f ? -2.0f * aim_pi : 2.0f * aim_pi;
    d = a - cur;
  }
  cur += std::clamp(d, -step, step);
  return cur;
}

// A number of an aimer block: taken when within any level's reach, else reported with the file
// and not taken.
void read_aim_number(chunk_file& f, const stringx& keyword, float scale, float& value)
{
  float read = 0.0f;
  serial_in(f, &read);
  // The check sees the number as written, before it is scaled to radians; a refused number leaves
  // the old value standing.
  if (number_taken(f, "aimer's", keyword.c_str(), read))
    value = read * scale;
}

// Unlike aim_toward this does not wrap at pi: it moves straight from cur to goal and stops there
// once within a step.
float aim_approach(float cur, float goal, float step) { return cur + std::clamp(goal - cur, -step, step); }

vector3d aim_flat_unit(vector3d v)
{
  v.y = 0.0f;
  return v.normalize();
}
} // namespace

void aim_node::apply_po(const po& rotation) const
{
  po turned = node_bone->get_abs_po();
  // Only the orientation is worked on. With the position at zero the products below cannot swing
  // the bone away, and its offset from the parent is put back at the end.
  turned.set_position(vector3d(0.0f, 0.0f, 0.0f));
  turned = turned * rotation;
  const link_interface* link = node_bone->link_ifc();
  // The product so far is a world pose, while set_rel_po takes one relative to the parent, so the
  // parent's pose is divided out. A bone without a parent uses the world orientation directly.
  if (bone* parent = link ? link->get_parent() : nullptr)
    turned = turned * parent->get_abs_po().inverse();
  turned.orthonormalize();
  turned.set_position(node_bone->get_rel_po().get_position());
  // Marks the family dirty and tells the bone it moved.
  node_bone->set_rel_po(turned);
}

void aim_node::apply_h_rotation(float angle) const { apply_rotation(vector3d(0.0f, 1.0f, 0.0f), angle * h_percent); }

void aim_node::apply_v_rotation(const vector3d& axis, float angle) const { apply_rotation(axis, angle * v_percent); }

void aim_node::apply_rotation(const vector3d& axis, float angle) const
{
  if (std::fabs(angle) <= 1e-4f || axis.length2() <= min_length2)
    return;
  po r;
  r.set_rot(normalized(axis), angle);
  apply_po(r);
}

void ai_auto_aim::set_active(bool on)
{
  // Asking for the state the aimer already has leaves a turn in progress alone. An aim_dot of -1,
  // the cosine of a half turn, reads as fully off target until the next advance measures it.
  if (on != active)
  {
    cur_h_angle = cur_v_angle = 0.0f;
    aim_dot = -1.0f;
    for (aim_node& n : nodes)
      n.cur_h_angle = n.cur_v_angle = 0.0f;
    if (!on)
      set_cosmetic(false);
  }
  active = on;
}

void ai_auto_aim::set_aim_nodes(entity* origin, entity* second)
{
  aim_nodes[0] = origin;
  aim_nodes[1] = second;
}

void ai_auto_aim::restore_aim_nodes() { set_aim_nodes(default_nodes[0], default_nodes[1]); }

entity* ai_auto_aim::my_entity() const { return owner ? owner->get_my_entity() : nullptr; }

stringx ai_auto_aim::entity_name() const
{
  const entity* e = my_entity();
  return e ? e->get_name() : stringx("?");
}

void ai_auto_aim::read_data(chunk_file& f)
{
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    lower_word(word);
    if (!handle_data(f, word))
      f.report_fault(stringx("Bad data in 'aimers:' chunk for entity '") + entity_name() + "'");
  }
  // Without an origin from the chunk the character itself becomes one, as frame_advance does
  // nothing when aim_nodes[0] is null.
  if (!default_nodes[0])
    default_nodes[0] = my_entity();
  restore_aim_nodes();
}

bool ai_auto_aim::find_default_node(const stringx& node_name, entity** out) const
{
  entity* me = my_entity();
  if (node_name == "SELF")
  {
    *out = me;
    return true;
  }
  const conglomerate* c = aim_conglomerate(me);
  if (!c)
    return false;
  *out = c->get_member(node_name);
  return true;
}

bool ai_auto_aim::handle_data(chunk_file& f, const stringx& keyword)
{
  struct flag_word
  {
    const char* word;
    bool ai_auto_aim::*field;
    bool value;
  };
  // The words come in opposite pairs on one field, so the later word in a chunk wins.
  static constexpr flag_word flags[] = {
      {"return_on_max", &ai_auto_aim::return_at_max, true},   {"stay_on_max", &ai_auto_aim::return_at_max, false},
      {"use_node_vectors", &ai_auto_aim::node_vectors, true}, {"use_entity_vectors", &ai_auto_aim::node_vectors, false},
      {"use_abs_facing", &ai_auto_aim::abs_facing, true},     {"use_rel_facing", &ai_auto_aim::abs_facing, false},
      {"inverse_facing", &ai_auto_aim::inverse_facing, true}, {"non_inverse_facing", &ai_auto_aim::inverse_facing, false},
  };
  // Each angle in radians, or in degrees under its word with "_deg".
  struct angle_word
  {
    const char* word;
    const char* degrees_word;
    float ai_auto_aim::*field;
  };
  static constexpr angle_word angles[] = {
      {"rot_speed", "rot_speed_deg", &ai_auto_aim::rot_speed}, {"max_h_rot", "max_h_rot_deg", &ai_auto_aim::max_h_rot},
      {"max_v_rot", "max_v_rot_deg", &ai_auto_aim::max_v_rot}, {"min_h_rot", "min_h_rot_deg", &ai_auto_aim::min_h_rot},
      {"min_v_rot", "min_v_rot_deg", &ai_auto_aim::min_v_rot},
  };
  for (const flag_word& w : flags)
    if (keyword == w.word)
    {
      this->*w.field = w.value;
      return true;
    }
  for (const angle_word& w : angles)
  {
    if (keyword == w.word || keyword == w.degrees_word)
    {
      // For example max_h_rot_deg with 90 stores 90 * 0.017453292, about 1.571 radians.
      read_aim_number(f, keyword, keyword == w.word ? 1.0f : aim_degrees, this->*w.field);
      return true;
    }
  }
  if (keyword == "aim_node")
    return find_default_node(aim_read_name(f), &default_nodes[0]);
  // The names are read left to right: the first is the origin and the second the far end of the
  // facing line.
  if (keyword == "dual_aim_node")
    return find_default_node(aim_read_name(f), &default_nodes[0]) && find_default_node(aim_read_name(f), &default_nodes[1]);
  if (keyword == "nodes:")
  {
    read_nodes(f);
    return true;
  }
  return false;
}

void ai_auto_aim::read_nodes(chunk_file& f)
{
  float h_sum = 0.0f;
  float v_sum = 0.0f;
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    lower_word(word);
    if (word != "node:")
    {
      f.report_fault(stringx("Bad data in 'aimers::nodes:' chunk for entity '") + entity_name() + "'");
      continue;
    }
    aim_node n;
    // A node left out adds nothing to the sums, so the kept nodes share the whole turn.
    if (!read_node(f, n))
      continue;
    const link_interface* root_link = root_node ? root_node->link_ifc() : nullptr;
    // The root moves to a later node only when that node's bone is a parent of the present root,
    // so an unrelated bone does not replace it.
    if (!root_node || (root_link && root_link->is_a_parent(n.node_bone)))
      root_node = n.node_bone;
    h_sum += n.h_percent;
    v_sum += n.v_percent;
    nodes.push_back(n);
  }
  // Scales the shares to add up to 1, so that the nodes together make the full turn: 1, 1 and 2
  // become 0.25, 0.25 and 0.5. A sum of zero is left as it is, which avoids a division by zero.
  for (aim_node& n : nodes)
  {
    if (h_sum > 0.0f)
      n.h_percent *= 1.0f / h_sum;
    if (v_sum > 0.0f)
      n.v_percent *= 1.0f / v_sum;
  }
}

// False (reported) when the node found no bone: turning it would need one.
bool ai_auto_aim::read_node(chunk_file& f, aim_node& n)
{
  stringx node_name("SELF");
  bool named = false;
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    lower_word(word);
    if (word == "name")
    {
      node_name = aim_read_name(f);
      named = true;
      entity* me = my_entity();
      const conglomerate* c = aim_conglomerate(me);
      n.node_bone = node_name == "SELF" ? me : (c ? c->get_member(node_name) : nullptr);
    }
    else if (word == "h_percent")
      read_aim_number(f, word, 1.0f, n.h_percent);
    else if (word == "v_percent")
      read_aim_number(f, word, 1.0f, n.v_percent);
    else
      f.report_fault(stringx("Bad data in 'aimers::nodes::node:' chunk for entity '") + entity_name() + "'");
  }
  if (n.node_bone)
    return true;
  stringx aimer_name(name.unpack_string());
  upper_word(aimer_name);
  error("Aim node '%s' of aimer '%s' for entity '%s' names no bone; it is left out",
        named ? node_name.c_str() : "(no name)", aimer_name.c_str(), entity_name().c_str());
  return false;
}

// With two aim nodes this is the line from the first to the second, so its length varies and
// callers normalise where that matters. Inversion applies only while abs_facing is off.
vector3d ai_auto_aim::facing() const
{
  vector3d f = aim_nodes[1] ? aim_nodes[1]->get_abs_position() - aim_nodes[0]->get_abs_position()
                            : aim_nodes[0]->get_abs_po().get_z_facing();
  if (!abs_facing && inverse_facing)
    f = -f;
  return f;
}

vector3d ai_auto_aim::target_dir(const vector3d& f) const
{
  const vector3d t = target - aim_nodes[0]->get_abs_position();
  // A target less than 0.1 from the origin (0.01 squared) gives no dependable direction; returning
  // the facing itself makes the measured turn zero.
  return t.length2() < 0.01f ? f : t;
}

// With limits of -1.57 and 1.57, an angle of 2.0 gives 0 and sets beyond when return_at_max is on,
// so the aimer eases back to rest. When it is off the result is 1.57 and beyond is left untouched.
float ai_auto_aim::limit(float a, float lo, float hi, bool& beyond) const
{
  if (!return_at_max)
    return std::clamp(a, lo, hi);
  if (a > hi || a < lo)
  {
    beyond = true;
    return 0.0f;
  }
  return a;
}

void ai_auto_aim::frame_advance(float dt)
{
  const entity* e = my_entity();
  // Leaving here keeps the animated pose, and aim_dot holds its last value.
  if (!e || !aim_nodes[0] || (cosmetic && !e->is_in_active_region()))
    return;
  const float step = rot_speed * dt * rot_speed_mod;
  if (node_vectors)
    advance_node_vectors(step);
  else
    advance_entity_vectors(step);
  // Measured after the turn, so aim_dot describes the pose this frame ends with.
  const vector3d f = normalized(facing());
  aim_dot = dot(f, normalized(target_dir(f)));
}

void ai_auto_aim::advance_node_vectors(float step)
{
  for (aim_node& n : nodes)
  {
    // Starts afresh for each node and passes from its horizontal to its vertical turn, so a target
    // too far to the side also brings the pitch back to zero.
    bool beyond = false;
    if (n.h_percent > 0.0f)
      turn_node_h(n, step, beyond);
    if (n.v_percent > 0.0f)
      turn_node_v(n, step, beyond);
  }
}

void ai_auto_aim::turn_node_h(aim_node& n, float step, bool& beyond)
{
  vector3d x, y, z;
  get_corrected_axis_info(n.node_bone, x, y, z);
  const vector3d f = facing();
  const float a = limit(calculate_xz_angle_relative_to_local_po(n.node_bone, f, target_dir(f)), min_h_rot, max_h_rot, beyond);
  // The kept angle is the whole turn and the bone gets its share of it. With a 0.8, cur_h_angle
  // 0.3, step 0.1 and a share of 0.5, the kept angle becomes 0.4 and the bone turns by 0.2.
  aim_toward(n.cur_h_angle, a, step);
  n.apply_rotation(y, n.cur_h_angle * n.h_percent);
}

void ai_auto_aim::turn_node_v(aim_node& n, float step, bool beyond)
{
  vector3d x, y, z;
  // The axes are fetched again because turn_node_h may just have turned this bone.
  get_corrected_axis_info(n.node_bone, x, y, z);
  float b = 0.0f;
  if (!beyond)
  {
    const vector3d f = facing();
    b = limit(calculate_yz_angle_relative_to_local_po(n.node_bone, f, target_dir(f)), min_v_rot, max_v_rot, beyond);
  }
  aim_toward(n.cur_v_angle, b, step);
  n.apply_rotation(x, n.cur_v_angle * n.v_percent);
}

void ai_auto_aim::advance_entity_vectors(float step)
{
  vector3d f = facing();
  vector3d t = target_dir(f);
  const vector3d fh = aim_flat_unit(f);
  const vector3d th = aim_flat_unit(t);
  const float c = dot(fh, th);
  // Within about 2.6 degrees of straight ahead or straight behind, the angle snaps to 0 or pi.
  // This also keeps acos away from a cosine that rounding has pushed past 1.
  float h = std::fabs(c) < 0.999f ? std::acos(c) : (c >= 0.0f ? 0.0f : aim_pi);
  // acos gives no side, so the sign comes from the flat cross product. Facing (0,0,1) with the
  // target toward (1,0,0) gives -1, so h is about -1.571.
  if (!(th.z * fh.x - th.x * fh.z > 0.0f))
    h = -h;
  // In this mode max_h_rot and max_v_rot bound both sides; the minimum angles and return_at_max
  // are not read.
  const bool beyond = std::fabs(h) > max_h_rot;
  if (beyond)
    h = 0.0f;
  cur_h_angle = aim_approach(cur_h_angle, h, step);
  for (const aim_node& n : nodes)
    if (n.h_percent > 0.0f)
      n.apply_h_rotation(cur_h_angle);
  t.normalize();
  f.normalize();
  // Pitch is the difference of the two elevations: a target direction with y 0.5 and a level
  // facing give about 0.524. The clamps keep rounding from handing asin a value past 1, which
  // would give NaN.
  float v = beyond ? 0.0f : std::asin(std::clamp(t.y, -1.0f, 1.0f)) - std::asin(std::clamp(f.y, -1.0f, 1.0f));
  if (std::fabs(v) > max_v_rot)
    v = 0.0f;
  cur_v_angle = aim_approach(cur_v_angle, v, step);
  // Square to both the character's up and the target direction. When those are parallel the axis
  // has no length and apply_rotation skips the turn.
  const vector3d axis = cross(my_entity()->get_abs_po().get_y_facing(), t);
  for (const aim_node& n : nodes)
    if (n.v_percent > 0.0f)
      n.apply_v_rotation(axis, cur_v_angle);
}

// The character itself maps to the other character, and a member maps to the member of the same
// node name. A bone that fits neither case is returned unchanged, so both aimers then refer to the
// same entity.
entity* ai_auto_aim::copy_bone(const entity* b, ai_interface* to) const
{
  const entity* me = my_entity();
  entity* other = to ? to->get_my_entity() : nullptr;
  if (b && b == me)
    return other;
  const conglomerate* mine = aim_conglomerate(me);
  const conglomerate* theirs = aim_conglomerate(other);
  if (b && mine && theirs && mine->has_member(b))
    return theirs->get_member(mine->get_member_nodename(b));
  return const_cast<entity*>(b);
}

// The caller takes over the new object. Target, speed modifier and cosmetic state keep their
// defaults, and nodes swapped in by set_aim_nodes are not carried over, as the copy starts from
// its default nodes.
ai_auto_aim* ai_auto_aim::make_copy(ai_interface* to) const
{
  auto* a = new ai_auto_aim(to, name);
  a->max_h_rot = max_h_rot;
  a->max_v_rot = max_v_rot;
  a->min_h_rot = min_h_rot;
  a->min_v_rot = min_v_rot;
  a->rot_speed = rot_speed;
  a->abs_facing = abs_facing;
  a->inverse_facing = inverse_facing;
  a->node_vectors = node_vectors;
  a->return_at_max = return_at_max;
  for (int i = 0; i < 2; ++i)
    a->default_nodes[i] = copy_bone(default_nodes[i], to);
  a->root_node = copy_bone(root_node, to);
  for (aim_node n : nodes)
  {
    n.node_bone = copy_bone(n.node_bone, to);
    n.cur_h_angle = n.cur_v_angle = 0.0f;
    // A node without a counterpart is dropped, since apply_po uses node_bone without testing it.
    if (n.node_bone)
      a->nodes.push_back(n);
  }
  a->restore_aim_nodes();
  return a;
}
