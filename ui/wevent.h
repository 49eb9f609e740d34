#pragma once

#include "core/vector.h"

class widget;

// A timed change queued on one widget: after its delay it moves, rotates, scales or
// recolours the widget toward a target over its duration, each frame covering the share of
// the remaining way that the frame takes of the remaining time.
class wevent
{
public:
  enum kind_t : int
  {
    COLOR = 1,
    MOVE = 2,
    ROTATE = 3,
    SCALE = 4
  };

  wevent(kind_t kind, widget* owner, float delay, float duration);
  virtual ~wevent() = default;
  wevent(const wevent&) = delete;
  wevent& operator=(const wevent&) = delete;

  // Steps the widget by the share p of the way from where it stands to the target.
  virtual void do_wevent(float p) = 0;

  kind_t get_kind() const { return kind; }
  float get_delay() const { return delay; }
  float get_duration() const { return duration; }
  double get_elapsed() const { return elapsed; }
  double remaining_delay() const { return elapsed < delay ? delay - elapsed : 0.0; }
  double remaining_time() const { return elapsed < end() ? end() - elapsed : 0.0; }
  bool has_begun() const { return elapsed >= delay; }
  bool is_finished() const { return elapsed >= end(); }
  // Shortens the change so that it ends `t` seconds from now.
  void end_after(double t);
  // Adds dt and answers this frame's share of the way: 0 while waiting, 1 at the end.
  float advance(float dt);

protected:
  widget* owner;

private:
  double end() const { return static_cast<double>(delay) + static_cast<double>(duration); }

  kind_t kind;
  float delay;
  float duration;
  // Summed in double precision, so that sixty frames of 1/60 s make a whole second and a
  // change ends on the frame its time runs out.
  double elapsed = 0.0;
};

// All four corner colours toward one colour.
class color_wevent : public wevent
{
public:
  color_wevent(widget* owner, float delay, float duration, const color& target);
  void do_wevent(float p) override;

private:
  color target;
};

// The relative position toward a target.
class move_wevent : public wevent
{
public:
  move_wevent(widget* owner, float delay, float duration, float x, float y);
  void do_wevent(float p) override;

private:
  float target_x;
  float target_y;
};

// The relative rotation toward an angle.
class rotate_wevent : public wevent
{
public:
  rotate_wevent(widget* owner, float delay, float duration, float angle);
  void do_wevent(float p) override;

private:
  float target;
};

// The relative scale toward a target.
class scale_wevent : public wevent
{
public:
  scale_wevent(widget* owner, float delay, float duration, float sx, float sy);
  void do_wevent(float p) override;

private:
  float target_x;
  float target_y;
};
