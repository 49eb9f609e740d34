#pragma once

#include "camera/camera.h"

// The developer views of the hero: they follow it as game cameras do.
class mouselook_camera : public game_camera
{
public:
  using game_camera::game_camera;
  bool is_a_mouselook_camera() const override { return true; }
};

class ai_camera : public game_camera
{
public:
  using game_camera::game_camera;
};

class sniper_camera : public game_camera
{
public:
  using game_camera::game_camera;
  bool is_a_sniper_camera() const override { return true; }
};
