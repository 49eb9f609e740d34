#include "console/os.h"

#include "console/debug_output.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace console::os {

struct thread
{
  thread_entry entry = nullptr;
  void* arg = nullptr;
  int priority = 0;
  bool detached = false;
  std::mutex lock;
  std::condition_variable wake;
  int suspend_count = 1;
  bool parked = false;   // waiting in a suspension
  bool running = false;  // ready and not waiting: threads below its priority stop
  bool cancelled = false;
  bool terminated = false;
  void* result = nullptr;
  std::thread host;
};

struct message_queue
{
  std::mutex lock;
  std::condition_variable changed;
  std::deque<message> messages;
  std::size_t capacity = 0;
};

namespace {

// Thrown at a waiting point of a cancelled thread; caught where the thread began.
struct thread_cancelled
{
};

thread_local thread* current = nullptr;

constexpr int priority_levels = 32;

// Which console threads are running, by priority. Lock order: a thread's lock, then this.
struct scheduler
{
  std::mutex lock;
  std::condition_variable changed;
  std::array<int, priority_levels> running{};
};

scheduler& the_scheduler()
{
  static scheduler s;
  return s;
}

// Threads running now; while 0 no console call waits.
std::atomic<int> running_threads{0};

int level_of(int priority)
{
  return std::clamp(priority, 0, priority_levels - 1);
}

void set_running(thread* t, bool on)
{
  scheduler& s = the_scheduler();
  std::lock_guard guard(s.lock);
  if (t->running == on)
    return;
  t->running = on;
  s.running[static_cast<std::size_t>(level_of(t->priority))] += on ? 1 : -1;
  running_threads += on ? 1 : -1;
  s.changed.notify_all();
}

// Marks the calling console thread as not running while it waits in `wait`.
template <typename wait_t>
void wait_off_the_processor(wait_t wait)
{
  thread* t = current;
  if (t)
    set_running(t, false);
  wait();
  if (t)
    set_running(t, true);
}

// Waits, with the thread's lock held, until the thread may run.
void wait_until_runnable(thread* t, std::unique_lock<std::mutex>& held)
{
  const auto runnable = [t] { return t->suspend_count <= 0 || t->cancelled; };
  // Already resumed (a new thread may be resumed before it first gets here): no wait.
  if (!runnable()) {
    t->parked = true;
    set_running(t, false);
    t->wake.wait(held, runnable);
  }
  t->parked = false;
  if (t->cancelled)
    throw thread_cancelled{};
  set_running(t, true);
}

void run_thread(thread* t)
{
  current = t;
  try {
    {
      std::unique_lock held(t->lock);
      wait_until_runnable(t, held);
    }
    void* result = t->entry(t->arg);
    std::lock_guard guard(t->lock);
    t->result = result;
  } catch (const thread_cancelled&) {
  }
  std::lock_guard guard(t->lock);
  set_running(t, false);
  t->terminated = true;
  t->wake.notify_all();
}

struct reset_state
{
  std::mutex lock;
  std::vector<std::pair<int, reset_function>> functions;
  bool requested = false;
  reset_kind kind = reset_restart;
  unsigned int code = 0;
};

reset_state& resets()
{
  static reset_state state;
  return state;
}

std::atomic<bool> reset_button{false};

}

thread* create_thread(thread_entry entry, void* arg, std::size_t, int priority, bool detached)
{
  auto* t = new thread;
  t->entry = entry;
  t->arg = arg;
  t->priority = priority;
  t->detached = detached;
  // Suspended from the start, before its host thread gets going.
  t->parked = true;
  t->host = std::thread(run_thread, t);
  return t;
}

int resume_thread(thread* t)
{
  int before = 0;
  {
    std::lock_guard guard(t->lock);
    before = t->suspend_count;
    if (t->suspend_count > 0 && --t->suspend_count == 0) {
      // Running from here on, so that a caller of lower priority gives way at once.
      if (t->parked && !t->cancelled)
        set_running(t, true);
      t->wake.notify_all();
    }
  }
  yield_to_higher_threads();
  return before;
}

int suspend_thread(thread* t)
{
  std::unique_lock held(t->lock);
  const int before = t->suspend_count++;
  if (t == current)
    wait_until_runnable(t, held);
  return before;
}

void test_cancel()
{
  thread* t = current;
  if (!t)
    return;
  std::unique_lock held(t->lock);
  if (t->cancelled || t->suspend_count > 0)
    wait_until_runnable(t, held);
}

void cancel_thread(thread* t)
{
  if (t == current)
    throw thread_cancelled{};
  {
    std::lock_guard guard(t->lock);
    t->cancelled = true;
    t->wake.notify_all();
  }
  // A cancelled thread's record goes once the thread has stopped.
  if (t->host.joinable())
    t->host.join();
  delete t;
}

bool is_thread_suspended(thread* t)
{
  std::lock_guard guard(t->lock);
  return t->suspend_count > 0;
}

