#pragma once

// The common base of the world's per-frame motion classes: an active switch.
class motion_object
{
public:
  virtual ~motion_object() = default;
  virtual bool is_active() const { return active; }
  virtual void set_active(bool on) { active = on; }

private:
  bool active = true;
};

// The base of the force generators, which push physics components every frame.
class force_generator : public motion_object
{
public:
  // dt: the frame time in seconds.
  virtual void frame_advance(float dt) = 0;
};
