#pragma once

// Bits of the animation flag word; the same values in a tree's flags, its controls'
// flags and every binding and track player. Bits above 0xFFFF live only in controls.
enum anim_flags_t : unsigned int
{
  ANIM_ROOT_MOTION = 0x1,
  ANIM_REVERSE = 0x2,
  ANIM_LOOPING = 0x4,
  ANIM_AUTOKILL = 0x8,
  ANIM_ATTACHED = 0x10,
  ANIM_NO_ROOT_MOTION = 0x20,
  ANIM_PAUSED = 0x40,
  ANIM_COMPUTE_SECTOR = 0x100,
  ANIM_WRAPPED = 0x400,
  ANIM_TWEEN = 0x800,
  ANIM_ACTIVE = 0x1000,
  ANIM_FIXUP = 0x2000,
  ANIM_ROOT_RESTART = 0x10000,
  ANIM_SKIP_ROOT = 0x20000,
};

// The time control of one playing track tree.
struct anim_control_t
{
  float time = 0;
  float dt = 0;
  float end = 0;
  float fade_time = 0.5f;
  float timescale = 1;
  unsigned int flags = 0;
  short loops = -1;

  void frame_advance(float frame_dt);
  bool is_finished() const;
  bool has(unsigned int f) const { return (flags & f) != 0; }

private:
  bool loops_left() const { return loops == -1 || loops > 0; }
  void wrapped();
};

// The base of everything that plays over time.
template <class T>
class anim
{
public:
  virtual ~anim() = default;

  virtual void set_flag(anim_flags_t f) { flags = static_cast<unsigned short>(flags | f); }
  virtual void clear_flag(anim_flags_t f) { flags = static_cast<unsigned short>(flags & ~f); }
  virtual void set_flag(anim_flags_t f, bool on)
  {
    if (on)
      set_flag(f);
    else
      clear_flag(f);
  }
  virtual void set_time(float) {}
  virtual void frame_advance(const anim_control_t&, T*) {}
  virtual void get_value(const anim_control_t&, T*) const {}
  virtual void get_value(float, T*) const {}

  bool has(unsigned int f) const { return (flags & f) != 0; }
  bool is_active() const { return has(ANIM_ACTIVE); }

  unsigned short flags = 0;
};
