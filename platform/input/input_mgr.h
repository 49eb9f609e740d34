#pragma once

#include "core/singleton.h"
#include "platform/input/rumble_manager.h"

#include <memory>

// The controller devices of the console. No device is read yet.
class pad_input_mgr : public singleton
{
public:
  static pad_input_mgr* instance;
  pad_input_mgr();
  ~pad_input_mgr() override;
};

// Game controls over the devices: polled once per tick, scanned and advanced per frame.
class input_mgr : public singleton
{
public:
  static input_mgr* instance;
  input_mgr();
  ~input_mgr() override;

  void poll_devices() { ++polls; }
  void scan_devices() {}
  void frame_advance(float dt) { rumble->frame_advance(dt); }
  int get_poll_count() const { return polls; }
  rumble_manager* get_rumble_manager() const { return rumble.get(); }

private:
  int polls = 0;
  std::unique_ptr<rumble_manager> rumble = std::make_unique<rumble_manager>();
};
