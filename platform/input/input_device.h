#pragma once

#include "core/stringx.h"

#include <cstdint>

// An input device: numbered axes with values in -1..1 (their state now, at the previous
// poll, and the change between), polling, and a rumble motor. Ids 1 to 8 are controllers.
class input_device
{
public:
  using device_id_t = std::int32_t;

  virtual stringx get_name() const = 0;
  virtual stringx get_name(int) const = 0;
  virtual device_id_t get_id() const = 0;
  virtual int get_axis_count() const = 0;
  // The device's id for an axis, -1 when it has no such axis.
  virtual int get_axis_id(int axis) const = 0;
  virtual float get_axis_state(int axis, int) const = 0;
  virtual float get_axis_old_state(int axis, int) const = 0;
  virtual float get_axis_delta(int axis, int) const = 0;
  virtual void poll() = 0;
  // The argument's low 8 bits.
  virtual int normalize(int value) { return value & 0xFF; }
  virtual ~input_device() = default;
  virtual bool is_connected() const { return true; }
  virtual void clear_state() {}
  virtual void vibrate(float intensity) = 0;
  virtual void vibrate(int, int, int, int) = 0;
  virtual void stop_vibration() = 0;
  virtual bool is_vibrator_present() const = 0;

  void set_id(device_id_t new_id) { id = new_id; }

protected:
  input_device() = default;
  input_device(const input_device&) = delete;
  input_device& operator=(const input_device&) = delete;

  device_id_t id = -1;
};
