#pragma once

#include <cstddef>
#include <cstdint>

// Operating-system services of the console: the arena, its heap descriptors,
// the time base and data-cache control.
namespace console::os {

constexpr std::size_t default_arena_size = 64u << 20;

// n rounded up to the 32-byte alignment that transfers and cache lines use.
constexpr std::uint32_t round_up_32(std::uint32_t n) { return (n + 31) & ~31u; }

// Takes the arena as one host block of the given size. It is taken once; later
// calls are refused with a warning. Any arena query takes the default size.
bool take_arena(std::size_t bytes);

void* get_arena_lo();
void* get_arena_hi();
void set_arena_lo(void* lo);
void set_arena_hi(void* hi);

// Reserves room for max_heaps heap descriptors at lo; returns the new low end.
void* init_alloc(void* lo, void* hi, int max_heaps);
// A heap over [start, end); its handle, or -1 when refused.
int create_heap(void* start, void* end);
// Makes a heap current; returns the previous current heap (-1 for none).
int set_current_heap(int heap);
int get_current_heap();

// The time base counts at a quarter of the bus clock.
constexpr std::uint64_t bus_clock = 162'000'000;
constexpr std::uint64_t timer_clock = bus_clock / 4;

std::uint64_t get_time();
// In a deterministic run the time base stands still until the frame clock
// advances it; otherwise it follows the host's steady clock.
void set_deterministic_time(bool on);
bool is_deterministic_time();
void advance_time(std::uint64_t ticks);

// Waits until the time base has moved on by `ticks`. It never spins in a deterministic
// run: the wait itself moves the time base on.
void wait_ticks(std::uint64_t ticks);
// What a wait hands the passing of time to: it moves a deterministic time base on to
// `until` (or waits until the time base reaches it) and runs what falls due on the way,
// such as the video interface's retraces. Without one a wait only moves or watches the time.
using time_passer = void (*)(std::uint64_t until);
void set_time_passer(time_passer passer);

// The host keeps caches coherent; these stand for the console's cache maintenance.
void dc_invalidate_range(void* start, std::size_t bytes);
void dc_flush_range(const void* start, std::size_t bytes);

}

namespace console::os {

// Threads: host threads with the console's priority (lower numbers first). A thread is
// created suspended and runs once resumed; suspension is counted. A thread that suspends
// itself waits until it is resumed; suspending another thread takes effect when that thread
// next waits in suspend_thread or test_cancel. Cancelling ends the thread at such a point.
// The console runs the highest-priority thread that is ready: while a thread runs, threads
// of lower priority stop at their next console call (resuming a higher thread is one).
struct thread;
using thread_entry = void* (*)(void* arg);
// The priority of the thread that runs main, and of every thread the console did not create.
constexpr int main_thread_priority = 16;

thread* create_thread(thread_entry entry, void* arg, std::size_t stack_size, int priority, bool detached);
// Returns the suspend count before the call.
int resume_thread(thread* t);
int suspend_thread(thread* t);
void cancel_thread(thread* t);
bool is_thread_suspended(thread* t);
bool is_thread_terminated(thread* t);
int get_thread_priority(thread* t);
// Waits for the thread's end and frees it; null leaves it running.
void join_thread(thread* t, void** result);
// The calling thread's record; null on a thread the console did not create.
thread* get_current_thread();
// A waiting point: ends the calling thread when it has been cancelled.
void test_cancel();
// Where a console call lets a running thread of higher priority go first.
void yield_to_higher_threads();

// Message queues of a fixed number of one-pointer messages.
struct message_queue;
using message = void*;
constexpr int msg_noblock = 0;
constexpr int msg_block = 1;

message_queue* init_message_queue(int capacity);
void free_message_queue(message_queue* q);
// False when the queue is full and the call does not block.
bool send_message(message_queue* q, message msg, int flags);
// Puts the message at the front, to be received first.
bool jam_message(message_queue* q, message msg, int flags);
// False when the queue is empty and the call does not block.
bool receive_message(message_queue* q, message* msg, int flags);

// The reset path. Reset functions run in priority order (lower first) before a reset.
// On the host a reset ends the run: the request is recorded and the caller goes on to
// return from main.
using reset_function = bool (*)(bool final_call);
void register_reset_function(reset_function f, int priority);
enum reset_kind { reset_restart = 0, reset_hotreset = 1, reset_shutdown = 2 };
void reset_system(reset_kind kind, unsigned int reset_code, bool force_menu);
bool reset_requested();
// Forgets a recorded reset, so that another run can start in the same process.
void clear_reset_request();
reset_kind get_reset_kind();
unsigned int get_reset_code();
// The console's reset button, pressed by the host.
void set_reset_button(bool pressed);
bool get_reset_button_state();
// Halts the console with a message naming the source; the host program ends with exit
// status 1. Does not return.
[[noreturn]] void panic(const char* source, int line, const char* message);

}

namespace console::os {

// Handlers of processor exceptions by error number. The host's fatal signals stand for
// four of them: an invalid access for the data-storage error, a bus error for the machine
// check, an illegal instruction for the program error and an arithmetic fault for the
// floating-point error. A handler set for one of those numbers catches its signal and runs
// in the signal's context (on a stack of its own on the thread that set it), where it may
// only make signal-safe calls; it is not expected to return. The other numbers are kept so
// that start-up installs what the console would have.
using error_handler = void (*)(unsigned short error, void* context);
constexpr int error_count = 17;
enum error_number : unsigned short {
  error_machine_check = 1,
  error_data_storage = 2,
  error_program = 6,
  error_floating_point = 7,
};
error_handler set_error_handler(unsigned short error, error_handler handler);
error_handler get_error_handler(unsigned short error);

}
