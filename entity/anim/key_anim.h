#pragma once

#include "core/transform.h"
#include "core/vector.h"
#include "entity/anim/anim.h"
#include "entity/anim/entity_track_tree.h"

#include <memory>
#include <vector>

quaternion decompress(const quatcomp& q);

// Plays one key track of a fixed-up image in place; the cursor is the last key at or before
// the time, as far as it has been moved.
template <class T, class K, class TR>
class key_anim : public anim<T>
{
public:
  using anim<T>::has;

  void play(const TR* keys, unsigned short new_flags)
  {
    this->flags = new_flags;
    track = keys;
    cursor = keys ? keys->get_keys() : nullptr;
  }

  void set_time(float t) override { cursor = find(t); }
  void frame_advance(const anim_control_t& c, T* out) override
  {
    move_cursor(c);
    if (out)
      get_value(c, out);
  }
  void get_value(const anim_control_t& c, T* out) const override
  {
    if (!cursor)
      return;
    if (c.time < cursor->time || c.time > c.end)
      *out = cursor->value;
    else
      *out = between(cursor, c.time);
  }
  void get_value(float t, T* out) const override
  {
    const K* k = find(t);
    if (!k)
      return;
    *out = t < k->time ? k->value : between(k, t);
  }

  // The last key at or before t; the first key when t is before it.
  const K* find(float t) const
  {
    if (!track)
      return nullptr;
    const K* k = first();
    while (k < last() && t >= k[1].time)
      ++k;
    return k;
  }
  void move_cursor(const anim_control_t& c)
  {
    if (!cursor)
      return;
    if (c.has(ANIM_WRAPPED))
      cursor = first();
    if (!c.has(ANIM_WRAPPED) && c.has(ANIM_REVERSE))
    {
      while (cursor > first() && c.time < cursor->time)
        --cursor;
      return;
    }
    while (cursor < last() && c.time >= cursor[1].time)
      ++cursor;
  }
  const K* get_cursor() const { return cursor; }
  const K* first() const { return track->get_keys(); }
  const K* last() const { return track->get_keys() + track->get_num_keys() - 1; }

  // The fraction of the way from k to the key after it; 1 across a span too short to divide.
  static float fraction(const K* k, float t)
  {
    const float span = k[1].time - k->time;
    return span > 0.0001f ? (t - k->time) / span : 1.0f;
  }

private:
  T between(const K* k, float t) const
  {
    if (k == last())
      return k->value;
    return interpolate(k->value, k[1].value, fraction(k, t));
  }
  static T interpolate(const T& a, const T& b, float f)
  {
    if constexpr (std::is_same_v<T, quatcomp>)
      return quatcomp{-1, 0, 0, 0};
    else
      return a * (1.0f - f) + b * f;
  }

  const TR* track = nullptr;
  const K* cursor = nullptr;
};

template <class T>
class linear_anim : public key_anim<T, linear_key<T>, linear_track<T>>
{
};

// Combines a transform track's position, rotation and scale keys into a transform. The start
// placement anchors a root-motion track, whose keys are relative to it; for other tracks it
// holds the bone's rest values where the track has no keys of a kind.
class po_anim : public anim<po>
{
public:
  using anim<po>::frame_advance;

  po_anim() = default;
  ~po_anim() override = default;
  po_anim(const po_anim&) = delete;
  po_anim& operator=(const po_anim&) = delete;

  void construct(const po& start, const PRS_track& track, unsigned short new_flags);
  void set_time(float t) override;
  void frame_advance(const anim_control_t& c, po* out) override;
  void frame_advance(const anim_control_t& c, vector3d& position, quaternion& rotation, float& scale);
  void reset_start(const anim_control_t& c, const po& current);
  void reset_start_for_loop(const anim_control_t& c);
  void get_unadjusted_value(const anim_control_t& c, vector3d* out) const;
  void get_unadjusted_value(float t, vector3d* out) const;
  void get_quatcomp_to_quat_value(const anim_control_t& c, quaternion* out);

  bool has_rotation() const { return on(rotation); }
  const vector3d& get_start_position() const { return start_position; }
  const quaternion& get_start_rotation() const { return start_rotation; }
  float get_start_scale() const { return start_scale; }

private:
  static bool on(const auto& player) { return player && player->is_active(); }
  template <class P, class TR>
  void take_track(std::unique_ptr<P>& player, const TR* keys);
  quaternion rotation_value(const anim_control_t& c) const;
  quaternion rotation_at(float t) const;
  void rebuild_start_matrix();
  vector3d by_start_matrix(const vector3d& v) const;
  // The anchor scale divided by a key's scale; a key of 0 leaves it as it is.
  void divide_start_scale(float key_scale);

  std::unique_ptr<linear_anim<vector3d>> position;
  std::unique_ptr<linear_anim<quatcomp>> rotation;
  std::unique_ptr<linear_anim<float>> scale;
  vector3d start_position{0, 0, 0};
  quaternion start_rotation{1, 0, 0, 0};
  float start_scale = 1;
  vector3d start_matrix[3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

// Reports the numbers of the signals whose keys the time passed since the last frame.
class signal_anim : public anim<signal_key>
{
public:
  using anim<signal_key>::frame_advance;

  void construct(const signal_track& track, unsigned short new_flags);
  void frame_advance(const anim_control_t& c, std::vector<unsigned short>* fired);
  void set_time(float) override {}
  void skip_passed_signals() { last_time = -1; }

private:
  bool passed(float p, float t, float k) const;

  std::vector<signal_key> keys;
  // -1: nothing fires until the time has moved once.
  float last_time = 0;
};

// The Hamilton product, a first.
quaternion quat_mul(const quaternion& a, const quaternion& b);
