#pragma once

// The base of the world's per-frame motion classes: an active switch.
class motion_object
{
public:
  virtual ~motion_object() = default;
  virtual bool is_active() const { return active; }
  virtual void set_active(bool on) { active = on; }

private:
  bool active = true;
};

// Pushes the physics components of entities every frame.
class force_generator : public motion_object
{
public:
  virtual void frame_advance(float dt) = 0;
};

// Pulls every free-falling physical entity of the world's active list down.
class gravity_generator : public force_generator
{
public:
  void frame_advance(float dt) override;
};
