#pragma once

class dolly_and_strafe_mcs;
class theta_and_psi_mcs;

// Turns input into motion for what it drives; alive until killed. Its caller decides
// whether to run it.
class controller
{
public:
  virtual ~controller() = default;
  virtual void frame_advance(float dt) = 0;
  virtual void kill() { alive = false; }
  virtual void resurrect() { alive = true; }
  virtual void set_combat_mode(bool) {}
  virtual bool get_combat_mode() const { return false; }
  virtual bool is_controller() const { return true; }
  virtual bool is_mouselook_controller() const { return false; }
  virtual bool is_entity_controller() const { return false; }
  virtual bool is_character_controller() const { return false; }
  virtual bool is_player_controller() const { return false; }
  bool is_alive() const { return alive; }

private:
  bool alive = true;
};

// Flies the free camera: reads the game controls every frame and writes the turn and
// move requests of the camera's two motion control systems, in the keyboard layout
// (developer CAMERA_STATE 2) or the controller layout.
class mouselook_controller : public controller
{
public:
  mouselook_controller(dolly_and_strafe_mcs* move, theta_and_psi_mcs* look) : dolly(move), turn(look) {}

  void frame_advance(float dt) override;
  bool is_mouselook_controller() const override { return true; }

private:
  void keyboard_layout(float dt);
  void controller_layout(float dt);

  dolly_and_strafe_mcs* dolly;
  theta_and_psi_mcs* turn;
};
