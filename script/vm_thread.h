#pragma once

#include "core/stringx.h"
#include "script/script_object.h"
#include "script/vm_stack.h"

#include <cstdint>
#include <vector>

class region;
class script_callback;
class signaller;
class vm_executable;

// One cooperative script thread: a function running on an instance, with its own value
// stack and a stack of return points for script-to-script calls.
class vm_thread
{
public:
  static constexpr int stack_size = 384;
  static constexpr std::uint32_t flag_suspended = 1;
  static constexpr std::uint32_t flag_may_suspend = 2;
  // Deeper script-to-script calls than this end the thread.
  static constexpr int max_call_depth = 1024;

  static std::uint32_t id_counter;
  // The application object, whose signals the application-signal mode addresses.
  static signaller* application;

  vm_thread(script_object::instance* inst, const vm_executable* exe, int stack_size);
  vm_thread(script_object::instance* inst, const vm_executable* exe, int stack_size, script_callback* cb);
  ~vm_thread();
  vm_thread(const vm_thread&) = delete;
  vm_thread& operator=(const vm_thread&) = delete;

  // One pass; true when the thread has ended.
  bool run();

  script_object::instance* get_instance() const { return instance; }
  const vm_executable* get_executable() const { return executable; }
  vm_stack& get_stack() { return stack; }
  std::uint32_t get_id() const { return id; }
  std::uint32_t get_flags() const { return flags; }
  bool is_suspended() const { return flags & flag_suspended; }
  bool may_suspend() const { return flags & flag_may_suspend; }
  void set_suspended(bool on);
  void set_may_suspend(bool on);
  float get_camera_priority() const { return camera_priority; }
  void set_camera_priority(float p) { camera_priority = p; }
  region* get_local_region() const { return local_region; }
  void set_local_region(region* r) { local_region = r; }
  script_callback* get_callback() const { return callback; }
  void forget_callback();
  entry_t get_entry() const { return entry; }
  // The word index of the next instruction in the function being run.
  int get_pc() const { return pc; }
  const vm_executable* get_function() const { return function; }

  // Ends the thread without deleting it: out of its region, callback no longer busy.
  void end();
  bool has_ended() const { return ended; }

  void remove_from_local_region();
  void remove_from_local_character() {}

  // Reports `message` naming the instance, the script object and the function.
  void slf_error(const stringx& message);
  void slf_error(const std::string& message);

private:
  enum class step
  {
    go_on,
    wait,
    ended
  };
  struct return_point
  {
    const vm_executable* function;
    int pc;
  };

  step execute(int at, std::uint16_t word, int size, std::uint32_t operand);
  step fault(const std::string& what);
  step call_script_library_function(std::uint32_t operand, int at);
  step call_script_function(std::uint32_t operand);
  step spawn(std::uint32_t operand, bool on_popped_instance);
  step create_event_callback(std::uint32_t operand, bool on_popped_instance, bool one_shot);
  step kill(std::uint32_t operand, bool on_popped_instance);
  step push_signal(int mode, std::uint32_t id);
  step stack_copy(int op, int mode, int size, std::uint32_t operand);
  step signal_gate(bool is_and);
  const vm_executable* runnable_target(std::uint32_t operand);
  // The popped instance handle, or null when it is null, unset or stale.
  script_object::instance* pop_instance();
  // Bytes of the variable block or static block an operand addresses, or null.
  char* member_bytes(script_object::instance* inst, std::uint32_t off, int size);
  char* static_bytes(std::uint32_t operand, int size);

  script_object::instance* instance;
  const vm_executable* executable;
  std::uint32_t flags = flag_may_suspend;
  vm_stack stack;
  const vm_executable* function;
  int pc = 0;
  std::vector<return_point> return_stack;
  entry_t entry = 0;
  script_callback* callback = nullptr;
  region* local_region = nullptr;
  float camera_priority = 0.0f;
  std::uint32_t id;
  bool ended = false;
};