bool is_thread_terminated(thread* t)
{
  std::lock_guard guard(t->lock);
  return t->terminated;
}

int get_thread_priority(thread* t)
{
  return t->priority;
}

void join_thread(thread* t, void** result)
{
  if (!t)
    return;
  if (t->host.joinable())
    wait_off_the_processor([t] { t->host.join(); });
  if (result)
    *result = t->result;
  delete t;
}

thread* get_current_thread()
{
  return current;
}

void yield_to_higher_threads()
{
  if (running_threads.load() == 0)
    return;
  const int mine = level_of(current ? current->priority : main_thread_priority);
  scheduler& s = the_scheduler();
  std::unique_lock held(s.lock);
  s.changed.wait(held, [&] {
    for (int level = 0; level < mine; ++level)
      if (s.running[static_cast<std::size_t>(level)] > 0)
        return false;
    return true;
  });
}

message_queue* init_message_queue(int capacity)
{
  auto* q = new message_queue;
  q->capacity = capacity > 0 ? static_cast<std::size_t>(capacity) : 1;
  return q;
}

void free_message_queue(message_queue* q)
{
  delete q;
}

namespace {

bool put_message(message_queue* q, message msg, int flags, bool front)
{
  yield_to_higher_threads();
  std::unique_lock held(q->lock);
  if (q->messages.size() >= q->capacity) {
    if (flags != msg_block)
      return false;
    wait_off_the_processor([&] { q->changed.wait(held, [q] { return q->messages.size() < q->capacity; }); });
  }
  if (front)
    q->messages.push_front(msg);
  else
    q->messages.push_back(msg);
  q->changed.notify_all();
  return true;
}

}

bool send_message(message_queue* q, message msg, int flags)
{
  return put_message(q, msg, flags, false);
}

bool jam_message(message_queue* q, message msg, int flags)
{
  return put_message(q, msg, flags, true);
}

bool receive_message(message_queue* q, message* msg, int flags)
{
  yield_to_higher_threads();
  std::unique_lock held(q->lock);
  if (q->messages.empty()) {
    if (flags != msg_block)
      return false;
    wait_off_the_processor([&] { q->changed.wait(held, [q] { return !q->messages.empty(); }); });
  }
  if (msg)
    *msg = q->messages.front();
  q->messages.pop_front();
  q->changed.notify_all();
  return true;
}

void register_reset_function(reset_function f, int priority)
{
  reset_state& state = resets();
  std::lock_guard guard(state.lock);
  state.functions.emplace_back(priority, f);
  std::stable_sort(state.functions.begin(), state.functions.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

void reset_system(reset_kind kind, unsigned int reset_code, bool)
{
  reset_state& state = resets();
  std::vector<std::pair<int, reset_function>> functions;
  {
    std::lock_guard guard(state.lock);
    functions = state.functions;
  }
  // A function that is not ready yet is asked again until every one is.
  bool all_ready = false;
  while (!all_ready) {
    all_ready = true;
    for (const auto& [priority, f] : functions)
      all_ready = f(false) && all_ready;
  }
  for (const auto& [priority, f] : functions)
    f(true);
  std::lock_guard guard(state.lock);
  state.requested = true;
  state.kind = kind;
  state.code = reset_code;
}

bool reset_requested()
{
  reset_state& state = resets();
  std::lock_guard guard(state.lock);
  return state.requested;
}

void clear_reset_request()
{
  reset_state& state = resets();
  std::lock_guard guard(state.lock);
  state.requested = false;
}

reset_kind get_reset_kind()
{
  reset_state& state = resets();
  std::lock_guard guard(state.lock);
  return state.kind;
}

unsigned int get_reset_code()
{
  reset_state& state = resets();
  std::lock_guard guard(state.lock);
  return state.code;
}

void set_reset_button(bool pressed)
{
  reset_button = pressed;
}

bool get_reset_button_state()
{
  return reset_button;
}

void panic(const char* source, int line, const char* message)
{
  // Built by hand and written unbuffered, whatever the debug output's switch: a panic may
  // come from a signal handler, and it is always shown.
  char text[512];
  std::size_t used = 0;
  const auto put = [&](const char* part) {
    for (; part && *part && used < sizeof text - 1; ++part)
      text[used++] = *part;
  };
  char number[12];
  char* digits = number + sizeof number;
  *--digits = '\0';
  for (unsigned int v = line < 0 ? 0u : static_cast<unsigned int>(line); digits == number + sizeof number - 1 || v != 0; v /= 10)
    *--digits = static_cast<char>('0' + v % 10);
  put("PANIC ");
  put(source);
  put(":");
  put(digits);
  put(": ");
  put(message);
  put("\n");
  debug_output::write_always(text, used);
  // A fatal error ends the program as a failed run: exit status 1, no core dump.
  std::_Exit(1);
}

}
