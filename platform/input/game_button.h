#pragma once

// A game control read as a button, once per frame.
struct game_button
{
  explicit game_button(int control_id = 0) : control(control_id) {}

  // Reads the control's state and delta from the input manager.
  void update(float dt);
  // The same with the caller's state and delta.
  void override(float dt, float new_state, float new_delta);
  // Flags false and values 0; the control stays.
  void clear();

  int control;
  bool down = false;      // |state| >= 0.5
  bool pressed = false;   // delta >= 0.5 this frame
  bool released = false;  // delta <= -0.5 this frame
  float delta = 0.0f;
  float state = 0.0f;
  // Seconds the button has been down; kept on the frame it is released.
  float held_time = 0.0f;
};

// A game control read as an axis with a dead zone around 0.
struct game_axis
{
  explicit game_axis(int control_id = 0, float dead_zone = 0.0f) : control(control_id), threshold(dead_zone) {}

  void update(float dt);
  // In the dead zone with values 0; the control and the threshold stay.
  void clear();

  int control;
  bool in_dead_zone = true;
  float threshold;
  float delta = 0.0f;
  float state = 0.0f;
  float timer = 0.0f;
};
