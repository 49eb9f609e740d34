#include "console/pad.h"

#include "console/os.h"
#include "console/vi.h"

#include <algorithm>
#include <array>
#include <deque>
#include <mutex>

namespace console::pad {

namespace {

// Ports are set by the host at retraces (possibly on the watcher's thread) and read by
// the game, so they sit behind a lock.
// The log keeps its latest entries; indices count every entry ever logged.
constexpr std::size_t log_capacity = 65536;

struct ports_state {
  std::mutex lock;
  std::array<status, port_count> ports{};
  std::array<motor_command, port_count> motors{};
  // A port reset while nothing has been plugged in since is not logged again: the game
  // resets an empty port at every poll.
  std::array<bool, port_count> reset_logged{};
  std::deque<log_entry> log;
  std::size_t dropped = 0;
};

void append(ports_state& s, const log_entry& e)
{
  if (s.log.size() == log_capacity) {
    s.log.pop_front();
    ++s.dropped;
  }
  s.log.push_back(e);
}

ports_state& state()
{
  static ports_state s;
  return s;
}

bool valid_port(int port)
{
  return port >= 0 && port < port_count;
}

void log_each(std::uint32_t mask, command_kind kind)
{
  ports_state& s = state();
  std::lock_guard guard(s.lock);
  for (int port = 0; port < port_count; ++port) {
    if (!(mask & (chan0_bit >> port)))
      continue;
    bool& logged = s.reset_logged[static_cast<std::size_t>(port)];
    if (kind == command_kind::reset && logged)
      continue;
    logged = kind == command_kind::reset;
    append(s, {vi::get_retrace_count(), kind, port, motor_stop});
  }
}

}  // namespace

void read(status statuses[port_count])
{
  os::yield_to_higher_threads();
  ports_state& s = state();
  std::lock_guard guard(s.lock);
  for (int port = 0; port < port_count; ++port)
    statuses[port] = s.ports[static_cast<std::size_t>(port)];
}

bool reset(std::uint32_t channel_mask)
{
  log_each(channel_mask, command_kind::reset);
  return true;
}

bool recalibrate(std::uint32_t channel_mask)
{
  log_each(channel_mask, command_kind::recalibrate);
  return true;
}

void control_motor(int channel, motor_command command)
{
  if (!valid_port(channel))
    return;
  ports_state& s = state();
  std::lock_guard guard(s.lock);
  s.motors[static_cast<std::size_t>(channel)] = command;
  append(s, {vi::get_retrace_count(), command_kind::motor, channel, command});
}

void set_status(int port, const status& given)
{
  if (!valid_port(port))
    return;
  status s = given;
  s.analog_a = (s.button & button_a) ? 255 : 0;
  s.analog_b = (s.button & button_b) ? 255 : 0;
  ports_state& p = state();
  std::lock_guard guard(p.lock);
  p.ports[static_cast<std::size_t>(port)] = s;
  p.reset_logged[static_cast<std::size_t>(port)] = false;
}

void unplug_all()
{
  ports_state& s = state();
  std::lock_guard guard(s.lock);
  s.ports.fill(status{});
  s.motors.fill(motor_stop);
  s.reset_logged.fill(false);
  s.log.clear();
  s.dropped = 0;
}

motor_command get_motor(int port)
{
  if (!valid_port(port))
    return motor_stop;
  ports_state& s = state();
  std::lock_guard guard(s.lock);
  return s.motors[static_cast<std::size_t>(port)];
}

std::vector<log_entry> log_since(std::size_t first)
{
  ports_state& s = state();
  std::lock_guard guard(s.lock);
  const std::size_t from = std::max(first, s.dropped) - s.dropped;
  if (from >= s.log.size())
    return {};
  return {s.log.begin() + static_cast<std::ptrdiff_t>(from), s.log.end()};
}

}  // namespace console::pad
