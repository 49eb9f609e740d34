/*
 * Turns key tracks into a transform, and signal keys into signal numbers, for each frame. po_anim
 * runs one player per kind of key and combines the results with its start placement, which is
 * applied to the keys of a root-motion track and replaces any kind that has no keys. construct
 * comes first, then frame_advance once per frame; reset_start and the loop reset move the start
 * placement so that motion carries on from where it was. The players read the track's keys in
 * place, so the track must outlive its use here, while signal_anim keeps its own copy.
 */
#include "entity/anim/key_anim.h"

#include <cmath>

// Maps 32767 to 1. The result is not normalised again.
quaternion decompress(const quatcomp& q)
{
  return {q.w / 32767.0f, q.x / 32767.0f, q.y / 32767.0f, q.z / 32767.0f};
}

quaternion quat_mul(const quaternion& a, const quaternion& b)
{
  return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

namespace
{
// For a unit quaternion this is the inverse with all four signs flipped, which stands for the same
// rotation, so multiplying by it undoes q.
quaternion w_negated(const quaternion& q) { return {-q.w, q.x, q.y, q.z}; }

}  // namespace

template <class P, class TR>
void po_anim::take_track(std::unique_ptr<P>& player, const TR* keys)
{
  if (!keys)
  {
    // The player is kept for a later construct and only switched off; on() then reports the kind
    // as absent and the start value is used.
    if (player)
      player->clear_flag(ANIM_ACTIVE);
    return;
  }
  if (!player)
    player = std::make_unique<P>();
  // Only direction and looping are passed down. Root motion concerns the combined transform and
  // stays in po_anim's own flags.
  player->play(keys, static_cast<unsigned short>((flags & (ANIM_REVERSE | ANIM_LOOPING)) | ANIM_ACTIVE));
}

void po_anim::construct(const po& start, const PRS_track& track, unsigned short new_flags)
{
  flags = static_cast<unsigned short>(new_flags | ANIM_ACTIVE | (track.moves_root() ? unsigned{ANIM_ROOT_MOTION} : 0u));
  start_position = start.get_position();
  start_rotation = start.get_quaternion();
  start_scale = start.get_scale();
  take_track(position, track.get_position_track());
  take_track(rotation, track.get_rotation_track());
  take_track(scale, track.get_scale_track());
  // Played backwards, a root-motion track starts at its end.
  if (has(ANIM_ROOT_MOTION) && (new_flags & ANIM_REVERSE))
  {
    if (on(scale))
    {
      float s = 1;
      scale->get_value(scale->last()->time, &s);
      divide_start_scale(s);
    }
    if (on(rotation))
      start_rotation = quat_mul(w_negated(rotation_at(rotation->last()->time)), start_rotation);
    rebuild_start_matrix();
    if (on(position))
    {
      vector3d p{0, 0, 0};
      position->get_value(position->last()->time, &p);
      start_position -= by_start_matrix(p);
    }
    return;
  }
  rebuild_start_matrix();
}

void po_anim::set_time(float t)
{
  if (on(position))
    position->set_time(t);
  if (on(rotation))
    rotation->set_time(t);
  if (on(scale))
    scale->set_time(t);
}

void po_anim::frame_advance(const anim_control_t& c, vector3d& pos, quaternion& rot, float& s)
{
  const bool root = has(ANIM_ROOT_MOTION);
  // The anchor has to move before the keys are sampled, or the first frame after a wrap would jump
  // back by a cycle.
  if (c.has(ANIM_WRAPPED) && root)
    reset_start_for_loop(c);
  if (on(position))
  {
    position->frame_advance(c, &pos);
    if (root)
      pos = by_start_matrix(pos) + start_position;
  }
  else
    pos = start_position;
  if (on(rotation))
  {
    // Rotations do not go through the player's own frame_advance, whose interpolation yields a
    // fixed value for packed quaternions.
    get_quatcomp_to_quat_value(c, &rot);
    if (root)
      rot = quat_mul(rot, start_rotation);
  }
  else
    rot = start_rotation;
  if (on(scale))
  {
    scale->frame_advance(c, &s);
    if (root)
      s *= start_scale;
  }
  else
    s = start_scale;
}

void po_anim::frame_advance(const anim_control_t& c, po* out)
{
  vector3d pos{0, 0, 0};
  quaternion rot{1, 0, 0, 0};
  float s = 0;
  frame_advance(c, pos, rot, s);
  // Rounding in the keys or the product can leave a scale just off 1; 0.9995 becomes exactly 1,
  // while 0.99 is kept.
  if (std::fabs(s - 1.0f) <= 0.001f)
    s = 1.0f;
  out->set_po(pos, rot, s);
}

// Chooses the anchor for which the keys at this time reproduce the current placement: with no
// rotation, a current x of 7 and a key value of 3 give 4. The values are read at the players'
// cursors without moving them, so the cursors must already stand at this time.
void po_anim::reset_start(const anim_control_t& c, const po& current)
{
  start_scale = current.get_scale();
  if (on(scale))
  {
    float s = 1;
    scale->get_value(c, &s);
    divide_start_scale(s);
  }
  const quaternion q = current.get_quaternion();
  start_rotation = on(rotation) ? quat_mul(w_negated(rotation_value(c)), q) : q;
  rebuild_start_matrix();
  start_position = current.get_position();
  if (on(position))
  {
    vector3d p{0, 0, 0};
    position->get_value(c, &p);
    start_position -= by_start_matrix(p);
  }
}

// Moves the anchor on by one whole cycle, so that a looping walk keeps walking.
void po_anim::reset_start_for_loop(const anim_control_t& c)
{
  // With no rotation, an end key at x = 3 takes an anchor at 6 to 9 forward, and to 3 in reverse.
  const bool reverse = c.has(ANIM_REVERSE);
  if (on(scale))
  {
    float s = 1;
    scale->get_value(c.end, &s);
    if (reverse)
      divide_start_scale(s);
    else
      start_scale *= s;
  }
  if (on(rotation))
  {
    const quaternion r = rotation_at(c.end);
    start_rotation = quat_mul(reverse ? w_negated(r) : r, start_rotation);
  }
  rebuild_start_matrix();
  if (on(position))
  {
    vector3d p{0, 0, 0};
    position->get_value(c.end, &p);
    if (reverse)
      start_position -= by_start_matrix(p);
    else
      start_position += by_start_matrix(p);
  }
}

// The raw key position, without the anchor. With no active position track the output is left as it
// was, so the caller sets it beforehand.
void po_anim::get_unadjusted_value(const anim_control_t& c, vector3d* out) const
{
  if (on(position))
    position->get_value(c, out);
}

void po_anim::get_unadjusted_value(float t, vector3d* out) const
{
  if (on(position))
    position->get_value(t, out);
}

void po_anim::get_quatcomp_to_quat_value(const anim_control_t& c, quaternion* out)
{
  if (!on(rotation))
    return;
  rotation->move_cursor(c);
  *out = rotation_value(c);
}

quaternion po_anim::rotation_value(const anim_control_t& c) const
{
  const linear_key<quatcomp>* k = rotation->get_cursor();
  // Outside the keys' span the cursor's key is held. The last key has to be caught here too, as it
  // has no successor to blend with.
  if (c.time < k->time || c.time > c.end || k == rotation->last())
    return decompress(k->value);
  return rotation_at(c.time);
}

// Rotations interpolate along the sphere, never component by component.
quaternion po_anim::rotation_at(float t) const
{
  const linear_key<quatcomp>* k = rotation->find(t);
  if (t < k->time || k == rotation->last())
    return decompress(k->value);
  // Between keys at 1 and 3, a time of 2.5 gives a fraction of 0.75.
  return slerp(decompress(k->value), decompress(k[1].value), linear_anim<quatcomp>::fraction(k, t));
}

// Holds the rotation alone, without scale. It must be called after each change of start_rotation
// and before by_start_matrix is used.
void po_anim::rebuild_start_matrix()
{
  matrix4x4 m;
  start_rotation.to_matrix(&m);
  for (int r = 0; r < 3; ++r)
    start_matrix[r] = {m.m[r][0], m.m[r][1], m.m[r][2]};
}

vector3d po_anim::by_start_matrix(const vector3d& v) const
{
  return start_matrix[0] * v.x + start_matrix[1] * v.y + start_matrix[2] * v.z;
}

void po_anim::divide_start_scale(float key_scale)
{
  if (key_scale != 0)
    start_scale /= key_scale;
}

void signal_anim::construct(const signal_track& track, unsigned short new_flags)
{
  flags = static_cast<unsigned short>(new_flags | ANIM_ACTIVE);
  keys.assign(track.get_keys(), track.get_keys() + track.get_num_keys());
  last_time = 0;
}

// Forward, the keys passed lie in (p, t], or past p and before t once the time wrapped;
// backward the same mirrored.
bool signal_anim::passed(float p, float t, float k) const
{
  // The wrap is told from the times alone. Forward from 1.0 to 1.5 a key at 1.5 fires and one at
  // 1.0 does not; from 1.8 to 0.2 the keys at 1.9 and 0.1 both fire.
  if (!has(ANIM_REVERSE))
    return p < t ? (p < k && k <= t) : (k >= p || k < t);
  return p >= t ? (t <= k && k < p) : (k <= p || k > t);
}

void signal_anim::frame_advance(const anim_control_t& c, std::vector<unsigned short>* fired)
{
  fired->clear();
  const float t = c.time;
  const float p = last_time;
  if (t == p)
    return;
  // A negative last time, set by skip_passed_signals, makes this frame only record the time.
  // Otherwise each set bit of a passed key is reported by its number, lowest first: a mask of 5
  // adds 0 and then 2.
  if (p >= 0)
    for (const signal_key& key : keys)
      if (passed(p, t, key.time))
        for (unsigned short bit = 0; bit < 32; ++bit)
          if (key.mask & (1u << bit))
            fired->push_back(bit);
  last_time = t;
}
