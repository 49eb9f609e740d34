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
struct vm_insn;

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
  // A thread that runs this many instructions in one pass without waiting is taken to
  // hang and is ended; no level script comes near it.
  static constexpr long instruction_budget = 10'000'000;
  // More threads than this at once are refused: a script spawning without end. Ended
  // threads count until their pass deletes them.
  static constexpr int max_live_threads = 16384;

  static std::uint32_t id_counter;
  // The application object, whose signals the application-signal mode addresses.
  static signaller* application;

  static int get_live_threads() { return live_threads; }
  // Whether another thread may start; the first refusal is reported, naming the instance,
  // its script object and `function`, until the count has fallen to half the cap.
  static bool may_start(const script_object::instance* inst, const vm_executable* function);

  vm_thread(script_object::instance* inst, const vm_executable* exe, int stack_size);
  vm_thread(script_object::instance* inst, const vm_executable* exe, int stack_size, script_callback* cb);
  ~vm_thread();
  vm_thread(const vm_thread&) = delete;
  vm_thread& operator=(const vm_thread&) = delete;

  // One pass; true when the thread has ended. A pass that runs out of its instruction
  // budget is reported and ends the thread.
  bool run();

  enum class pass_end
  {
    ended,
    waiting,
    out_of_instructions
  };
  // Runs at most `count` instructions of a pass; after out_of_instructions the next call
  // goes on where this one stopped.
  pass_end run_instructions(long count);
  // The same through the word-by-word dispatch the decoded one replaces.
  pass_end run_instructions_reference(long count);

  // The fast dispatch's entries, indexed by handler kind; null when the build dispatches by
  // switch.
  static const void* const* fast_handlers();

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
  // How a thread leaves its local region: the regions' own step, which they set when they
  // first take a thread.
  static inline void (*leave_region)(region* r, vm_thread* thread) = nullptr;
  script_callback* get_callback() const { return callback; }
  void forget_callback();
  entry_t get_entry() const { return entry; }
  // The word index of the next instruction in the function being run.
  int get_pc() const;
  const vm_executable* get_function() const { return function; }
  int get_call_depth() const { return static_cast<int>(return_stack.size()); }
  // Room for one more call on the return stack, which grows no further than the deepest
  // nesting allowed; false when the calls are nested that deep.
  bool make_room_for_call();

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
  // Why the interpreter stopped.
  enum class exit
  {
    ended,
    waiting,
    out_of_instructions,
    to_checked,
    to_fast
  };
  // Where a call returns to: the caller and the instruction after the call in its decoded
  // code, which is built once and never moves. Two whole words, so a return reads them back
  // as its call wrote them.
  struct return_point
  {
    const vm_executable* function;
    const vm_insn* next;
  };

  // Runs decoded code until the thread ends or waits, the budget runs out, or the code
  // ahead needs the other mode: `checked` tests every stack access, the fast mode relies on
  // what linking proved. Called with no thread it only hands out its handler table.
  template <bool checked>
  static exit interpret(vm_thread* t, long& budget, const void* const** table);

  step execute_reference(int at, std::uint16_t word, int size, std::uint32_t operand);
  step stack_copy_reference(int op, int mode, int size, std::uint32_t operand);
  step fault(const std::string& what);
  step call_script_library_function(std::uint32_t operand, int at);
  step call_script_function(std::uint32_t operand);
  step spawn(const vm_executable* target, bool on_popped_instance);
  step create_event_callback(const vm_executable* target, bool on_popped_instance, bool one_shot);
  step kill(const vm_executable* target, bool on_popped_instance);
  step push_signal(int mode, std::uint32_t id);
  step signal_gate(bool is_and);
  const vm_executable* runnable_target(std::uint32_t operand);
  // The popped instance handle, or null when it is null, unset or stale.
  script_object::instance* pop_instance();
  // Bytes of the variable block or static block an operand addresses, or null.
  char* member_bytes(script_object::instance* inst, std::uint32_t off, int size);
  char* static_bytes(std::uint32_t operand, int size);

  static int live_threads;
  static bool cap_reported;

  script_object::instance* instance;
  const vm_executable* executable;
  std::uint32_t flags = flag_may_suspend;
  vm_stack stack;
  const vm_executable* function;
  // The next instruction of the decoded code of `function`.
  int at = 0;
  // The code word the reference dispatch is at while it runs.
  int reference_pc = 0;
  std::vector<return_point> return_stack;
  entry_t entry = 0;
  script_callback* callback = nullptr;
  region* local_region = nullptr;
  float camera_priority = 0.0f;
  std::uint32_t id;
  bool ended = false;
};

// Reports through the thread that owns the stack, or as an engine error when none does.
void report_script_error(vm_stack& stack, const stringx& text);

