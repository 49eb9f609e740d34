/*
 * Runs script threads by interpreting decoded instructions over each thread's stack. run() hands a
 * budget to run_instructions(), which enters interpret() in its fast or its checked form and
 * changes over when a call, a return or a library call alters what is proven about the stack
 * bounds. interpret() holds position, stack pointer and budget in locals and writes them back on
 * leaving, which lets a waiting thread repeat its library call on the next pass. Spawning,
 * killing, callbacks and signals lie in member functions that answer with a step. A word-by-word
 * dispatch shares the arithmetic helpers, the stack and the return stack.
 */
#include "script/vm_thread.h"

#include "core/signal.h"
#include "core/error.h"
#include "script/global_lib_support.h"
#include "script/list_lib.h"
#include "script/script_budget.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/vm_executable.h"
#include "script/vm_opcodes.h"

#include <bit>
#include <cmath>
#include <cstring>

// Direct threading where the compiler has label addresses; a switch otherwise.
#if defined(__GNUC__) && !defined(TARNOK_SWITCH_DISPATCH)
#define VM_THREADED 1
#else
#define VM_THREADED 0
#endif

// Threads are numbered from 1, since the constructor raises the counter before it takes the value.
std::uint32_t vm_thread::id_counter = 0;
// The signaller behind application signals. While it is null, push_signal() pushes the handle of a
// null signal and reports nothing.
signaller* vm_thread::application = nullptr;
// Raised in the constructor and lowered in the destructor, so a thread that has ended but is not
// yet destroyed still counts towards the cap.
int vm_thread::live_threads = 0;
// Holds back repeated reports while the count stays near the cap; the destructor clears it once no
// more than half the cap is alive.
bool vm_thread::cap_reported = false;

namespace
{
using slf::to_int;

float truth(bool b) { return b ? 1.0f : 0.0f; }

// Function objects, which the handlers inline where a function's address would be called.
// Shift counts are the low 6 bits; 32 to 63 shift everything out.
constexpr auto shift_left = [](std::int32_t a, std::int32_t b) {
  // Masking gives negative and large counts a meaning: 33 gives 0, 64 acts as 0 and leaves `a`
  // unchanged, and -1 becomes 63, which again gives 0. The shift goes through unsigned, so bits
  // beyond the top simply drop.
  const int count = b & 63;
  return count >= 32 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << count);
};

constexpr auto shift_right = [](std::int32_t a, std::int32_t b) {
  // From 32 on, only copies of the sign bit remain: -8 by 33 gives -1 and 8 by 33 gives 0. The
  // case is split off because shifting a 32-bit value by 32 or more is undefined in C++.
  const int count = b & 63;
  return count >= 32 ? (a < 0 ? -1 : 0) : a >> count;
};

// The remainder takes the dividend's sign; by a power of two it needs no division.
constexpr auto remainder_of = [](std::int32_t a, std::int32_t b) {
  if (b > 0 && (b & (b - 1)) == 0)
  {
    // Masking gives the non-negative remainder, which is moved down for a negative dividend: for
    // -13 by 8 the low bits are 3, and 3 - 8 is -5, the same as -13 % 8. A multiple such as -16
    // has low bits 0 and stays 0.
    const std::int32_t low = a & (b - 1);
    return a < 0 && low != 0 ? low - b : low;
  }
  // Division by zero, and the lowest integer divided by -1, are undefined in C++; both divisors
  // give 0 instead.
  return b == 0 || b == -1 ? 0 : a % b;
};

template <class F>
float on_ints(float a, float b, F op)
{
  // The integer result goes back into a float, so beyond 16777216 in magnitude it may be rounded:
  // 16777217 comes back as 16777216.
  return static_cast<float>(op(to_int(a), to_int(b)));
}

// Which NaN an operation on two NaNs gives depends on the operand order the compiler
// chose, so both dispatches would part: a NaN result takes the first NaN operand, quieted,
// as the console's floating point does. The usual result stays on the handlers' straight path.
float settle_nan(float r, float a, float b)
{
  // A NaN alone differs from itself, so ordinary results and infinities leave here. The test needs
  // a build that keeps IEEE comparison rules.
  if (r == r) [[likely]]
    return r;
  // Setting this bit quiets a signalling NaN and keeps its other bits: an operand 0x7FA00000 comes
  // out as 0x7FE00000. When neither operand is a NaN, as in 0 / 0, the computed NaN is returned as
  // it is.
  constexpr std::uint32_t quiet_bit = 0x00400000;
  if (a != a)
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(a) | quiet_bit);
  if (b != b)
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(b) | quiet_bit);
  return r;
}

float add_of(float a, float b) { return settle_nan(a + b, a, b); }
float sub_of(float a, float b) { return settle_nan(a - b, a, b); }
float mul_of(float a, float b) { return settle_nan(a * b, a, b); }
float div_of(float a, float b) { return settle_nan(a / b, a, b); }

float load_float(const char* p)
{
  // Slots lie in a char buffer, so their bytes are copied; reading them through a cast pointer
  // would break the aliasing rules.
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

void store_float(char* p, float f) { std::memcpy(p, &f, 4); }

// Handles and plain copies move as words, so that no floating-point step can touch their bits.
std::uint32_t load_word(const char* p)
{
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

void store_word(char* p, std::uint32_t w) { std::memcpy(p, &w, 4); }

bool strings_equal(std::uint32_t a, std::uint32_t b)
{
  const script_string* left = script_handles::get<script_string>(a);
  const script_string* right = script_handles::get<script_string>(b);
  // Two different handles are equal when their texts are. If either handle yields no string, they
  // are equal only when neither does.
  return left && right ? left->text == right->text : left == right;
}

// The reference dispatch's view of a stack: every access checked by the caller first.
struct slots
{
  char* base;
  // Refers to the stack's own pointer, so a pop or push through this view takes effect on the
  // thread at once and nothing has to be written back.
  int& sp;
  int size;

  // Both tests refuse a negative count; without that, -4 would pass as held and as fitting.
  bool has(int n) const { return n >= 0 && sp >= n; }
  bool fits(int n) const { return n >= 0 && size - sp >= n; }
  std::uint32_t word_at(int at) const { return load_word(base + at); }
  void set_word_at(int at, std::uint32_t v) { store_word(base + at, v); }
  float top() const { return std::bit_cast<float>(word_at(sp - 4)); }
  void set_top(float f) { set_word_at(sp - 4, std::bit_cast<std::uint32_t>(f)); }
  std::uint32_t pop_word()
  {
    // The word itself stays in the buffer after a pop, until something is written over it.
    sp -= 4;
    return word_at(sp);
  }
  void push_word(std::uint32_t v)
  {
    set_word_at(sp, v);
    sp += 4;
  }
};

// Lets the helpers below report a shortage without knowing the thread; execute_reference() turns
// `underflow` into a fault in one place.
enum class outcome
{
  done,
  underflow
};

// The stack, immediate and reversed-immediate forms of a two-operand instruction.
template <class F>
outcome binary(slots& s, int mode, std::uint32_t operand, bool reversed_form, F op)
{
  // The operand holds the raw bits of a float, not an integer to convert: 0x3F800000 stands for
  // 1.0.
  const float imm = std::bit_cast<float>(operand);
  if (mode == MODE_STACK)
  {
    if (!s.has(8))
      return outcome::underflow;
    // The right operand was pushed last and comes off first. With 10 and then 3 pushed,
    // subtraction sees a = 10 and b = 3, and 7 replaces the 10.
    const float b = std::bit_cast<float>(s.pop_word());
    s.set_top(op(s.top(), b));
  }
  else if (mode == MODE_IMMEDIATE || (mode == MODE_REVERSED && reversed_form))
  {
    if (!s.has(4))
      return outcome::underflow;
    // The reversed form puts the immediate on the left: with 3 on top and an immediate of 10,
    // subtraction gives -7 in the plain form and 7 in the reversed one.
    s.set_top(mode == MODE_IMMEDIATE ? op(s.top(), imm) : op(imm, s.top()));
  }
  // A mode the operation does not have also ends here: the stack stays as it was and the
  // instruction does nothing.
  return outcome::done;
}

template <class F>
outcome unary(slots& s, F op)
{
  if (!s.has(4))
    return outcome::underflow;
  s.set_top(op(s.top()));
  return outcome::done;
}
} // namespace

// The stack gets this thread as its owner, so a fault found inside it is reported with the
// thread's instance and function.
vm_thread::vm_thread(script_object::instance* inst, const vm_executable* exe, int size)
  : instance(inst), executable(exe), stack(size, this), function(exe), id(++id_counter)
{
  return_stack.reserve(8);
  ++live_threads;
}

bool vm_thread::make_room_for_call()
{
  // Called before a return point is pushed; false means the nesting limit is reached and the call
  // must not be made. Growth goes from 8 to 24 to 56 entries, by 2 * depth + 8, with the request
  // held to the limit. Below the capacity nothing is allocated.
  const std::size_t depth = return_stack.size();
  if (depth >= static_cast<std::size_t>(max_call_depth))
    return false;
  if (depth == return_stack.capacity())
    return_stack.reserve(std::min(2 * depth + 8, static_cast<std::size_t>(max_call_depth)));
  return true;
}

vm_thread::vm_thread(script_object::instance* inst, const vm_executable* exe, int size, script_callback* cb)
  : vm_thread(inst, exe, size)
{
  // The callback is marked busy for as long as this thread lives; end() clears the mark, unless
  // forget_callback() has cut the link first.
  callback = cb;
  if (callback)
    callback->busy = true;
}

vm_thread::~vm_thread()
{
  // end() does nothing the second time, so it does not matter whether the thread was ended before
  // it is destroyed.
  end();
  // Half the cap, rather than one below it, is the mark for reporting again: a count that hovers
  // at the cap would otherwise print a message at every dip.
  if (--live_threads <= max_live_threads / 2)
    cap_reported = false;
}

bool vm_thread::may_start(const script_object::instance* inst, const vm_executable* function)
{
  // This only asks and reserves no place: the count rises when the thread is constructed, so the
  // answer holds until another thread is made.
  if (live_threads < max_live_threads)
    return true;
  if (!cap_reported)
  {
    // Function, owner and instance may each be null here; the report then has an empty name in
    // that place.
    const script_object* object = function ? function->get_owner() : nullptr;
    error("%s", (std::string(inst ? inst->get_name().c_str() : "") + ": " +
                 (object ? object->get_name().c_str() : "") + "::" +
                 (function ? function->get_full_name().c_str() : "") + ": " + std::to_string(max_live_threads) +
                 " script threads are alive; no more start until some end")
                  .c_str());
    cap_reported = true;
  }
  return false;
}

void vm_thread::set_suspended(bool on)
{
  // Resuming is honoured at any time, while suspending takes effect only on a thread that may be
  // suspended; otherwise the request is dropped without a report.
  if (!on)
    flags &= ~flag_suspended;
  else if (flags & flag_may_suspend)
    flags |= flag_suspended;
}

void vm_thread::set_may_suspend(bool on)
{
  // Withdrawing the permission also resumes the thread, which keeps the rule that a suspended
  // thread is one that may be suspended.
  if (on)
    flags |= flag_may_suspend;
  else
    flags &= ~(flag_may_suspend | flag_suspended);
}

// Leaves `busy` as it is. Afterwards neither end() nor the destructor writes to the callback,
// which matters when that object goes away before the thread does.
void vm_thread::forget_callback() { callback = nullptr; }

void vm_thread::end()
{
  if (ended)
    return;
  // Set before anything is called, so that an end() reached again through `leave_region` returns
  // at once. A running interpreter is not stopped here: it looks at `ended` after each call out of
  // its loop and leaves then.
  ended = true;
  remove_from_local_region();
  if (callback)
    callback->busy = false;
  callback = nullptr;
}

void vm_thread::remove_from_local_region()
{
  // The region and the function that takes the thread out of it are both needed; a thread without
  // a region has nothing to undo.
  if (local_region && leave_region)
    leave_region(local_region, this);
}

int vm_thread::get_pc() const
{
  // Turns the index of a decoded instruction into a word offset in the original code, and gives 0
  // when there is no decoded function. interpret() stores `at` only when it leaves, so during a
  // pass this still tells where the interpreter was entered.
  return function && function->decoded().is_built() ? function->decoded().word_of(at) : 0;
}

// Builds "code file: instance: object::function:" with the message on the next line, leaving out
// what is not known. It only reports: the thread goes on unless the caller also returns a step
// that ends it. The function named is the one now executing, not the one the thread was started
// with.
void vm_thread::slf_error(const std::string& message)
{
  const script_object* object = function ? function->get_owner() : nullptr;
  std::string text = instance ? instance->get_name().c_str() : "";
  // The code file the function comes from leads the report, when the scripts came from one.
  const script_manager* manager = object ? object->get_manager() : nullptr;
  if (manager && manager->get_sx_name().length())
    text = std::string(manager->get_code_name().c_str()) + ": " + text;
  if (object)
    text = text + ": " + object->get_name().c_str() + "::" + function->get_full_name().c_str() + ":\n" + message;
  else
    text += ": (UNKNOWN FUNCTION!):\n" + message;
  error("%s", text.c_str());
}

void vm_thread::slf_error(const stringx& message) { slf_error(std::string(message.c_str())); }

vm_thread::step vm_thread::fault(const std::string& what)
{
  // Reports and gives the step that ends the thread, so a caller can write `return fault(...)`.
  // Neither `ended` nor the stack's own fault mark is set, so the returned step must not be
  // dropped.
  slf_error(what);
  return step::ended;
}

bool vm_thread::run()
{
  const pass_end result = run_instructions(instruction_budget);
  // True tells the caller that the thread is over, false that it waits and is to be run again.
  // end() is not called here.
  if (result != pass_end::out_of_instructions)
    return result == pass_end::ended;
  slf_error("ran " + std::to_string(instruction_budget) +
            " instructions in one pass without waiting; the thread is ended");
  // Using up the budget counts as ending, so a script loop that never waits cannot hold up the
  // program for good.
  return true;
}

vm_thread::pass_end vm_thread::run_instructions(long count)
{
  // A thread whose function belongs to a refused object ends without a report of its own.
  if (ended || !function || function->get_owner()->is_refused())
    return pass_end::ended;
  if (!function->is_linked())
  {
    slf_error(std::string("function is not linked"));
    return pass_end::ended;
  }
  // One count serves the whole pass. It goes to interpret() by reference, so changing modes does
  // not renew it.
  long budget = count;
  // The fast form may run only where the decoded code is known to stay within the stack from the
  // present `sp`. A resumed thread may stand anywhere in its function, so this is asked anew for
  // the instruction at `at`.
  bool checked = !function->decoded().fits(function->decoded().first()[at], stack.sp, stack.size);
  for (;;)
  {
    // Both forms share the thread's saved state and can take over from each other between two
    // instructions. A change of mode comes back here and goes round the loop; the other results
    // end the pass.
    switch (checked ? interpret<true>(this, budget, nullptr) : interpret<false>(this, budget, nullptr))
    {
    case exit::to_checked:
      checked = true;
      break;
    case exit::to_fast:
      checked = false;
      break;
    case exit::ended:
      return pass_end::ended;
    case exit::waiting:
      return pass_end::waiting;
    case exit::out_of_instructions:
      return pass_end::out_of_instructions;
    }
  }
}

const void* const* vm_thread::fast_handlers()
{
#if VM_THREADED
  // Fetched once: entering the interpreter costs more than the look-up it serves.
  static const void* const* const table = [] {
    // The labels are local to interpret(), so it has to give them out itself. With a table pointer
    // it returns before it touches the thread, which is why a null thread will do for this call.
    const void* const* labels = nullptr;
    long unused = 0;
    // These are the labels of the fast form. The checked form is a separate function with labels
    // of its own, and jumping from one into the other is undefined.
    interpret<false>(nullptr, unused, &labels);
    return labels;
  }();
  return table;
#else
  return nullptr;
#endif
}

// The handlers are written once for both modes: VM_NEED, VM_ROOM and VM_LOCAL test the
// stack only in the checked mode. Label addresses must not be duplicated by cloning.
#if VM_THREADED
#define VM_CASE(kind) h_##kind:
// The checked form looks up its own label by `kind`. The fast form saves the look-up and jumps to
// the address kept in the instruction, which therefore has to be one that fast_handlers() gives.
#define VM_JUMP() goto* (checked ? labels[static_cast<int>(ip->kind)] : ip->handler)
#if defined(__clang__)
#define VM_INTERPRETER_ATTRIBUTES __attribute__((noinline))
#else
#define VM_INTERPRETER_ATTRIBUTES __attribute__((noinline, noclone))
#endif
#else
#define VM_CASE(kind) case vm_handler::kind:
#define VM_JUMP() goto dispatch
#define VM_INTERPRETER_ATTRIBUTES
#endif

// Takes one from the budget before the jump. With a budget of 3, three instructions run and the
// fourth attempt brings `left` to -1, so the loop leaves with `ip` on the instruction that has not
// run.
#define VM_DISPATCH()                                                                                                  \
  do                                                                                                                   \
  {                                                                                                                    \
    if (--left < 0)                                                                                                    \
      goto out_of_budget;                                                                                              \
    VM_JUMP();                                                                                                         \
  } while (0)
#define VM_NEXT()                                                                                                      \
  do                                                                                                                   \
  {                                                                                                                    \
    ++ip;                                                                                                              \
    VM_DISPATCH();                                                                                                     \
  } while (0)
// Plain conditions rather than `if constexpr`, so the fault labels stay referenced in
// the fast mode too; the constant folds away.
#define VM_NEED(n)                                                                                                     \
  if (checked && sp < (n))                                                                                             \
    goto underflow;
// The room is found by subtraction, so a large size cannot overflow the sum.
#define VM_ROOM(n)                                                                                                     \
  if (checked && limit - sp < (n))                                                                                     \
    goto overflow;
// Holds a local to the whole buffer and not to `sp`: a place above the top is let through as long
// as all `n` bytes end within the limit.
#define VM_LOCAL(place, n)                                                                                             \
  if (checked && ((place) < 0 || (place) > limit - (n)))                                                               \
  {                                                                                                                    \
    message = "local variable outside the stack";                                                                      \
    goto fault;                                                                                                        \
  }
// After a call out of the interpreter: the stack pointer may have moved.
#define VM_RELOAD() sp = stk.sp
// The handlers work on a copy of the stack pointer. Whatever is called outside the loop reads the
// stack's own one, so the copy has to be stored before the call and fetched after it.
#define VM_SAVE() stk.sp = sp
// Makes the stack form and the immediate form from one expression in `a` and `b`, where `a` is the
// left operand. With 10 and then 3 pushed, the stack form of sub writes 7 over the 10 and drops 4
// bytes; the immediate form leaves `sp` where it is.
#define VM_BINARY(name, expr)                                                                                          \
  VM_CASE(name##_stack)                                                                                                \
  {                                                                                                                    \
    VM_NEED(8)                                                                                                         \
    const float b = load_float(base + sp - 4);                                                                         \
    const float a = load_float(base + sp - 8);                                                                         \
    store_float(base + sp - 8, (expr));                                                                                \
    sp -= 4;                                                                                                           \
    VM_NEXT();                                                                                                         \
  }                                                                                                                    \
  VM_CASE(name##_imm)                                                                                                  \
  {                                                                                                                    \
    VM_NEED(4)                                                                                                         \
    const float a = load_float(base + sp - 4);                                                                         \
    const float b = std::bit_cast<float>(ip->value);                                                                   \
    store_float(base + sp - 4, (expr));                                                                                \
    VM_NEXT();                                                                                                         \
  }
// Swaps the roles for operations whose order matters: the immediate becomes `a` and the top
// becomes `b`. An immediate of 10 over a top of 3 gives 7 for sub.
#define VM_REVERSED(name, expr)                                                                                        \
  VM_CASE(name##_rev)                                                                                                  \
  {                                                                                                                    \
    VM_NEED(4)                                                                                                         \
    const float a = std::bit_cast<float>(ip->value);                                                                   \
    const float b = load_float(base + sp - 4);                                                                         \
    store_float(base + sp - 4, (expr));                                                                                \
    VM_NEXT();                                                                                                         \
  }
// A comparison with an immediate and the bf after it as one step of the fast dispatch; out of
// budget between the two it stops where the two steps would, the comparison's result on top.
#define VM_COMPARE_AND_BRANCH(name, expr)                                                                             \
  VM_CASE(name##_imm_bf)                                                                                               \
  {                                                                                                                    \
    VM_NEED(4)                                                                                                         \
    const float a = load_float(base + sp - 4);                                                                         \
    const float b = std::bit_cast<float>(ip->value);                                                                   \
    store_float(base + sp - 4, (expr));                                                                                \
    ++ip;                                                                                                              \
    if (--left < 0)                                                                                                    \
      goto out_of_budget;                                                                                              \
    sp -= 4;                                                                                                           \
    if (load_float(base + sp) == 0.0f)                                                                                 \
    {                                                                                                                  \
      ip += ip->offset;                                                                                                \
      VM_DISPATCH();                                                                                                   \
    }                                                                                                                  \
    VM_NEXT();                                                                                                         \
  }
// The result replaces the operand, so `sp` does not move and no room is needed.
#define VM_UNARY(name, expr)                                                                                           \
  VM_CASE(name)                                                                                                        \
  {                                                                                                                    \
    VM_NEED(4)                                                                                                         \
    const float a = load_float(base + sp - 4);                                                                         \
    store_float(base + sp - 4, (expr));                                                                                \
    VM_NEXT();                                                                                                         \
  }
// An instruction whose work lies in a member function that reports and checks for itself.
#define VM_CALL_OUT(call)                                                                                              \
  {                                                                                                                    \
    VM_SAVE();                                                                                                         \
    const step s = (call);                                                                                             \
    VM_RELOAD();                                                                                                       \
    if (s == step::ended || t->ended)                                                                                  \
      goto finished;                                                                                                   \
    VM_NEXT();                                                                                                         \
  }
// Where the code ahead must run in the other mode.
#define VM_CHOOSE_MODE(code, from)                                                                                     \
  do                                                                                                                   \
  {                                                                                                                    \
    if ((code).fits((from), sp, limit) == checked)                                                                     \
      goto switch_mode;                                                                                                \
  } while (0)

// Executes from the saved position until the thread ends, waits, runs out of budget or needs the
// other mode. `sp`, `ip` and `left` are local copies; each way out that follows real work passes
// through `save`, which writes them back. A handler that returned directly would lose the progress
// made.
template <bool checked>
VM_INTERPRETER_ATTRIBUTES vm_thread::exit vm_thread::interpret(vm_thread* t, long& budget,
                                                              [[maybe_unused]] const void* const** table)
{
#if VM_THREADED
#define VM_LABEL_ADDRESS(kind) &&h_##kind,
  static const void* const labels[] = {VM_HANDLERS(VM_LABEL_ADDRESS)};
#undef VM_LABEL_ADDRESS
  // This has to stay ahead of the lines below, which read through `t`: fast_handlers() passes a
  // null thread.
  if (table)
  {
    *table = labels;
    return exit::ended;
  }
#endif
  vm_stack& stk = t->stack;
  char* const base = stk.buffer.get();
  const int limit = stk.size;
  int sp = stk.sp;
  // Points into the decoded array, where one entry is one instruction. Steps and branches
  // therefore count instructions, not words.
  const vm_insn* ip = t->function->decoded().first() + t->at;
  const char* message = nullptr;
  // Ending is the preset result, so the paths for faults and for a finished thread need not set
  // it; waiting, budget and mode change do.
  exit result = exit::ended;
  // The budget in a register; written back on the way out.
  long left = budget;

  // The first instruction is paid for as well: a budget of 0 leaves at once with nothing executed.
  VM_DISPATCH();
#if !VM_THREADED
dispatch:
  switch (ip->kind)
  {
#endif
  VM_CASE(nop) { VM_NEXT(); }
  // An entry behind the real instructions that catches code running on without a return or a jump.
  VM_CASE(past_end)
  {
    message = "ran past the end of its code";
    goto fault;
  }
  // Comparisons and logic leave 1.0 or 0.0. A NaN is unequal to 0, so it counts as true for land
  // and lor, while -0.0 counts as false. Only operations whose operand order matters have a
  // reversed form; for add or eq the swap would change nothing.
  VM_BINARY(add, add_of(a, b))
  VM_BINARY(and, on_ints(a, b, std::bit_and<>()))
  VM_BINARY(div, div_of(a, b))
  VM_REVERSED(div, div_of(a, b))
  VM_BINARY(eq, truth(a == b))
  VM_BINARY(ge, truth(a >= b))
  VM_REVERSED(ge, truth(a >= b))
  VM_BINARY(gt, truth(a > b))
  VM_REVERSED(gt, truth(a > b))
  VM_BINARY(le, truth(a <= b))
  VM_REVERSED(le, truth(a <= b))
  VM_BINARY(land, truth(a != 0.0f && b != 0.0f))
  VM_BINARY(lor, truth(a != 0.0f || b != 0.0f))
  VM_BINARY(lt, truth(a < b))
  VM_REVERSED(lt, truth(a < b))
  VM_BINARY(mod, on_ints(a, b, remainder_of))
  VM_REVERSED(mod, on_ints(a, b, remainder_of))
  VM_BINARY(mul, mul_of(a, b))
  VM_BINARY(ne, truth(a != b))
  VM_BINARY(or, on_ints(a, b, std::bit_or<>()))
  VM_BINARY(shl, on_ints(a, b, shift_left))
  VM_REVERSED(shl, on_ints(a, b, shift_left))
  VM_BINARY(shr, on_ints(a, b, shift_right))
  VM_REVERSED(shr, on_ints(a, b, shift_right))
  VM_BINARY(sub, sub_of(a, b))
  VM_REVERSED(sub, sub_of(a, b))
  VM_BINARY(xor, on_ints(a, b, std::bit_xor<>()))
  VM_COMPARE_AND_BRANCH(lt, truth(a < b))
  VM_COMPARE_AND_BRANCH(le, truth(a <= b))
  VM_COMPARE_AND_BRANCH(gt, truth(a > b))
  VM_COMPARE_AND_BRANCH(ge, truth(a >= b))
  VM_COMPARE_AND_BRANCH(eq, truth(a == b))
  VM_COMPARE_AND_BRANCH(ne, truth(a != b))
  VM_UNARY(dec, a - 1.0f)
  VM_UNARY(inc, a + 1.0f)
  VM_UNARY(lnot, truth(a == 0.0f))
  VM_UNARY(neg, -a)
  VM_UNARY(not_, static_cast<float>(~to_int(a)))
  VM_CASE(bf)
  {
    VM_NEED(4)
    sp -= 4;
    // The condition is popped whether or not the branch is taken, so both paths go on with the
    // same stack depth. A NaN does not equal 0 and falls through.
    if (load_float(base + sp) == 0.0f)
    {
      // The distance is counted from the branch itself: at index 10 an offset of -4 goes to 6, and
      // an offset of 1 would be the next instruction. That is why this path dispatches without
      // stepping on.
      ip += ip->offset;
      VM_DISPATCH();
    }
    VM_NEXT();
  }
  VM_CASE(bra)
  {
    // A loop made of such jumps still ends, since each dispatch takes from the budget.
    ip += ip->offset;
    VM_DISPATCH();
  }
  VM_CASE(stk_grow)
  {
    // New space is filled with the unset pattern instead of keeping what earlier pushes left
    // there. For 12 bytes the loop writes at 0, 4 and 8; then `sp` rises by 12.
    const int n = ip->offset;
    VM_ROOM(n)
    for (int i = 0; i + 4 <= n; i += 4)
      store_word(base + sp + i, script_unset_pattern);
    sp += n;
    VM_NEXT();
  }
  VM_CASE(stk_shrink)
  {
    // The offset is negative here: -8 needs 8 bytes on the stack and lowers `sp` by 8.
    VM_NEED(-ip->offset)
    sp += ip->offset;
    VM_NEXT();
  }
  VM_CASE(bsl)
  VM_CASE(bsl_sized)
bsl_call:
  {
    VM_SAVE();
    // The function takes its arguments from the stack and leaves its result there. `entry` tells
    // it whether this is a fresh call (0) or a waiting one taken up again (1). False means that it
    // is not done yet.
    const bool done = (*ip->target.library_function)(stk, t->entry);
    // A library function can fault the stack or end this very thread, so both are looked at before
    // its answer is used.
    if (stk.fault || t->ended)
    {
      VM_RELOAD();
      goto finished;
    }
    if (!done)
    {
      // The local `sp` still has its value from before the call, so storing it puts the popped
      // arguments back. `ip` stays on the call as well: the next pass makes the same call with the
      // same arguments, now with `entry` at 1.
      VM_SAVE();
      t->entry = 1;
      result = exit::waiting;
      goto save;
    }
    t->entry = 0;
    // Worked out from the depth before the call: with `sp` at 40 and an offset of -4, as for 8
    // bytes of arguments and a 4-byte result, 36 is expected. It has to be taken before the reload
    // replaces `sp`.
    const int expected = sp + ip->offset;
    VM_RELOAD();
    ++ip;
    // A call that left the stack as it declared keeps the proof; any other is checked again.
    if (checked || ip[-1].kind != vm_handler::bsl_sized || sp != expected)
      VM_CHOOSE_MODE(t->function->decoded(), *ip);
    VM_DISPATCH();
  }
  // Indexing a "num_list" in the interpreter's own step: a list that is there and an index
  // inside it go as the library function takes them; anything else takes the call, which
  // reports as it always has.
  VM_CASE(num_list_get_index)
  {
    // The proof does not count a sized call's arguments: a stack without them takes the call.
    if (sp < 8)
      goto bsl_call;
    // The list's handle lies 8 bytes below the top and the index 4 below it. Nothing is popped
    // before the tests are passed, so the fallback call finds its arguments untouched.
    const auto* list = script_handles::find_as<script_list<float>>(load_word(base + sp - 8));
    const std::int32_t index = to_int(load_float(base + sp - 4));
    if (!list || index < 0 || index >= list->size())
      goto bsl_call;
    // The element takes the place of the handle and the index is dropped, a net change of -4
    // bytes. This is what remains after a call with two arguments and one result.
    store_float(base + sp - 8, list->elements[static_cast<std::size_t>(index)]);
    sp -= 4;
    // Cleared as after a finished call, since this step stands in for one.
    t->entry = 0;
    VM_NEXT();
  }
  VM_CASE(num_list_set_index)
  {
    if (sp < 12)
      goto bsl_call;
    // Here list, index and value lie 12, 8 and 4 bytes below the top. All three are taken and
    // nothing is left in their place.
    auto* list = script_handles::find_as<script_list<float>>(load_word(base + sp - 12));
    const std::int32_t index = to_int(load_float(base + sp - 8));
    if (!list || index < 0 || index >= list->size())
      goto bsl_call;
    list->elements[static_cast<std::size_t>(index)] = load_float(base + sp - 4);
    sp -= 12;
    t->entry = 0;
    VM_NEXT();
  }
  VM_CASE(bsl_missing)
  {
    // A library function missing at link time ends a thread only if the call is reached; code that
    // never gets there runs on.
    message = "call of a library function that was not found at link time";
    goto fault;
  }
  VM_CASE(bst)
  {
    const vm_executable* target = ip->target.function;
    // Asked at each call, not just at link time, so a target that is no longer runnable is caught
    // here.
    if (!target->is_runnable())
    {
      message = "call of a script function that is not loaded";
      goto fault;
    }
    std::vector<return_point>& calls = t->return_stack;
    // Its capacity grows only by making room, no further than the deepest nesting allowed:
    // only a full stack asks.
    if (calls.size() == calls.capacity() && !t->make_room_for_call())
    {
      message = "script calls nested too deeply";
      goto fault;
    }
    // The return point keeps the caller and a pointer to the instruction after the call. The
    // pointer goes into the caller's decoded array, which must not move or be rebuilt while the
    // call is open.
    calls.push_back(return_point{t->function, ip + 1});
    t->function = target;
    ip = target->decoded().first();
    // Whether the callee can run unchecked depends on the depth at this moment: the same function
    // may fit from a shallow stack and need checks from a deep one. On a change of mode,
    // `function` and `ip` already name the callee's first instruction, so the other form starts
    // there.
    VM_CHOOSE_MODE(target->decoded(), *ip);
    VM_DISPATCH();
  }
  VM_CASE(bst_missing)
  {
    message = "call of a script function that is not loaded";
    goto fault;
  }
  VM_CASE(ret)
  {
    // With no open call, this is the return of the thread's first function, which ends the thread.
    if (t->return_stack.empty())
      goto finished;
    const return_point back = t->return_stack.back();
    t->return_stack.pop_back();
    // Function and `ip` have to change together, because `save` works out the position as an index
    // in the code of `function`. The stack depth is left alone: arguments and locals are for the
    // script's own instructions to remove.
    t->function = back.function;
    ip = back.next;
    // The callee may have left the stack at a depth the caller's proof did not count on, so the
    // caller's code is tested again from here.
    VM_CHOOSE_MODE(back.function->decoded(), *ip);
    VM_DISPATCH();
  }
  VM_CASE(kil_end) { goto finished; }
  // kill() may hit the running thread itself, so the result is looked at before the next
  // instruction.
  VM_CASE(kill) VM_CALL_OUT(t->kill(ip->target.function, false))
  VM_CASE(kill_popped) VM_CALL_OUT(t->kill(ip->target.function, true))
  VM_CASE(spawn) VM_CALL_OUT(t->spawn(ip->target.function, false))
  VM_CASE(spawn_popped) VM_CALL_OUT(t->spawn(ip->target.function, true))
  VM_CASE(spawn_missing)
  {
    message = "spawn of a script function that is not loaded";
    goto fault;
  }
  // The first flag tells whether the instance is taken from the stack or is the thread's own; the
  // second makes the callback one-shot. evt and evt1 pop an instance, sevt and sevt1 do not.
  VM_CASE(evt) VM_CALL_OUT(t->create_event_callback(ip->target.function, true, false))
  VM_CASE(evt1) VM_CALL_OUT(t->create_event_callback(ip->target.function, true, true))
  VM_CASE(sevt) VM_CALL_OUT(t->create_event_callback(ip->target.function, false, false))
  VM_CASE(sevt1) VM_CALL_OUT(t->create_event_callback(ip->target.function, false, true))
  VM_CASE(evt_missing)
  {
    message = "event callback of a script function that is not loaded";
    goto fault;
  }
  VM_CASE(psh_const)
  {
    // The value is pushed as bits, which serves floats and handles alike.
    VM_ROOM(4)
    store_word(base + sp, ip->value);
    sp += 4;
    VM_NEXT();
  }
  VM_CASE(psh_app_signal) VM_CALL_OUT(t->push_signal(MODE_APP_SIGNAL, ip->value))
  VM_CASE(psh_object_signal) VM_CALL_OUT(t->push_signal(MODE_OBJECT_SIGNAL, ip->value))
  VM_CASE(psh_local4)
  {
    // Locals are addressed from the top as it is before the push. With `sp` at 40 an offset of -12
    // reads at 28; after the push `sp` is 44, and the same variable is then reached with -16.
    const int from = sp + ip->offset;
    VM_LOCAL(from, 4)
    VM_ROOM(4)
    store_word(base + sp, load_word(base + from));
    sp += 4;
    VM_NEXT();
  }
  VM_CASE(psh_local)
  {
    // A block of any size, moved with memmove, since a local that starts fewer than `n` bytes
    // below the top overlaps the space it is copied to.
    const int from = sp + ip->offset;
    const int n = ip->size;
    VM_LOCAL(from, n)
    VM_ROOM(n)
    std::memmove(base + sp, base + from, static_cast<std::size_t>(n));
    sp += n;
    VM_NEXT();
  }
  VM_CASE(dup_local)
  {
    // Stores the top into the local and leaves it on the stack, so that an assignment can be used
    // as a value.
    const int to = sp + ip->offset;
    const int n = ip->size;
    VM_LOCAL(to, n)
    VM_NEED(n)
    std::memmove(base + to, base + sp - n, static_cast<std::size_t>(n));
    VM_NEXT();
  }
  VM_CASE(pop_local4)
  {
    // The target is worked out before the pop: with `sp` at 40 and an offset of -12 the word at 36
    // goes to 28. After lowering `sp` the same offset would hit 24.
    const int to = sp + ip->offset;
    VM_LOCAL(to, 4)
    VM_NEED(4)
    sp -= 4;
    store_word(base + to, load_word(base + sp));
    VM_NEXT();
  }
  VM_CASE(pop_local)
  {
    // As with the 4-byte form, the target comes from the depth before the pop; the popped bytes
    // are still in the buffer when they are copied.
    const int to = sp + ip->offset;
    const int n = ip->size;
    VM_LOCAL(to, n)
    VM_NEED(n)
    sp -= n;
    std::memmove(base + to, base + sp, static_cast<std::size_t>(n));
    VM_NEXT();
  }
  VM_CASE(psh_member)
  VM_CASE(dup_member)
  VM_CASE(pop_member)
  {
    // The instance's handle lies on top of the data and comes off first, for reading and for
    // writing.
    VM_NEED(4)
    sp -= 4;
    script_object::instance* inst = script_handles::get<script_object::instance>(load_word(base + sp));
    const int n = ip->size;
    // Null covers both a missing instance and a range the instance does not have; `inst` then
    // decides which message is given.
    char* place = t->member_bytes(inst, ip->value, n);
    if (!place)
    {
      message = inst ? "member variable outside the instance's variables"
                     : "member access through an invalid instance pointer";
      goto fault;
    }
    // Reading pushes `n` bytes where the handle has just been, so for a 4-byte member `sp` ends
    // where it started. Writing takes the bytes that lay under the handle and keeps them on the
    // stack for dup.
    if (ip->kind == vm_handler::psh_member)
    {
      VM_ROOM(n)
      std::memmove(base + sp, place, static_cast<std::size_t>(n));
      sp += n;
    }
    else
    {
      VM_NEED(n)
      std::memmove(place, base + sp - n, static_cast<std::size_t>(n));
      if (ip->kind == vm_handler::pop_member)
        sp -= n;
    }
    VM_NEXT();
  }
  VM_CASE(psh_static4)
  {
    // The instruction carries the variable's address itself, so no look-up is made here. The
    // static block must therefore stay in place for as long as code linked to it can run.
    VM_ROOM(4)
    store_word(base + sp, load_word(ip->target.bytes));
    sp += 4;
    VM_NEXT();
  }
  // Two pushes of statics as one step of the fast dispatch; out of budget between the two it
  // stops where the two steps would.
  VM_CASE(psh_static4_pair)
  {
    // There is no room test, so this handler is for the fast form alone, where the bounds of both
    // pushes are already proven.
    store_word(base + sp, load_word(ip->target.bytes));
    sp += 4;
    ++ip;
    if (--left < 0)
      goto out_of_budget;
    store_word(base + sp, load_word(ip->target.bytes));
    sp += 4;
    VM_NEXT();
  }
  // The other runs of the fast dispatch, each step taken as its instruction takes it.
#define VM_STEP_INSIDE_RUN()                                                                                           \
  ++ip;                                                                                                                \
  if (--left < 0)                                                                                                      \
    goto out_of_budget;
// `from` is evaluated before `sp` and `ip` move, so it belongs to the push; `ip->value` is read
// after the step and belongs to the arithmetic. The plain copy is stored first although the result
// replaces it, because a pass that runs out of budget between the two must leave the pushed value
// on top.
#define VM_PUSH_AND_IMM(push, name, from, expr)                                                                        \
  VM_CASE(push##_##name##_imm)                                                                                         \
  {                                                                                                                    \
    const float a = load_float(from);                                                                                  \
    store_float(base + sp, a);                                                                                         \
    sp += 4;                                                                                                           \
    VM_STEP_INSIDE_RUN()                                                                                               \
    const float b = std::bit_cast<float>(ip->value);                                                                   \
    store_float(base + sp - 4, (expr));                                                                                \
    VM_NEXT();                                                                                                         \
  }
// Three instructions in one: `ip->offset` is first the local's and, two steps later, the branch's.
// The comparison's result is written to the stack before the last budget test, so that a resumed
// pass finds it there for the branch. When the run completes, `sp` is back where it began.
#define VM_PUSH_LOCAL_COMPARE_AND_BRANCH(name, expr)                                                                   \
  VM_CASE(psh_local4_##name##_imm_bf)                                                                                  \
  {                                                                                                                    \
    const float a = load_float(base + sp + ip->offset);                                                                \
    store_float(base + sp, a);                                                                                         \
    sp += 4;                                                                                                           \
    VM_STEP_INSIDE_RUN()                                                                                               \
    const float b = std::bit_cast<float>(ip->value);                                                                   \
    const float r = (expr);                                                                                            \
    store_float(base + sp - 4, r);                                                                                     \
    VM_STEP_INSIDE_RUN()                                                                                               \
    sp -= 4;                                                                                                           \
    if (r == 0.0f)                                                                                                     \
    {                                                                                                                  \
      ip += ip->offset;                                                                                                \
      VM_DISPATCH();                                                                                                   \
    }                                                                                                                  \
    VM_NEXT();                                                                                                         \
  }
// The local's place is found after the operation has dropped 4 bytes, just as a separate pop would
// see it. With `sp` at 40 and an offset of -12, the result goes to 32, `sp` becomes 36, the target
// is 24 and `sp` ends at 32.
#define VM_BINARY_AND_POP_LOCAL(name, expr)                                                                            \
  VM_CASE(name##_stack_pop_local4)                                                                                     \
  {                                                                                                                    \
    const float b = load_float(base + sp - 4);                                                                         \
    const float a = load_float(base + sp - 8);                                                                         \
    const float r = (expr);                                                                                            \
    store_float(base + sp - 8, r);                                                                                     \
    sp -= 4;                                                                                                           \
    VM_STEP_INSIDE_RUN()                                                                                               \
    const int to = sp + ip->offset;                                                                                    \
    sp -= 4;                                                                                                           \
    store_float(base + to, r);                                                                                         \
    VM_NEXT();                                                                                                         \
  }
// The result is put on the stack before it goes to the static, in case the budget ends between the
// two steps; the pop then finds it when the thread is run again.
#define VM_IMM_AND_POP_STATIC(name, expr)                                                                              \
  VM_CASE(name##_imm_pop_static4)                                                                                      \
  {                                                                                                                    \
    const float a = load_float(base + sp - 4);                                                                         \
    const float b = std::bit_cast<float>(ip->value);                                                                   \
    const float r = (expr);                                                                                            \
    store_float(base + sp - 4, r);                                                                                     \
    VM_STEP_INSIDE_RUN()                                                                                               \
    sp -= 4;                                                                                                           \
    store_float(ip->target.bytes, r);                                                                                  \
    VM_NEXT();                                                                                                         \
  }
  // The second offset counts from the raised pointer: with `sp` at 40, two offsets of -12 read at
  // 28 and at 32.
  VM_CASE(psh_local4_pair)
  {
    store_word(base + sp, load_word(base + sp + ip->offset));
    sp += 4;
    VM_STEP_INSIDE_RUN()
    store_word(base + sp, load_word(base + sp + ip->offset));
    sp += 4;
    VM_NEXT();
  }
  VM_PUSH_AND_IMM(psh_local4, add, base + sp + ip->offset, add_of(a, b))
  VM_PUSH_AND_IMM(psh_local4, sub, base + sp + ip->offset, sub_of(a, b))
  VM_PUSH_AND_IMM(psh_local4, mul, base + sp + ip->offset, mul_of(a, b))
  VM_PUSH_AND_IMM(psh_static4, add, ip->target.bytes, add_of(a, b))
  VM_PUSH_AND_IMM(psh_static4, sub, ip->target.bytes, sub_of(a, b))
  VM_PUSH_AND_IMM(psh_static4, mul, ip->target.bytes, mul_of(a, b))
  VM_PUSH_LOCAL_COMPARE_AND_BRANCH(lt, truth(a < b))
  VM_PUSH_LOCAL_COMPARE_AND_BRANCH(le, truth(a <= b))
  VM_PUSH_LOCAL_COMPARE_AND_BRANCH(gt, truth(a > b))
  VM_PUSH_LOCAL_COMPARE_AND_BRANCH(ge, truth(a >= b))
  VM_PUSH_LOCAL_COMPARE_AND_BRANCH(eq, truth(a == b))
  VM_PUSH_LOCAL_COMPARE_AND_BRANCH(ne, truth(a != b))
  VM_BINARY_AND_POP_LOCAL(add, add_of(a, b))
  VM_BINARY_AND_POP_LOCAL(sub, sub_of(a, b))
  VM_BINARY_AND_POP_LOCAL(mul, mul_of(a, b))
  VM_IMM_AND_POP_STATIC(add, add_of(a, b))
  VM_IMM_AND_POP_STATIC(sub, sub_of(a, b))
  VM_IMM_AND_POP_STATIC(mul, mul_of(a, b))
  VM_IMM_AND_POP_STATIC(mod, on_ints(a, b, remainder_of))
  VM_CASE(psh_static)
  {
    const int n = ip->size;
    VM_ROOM(n)
    std::memmove(base + sp, ip->target.bytes, static_cast<std::size_t>(n));
    sp += n;
    VM_NEXT();
  }
  VM_CASE(dup_static)
  {
    // Writes the static and leaves the bytes on the stack, the counterpart of dup_local.
    const int n = ip->size;
    VM_NEED(n)
    std::memmove(ip->target.bytes, base + sp - n, static_cast<std::size_t>(n));
    VM_NEXT();
  }
  VM_CASE(pop_static4)
  {
    VM_NEED(4)
    sp -= 4;
    store_word(ip->target.bytes, load_word(base + sp));
    VM_NEXT();
  }
  VM_CASE(pop_static)
  {
    // The bytes are read from above the lowered pointer, where they still lie untouched.
    const int n = ip->size;
    VM_NEED(n)
    sp -= n;
    std::memmove(ip->target.bytes, base + sp, static_cast<std::size_t>(n));
    VM_NEXT();
  }
  VM_CASE(static_missing)
  {
    message = "static variable of a script object that is not loaded";
    goto fault;
  }
  VM_CASE(dup_top)
  {
    // Needs `n` bytes below the top as the source and `n` free bytes above it. The two ranges meet
    // at `sp` but do not overlap.
    const int n = ip->size;
    VM_NEED(n)
    VM_ROOM(n)
    std::memmove(base + sp, base + sp - n, static_cast<std::size_t>(n));
    sp += n;
    VM_NEXT();
  }
  VM_CASE(pop_discard)
  {
    VM_NEED(ip->size)
    sp -= ip->size;
    VM_NEXT();
  }
  VM_CASE(seq_stack)
  VM_CASE(sne_stack)
  {
    VM_NEED(8)
    sp -= 4;
    // After the pop the right handle lies at `sp` and the left one just below it. The answer is
    // written over the left one as 1.0 or 0.0, so a handle becomes a number that bf can test.
    const bool equal = strings_equal(load_word(base + sp - 4), load_word(base + sp));
    store_float(base + sp - 4, truth(ip->kind == vm_handler::seq_stack ? equal : !equal));
    VM_NEXT();
  }
  VM_CASE(seq_str)
  VM_CASE(sne_str)
  {
    VM_NEED(4)
    const bool equal = strings_equal(load_word(base + sp - 4), ip->value);
    store_float(base + sp - 4, truth(ip->kind == vm_handler::seq_str ? equal : !equal));
    VM_NEXT();
  }
  // Both pop two signal handles and push the handle of a new gate, with AND for sand and OR for
  // sor.
  VM_CASE(sand) VM_CALL_OUT(t->signal_gate(true))
  VM_CASE(sor) VM_CALL_OUT(t->signal_gate(false))
#if !VM_THREADED
  case vm_handler::count:
    // The enumerator that counts the kinds is not an instruction; meeting it is treated as running
    // off the end of the code.
    goto h_past_end_fallback;
  }
h_past_end_fallback:
  message = "ran past the end of its code";
  goto fault;
#endif

underflow:
  message = "stack underflow";
  goto fault;
overflow:
  message = "stack overflow";
  goto fault;
fault:
  // Reporting does not save anything: control goes on through `finished` to `save`, so that a
  // faulted thread also has its position stored.
  t->slf_error(std::string(message));
finished:
  // An ending instruction has been stepped past, as the word-by-word dispatch does.
  if (ip->kind != vm_handler::past_end)
    ++ip;
  goto save;
out_of_budget:
  // `left` is -1 at this point and is put back to 0, so the caller never sees a negative budget.
  // `ip` is on the instruction that was not paid for, and a later pass begins with it.
  left = 0;
  result = exit::out_of_instructions;
  goto save;
switch_mode:
  // `ip` is on an instruction that has neither run nor been paid for, so the other form starts
  // with it and the budget comes out the same as without the change.
  result = checked ? exit::to_fast : exit::to_checked;
save:
  // The one place where the local copies go back to the thread. The position is stored as an index
  // in the code of the current function, which is right only because calls and returns change
  // `function` together with `ip`.
  budget = left;
  VM_SAVE();
  t->at = t->function->decoded().index_of(ip);
  return result;
}

template vm_thread::exit vm_thread::interpret<true>(vm_thread*, long&, const void* const**);
template vm_thread::exit vm_thread::interpret<false>(vm_thread*, long&, const void* const**);

const vm_executable* vm_thread::runnable_target(std::uint32_t operand)
{
  // Null stands for both an unlinked operand and a target that is not loaded; the caller reports
  // them alike.
  const vm_executable* target = function->linked_function(operand);
  return target && target->is_runnable() ? target : nullptr;
}

script_object::instance* vm_thread::pop_instance()
{
  // An empty stack and a dead handle both give null. A caller that needs to tell them apart looks
  // at `stack.fault`, which only the underflow sets.
  return script_handles::get<script_object::instance>(stack.pop_handle());
}

vm_thread::step vm_thread::spawn(const vm_executable* target, bool on_popped_instance)
{
  if (!target || !target->is_runnable())
    return fault("spawn of a script function that is not loaded");
  script_object::instance* inst = on_popped_instance ? pop_instance() : instance;
  // Must come before the test for a null instance: otherwise an underflow would be taken for an
  // invalid handle and the thread would go on.
  if (stack.fault)
    return step::ended;
  const int bytes = target->get_parameter_bytes();
  if (bytes > stack.sp)
    return fault("stack underflow");
  // The arguments are taken off even when the instance turns out to be invalid, so the script goes
  // on with the stack depth it counts on.
  stack.sp -= bytes;
  if (!inst)
  {
    slf_error("(local) spawn " + std::string(target->get_full_name().c_str()) +
              ": invalid local script object instance pointer");
    return step::go_on;
  }
  // The new thread gets a pointer to the arguments just above the lowered top. Those bytes last
  // only until this stack is written again. A null result means that no thread was started, and
  // the spawning one goes on regardless.
  if (vm_thread* t = inst->add_thread(target, stack.buffer.get() + stack.sp))
  {
    // A spawned thread takes over whether it may be suspended and its camera priority from the one
    // that started it.
    t->set_may_suspend(may_suspend());
    t->camera_priority = camera_priority;
  }
  return step::go_on;
}

vm_thread::step vm_thread::create_event_callback(const vm_executable* target, bool on_popped_instance, bool one_shot)
{
  if (!target || !target->is_runnable())
    return fault("event callback of a script function that is not loaded");
  script_object::instance* inst = on_popped_instance ? pop_instance() : instance;
  if (stack.fault)
    return step::ended;
  const int bytes = target->get_parameter_bytes();
  // The 4 bytes kept back are for the signal's handle, which lies under the arguments: with 8
  // bytes of arguments a depth of 12 is enough, and a depth of 8 is an underflow.
  if (bytes > stack.sp - 4)
    return fault("stack underflow");
  // Asked before the arguments are taken and before anything is made. A refusal ends the thread,
  // unlike an invalid instance or signal.
  if (!made_fits(made_kind::callback))
    return fault(made_refusal(made_kind::callback));
  stack.sp -= bytes;
  // Taken before the signal is popped. Popping lowers `sp` past the handle but writes nothing, so
  // the arguments still lie at this address.
  const char* args = stack.buffer.get() + stack.sp;
  class signal* sig = script_handles::get<class signal>(stack.pop_handle());
  // Whatever the outcome, instance, arguments and signal are gone from the stack by now, so the
  // script can go on after a report with nothing left over.
  if (!inst)
    slf_error("(local) event callback " + std::string(target->get_full_name().c_str()) +
              ": invalid local script object instance pointer");
  else if (!sig)
    slf_error("event callback " + std::string(target->get_full_name().c_str()) + ": invalid signal");
  else
    add_script_callback(sig, inst, target, args, one_shot);
  return step::go_on;
}

vm_thread::step vm_thread::kill(const vm_executable* target, bool on_popped_instance)
{
  script_object::instance* inst = on_popped_instance ? pop_instance() : instance;
  if (stack.fault)
    return step::ended;
  if (!inst)
  {
    slf_error("Use of OP_KL2 by " + std::string(function->get_full_name().c_str()) +
              ": invalid local script object instance pointer");
    return step::go_on;
  }
  // Tested after the instance is popped, so that a kill without a target still leaves the stack at
  // the right depth.
  if (!target)
    return step::go_on;
  // Compared with the function the thread was started with, not the one it is in: a thread deep in
  // nested calls still counts as running its first function. The running thread is handed over as
  // well, and it ends itself through the step returned here.
  const bool self = inst == instance && target == executable;
  inst->kill_thread(target, self ? this : nullptr);
  return self ? step::ended : step::go_on;
}

vm_thread::step vm_thread::push_signal(int mode, std::uint32_t id)
{
  signaller* owner = application;
  if (mode == MODE_OBJECT_SIGNAL)
  {
    // The signaller's handle is taken and the signal's handle put in its place, so in this mode
    // the depth does not change. In application mode nothing is popped and the push needs 4 free
    // bytes.
    owner = script_handles::get<signaller>(stack.pop_handle());
    if (stack.fault)
      return step::ended;
    if (!owner)
      slf_error(std::string("invalid signaller pointer in local signal expression"));
  }
  // The signaller checks the id against its signal count before it makes the signal.
  class signal* sig = owner ? owner->signal_ptr(id) : nullptr;
  // Pushed even when there is no signal, so that the expression keeps its shape; the instruction
  // that uses the handle then reports the invalid signal.
  stack.push_handle(script_handles::of(sig));
  return stack.fault ? step::ended : step::go_on;
}

vm_thread::step vm_thread::signal_gate(bool is_and)
{
  // Both handles are checked for at once, so the pops below cannot fault.
  if (stack.sp < 8)
    return fault("stack underflow");
  // The second operand was pushed last, so it comes off first.
  class signal* b = script_handles::get<class signal>(stack.pop_handle());
  class signal* a = script_handles::get<class signal>(stack.pop_handle());
  gated_signal* gate = nullptr;
  if (!a || !b || !signal_manager::instance)
    slf_error(std::string("invalid signal in a signal expression"));
  else
    gate = is_and ? signal_manager::instance->signal_AND(a, b) : signal_manager::instance->signal_OR(a, b);
  // The two pops have made room for this push, which is why no fault is looked for afterwards.
  // After an invalid operand it is the handle of a null gate.
  stack.push_handle(script_handles::of(gate));
  return step::go_on;
}

char* vm_thread::member_bytes(script_object::instance* inst, std::uint32_t off, int size)
{
  // Null means no access, either for want of an instance or because the block refuses the range of
  // `size` bytes at `off`.
  return inst ? inst->get_data().at(static_cast<int>(off), size) : nullptr;
}

// The word-by-word dispatch that the decoded one replaces, kept to compare the two.

vm_thread::pass_end vm_thread::run_instructions_reference(long count)
{
  if (ended || !function || function->get_owner()->is_refused())
    return pass_end::ended;
  if (!function->is_linked())
  {
    slf_error(std::string("function is not linked"));
    return pass_end::ended;
  }
  // During the pass the position is kept as a word offset in the undecoded code. `at` is turned
  // into one here and back again on leaving, so a thread can change between the two dispatches
  // from one pass to the next.
  reference_pc = function->decoded().word_of(at);
  // Each way out after this point goes through here; a plain return would leave `at` at the place
  // where the pass began.
  const auto leave = [this](pass_end e) {
    at = function->decoded().index_at_word(reference_pc);
    return e;
  };
  for (long done = 0;; ++done)
  {
    // Tested before the instruction is fetched, so exactly `count` of them run, as in the decoded
    // dispatch.
    if (done == count)
      return leave(pass_end::out_of_instructions);
    // Fetched again on each turn, because a call or a return in the last instruction may have
    // changed `function`.
    const std::uint16_t* code = function->get_code();
    const int words = function->get_code_words();
    const int at_word = reference_pc;
    if (at_word >= words)
    {
      fault("ran past the end of its code");
      return leave(pass_end::ended);
    }
    const std::uint16_t word = code[at_word];
    const int len = vm_instruction_words(word);
    // The whole instruction has to lie in the code before its further words are read. The
    // subtraction cannot go wrong, since `at_word` is below `words` here.
    if (len > words - at_word)
    {
      fault("instruction runs past the end of its code");
      return leave(pass_end::ended);
    }
    int next = at_word + 1;
    // A word with the size is there only when the flag is set, and it comes before the operand;
    // without it the size is 4 bytes.
    const int size = (word & vm_size_flag) ? code[next++] : 4;
    const int n = vm_operand_words(word & vm_mode_mask);
    std::uint32_t operand = 0;
    // The high word comes first: 0x3F80 followed by 0x0000 makes 0x3F800000, the bits of 1.0.
    if (n == 2)
      operand = (std::uint32_t{code[next]} << 16) | code[next + 1];
    else if (n == 1)
      operand = code[next];
    // Moved on before the instruction runs. Branches add to this value, and a script call takes it
    // as the place to return to.
    reference_pc = at_word + len;
    switch (execute_reference(at_word, word, size, operand))
    {
    case step::go_on:
      // An instruction can end the thread and still answer `go_on`, so the flag is looked at as
      // well.
      if (ended)
        return leave(pass_end::ended);
      break;
    case step::wait:
      return leave(ended ? pass_end::ended : pass_end::waiting);
    case step::ended:
      return leave(pass_end::ended);
    }
  }
}

vm_thread::step vm_thread::execute_reference(int at_word, std::uint16_t word, int size, std::uint32_t operand)
{
  slots s{stack.buffer.get(), stack.sp, stack.size};
  // The high byte is the operation; the low byte holds the mode and the size flag.
  const int op = word >> 8;
  const int mode = word & vm_mode_mask;
  const int n = vm_operand_words(mode);
  // The 16-bit operand of branches and stack adjustments: the first operand word.
  const int off = static_cast<std::int16_t>(n == 2 ? operand >> 16 : operand);
  outcome result = outcome::done;
  switch (op)
  {
  case OP_ADD:
    // The flag tells whether the operation has a reversed form. Where it is false, a reversed mode
    // leaves the stack alone, as an unknown mode does.
    result = binary(s, mode, operand, false, add_of);
    break;
  case OP_AND:
    result = binary(s, mode, operand, false, [](float a, float b) { return on_ints(a, b, std::bit_and<>()); });
    break;
  case OP_BF:
    // Without an operand there is nowhere to go, so the instruction does nothing and does not even
    // take its condition.
    if (!n)
      break;
    if (!s.has(4))
      return fault("stack underflow");
    // The offset is in bytes and code words are 2 bytes long, counted from the next instruction:
    // with that one at word 22, an offset of -8 goes to word 18.
    if (std::bit_cast<float>(s.pop_word()) == 0.0f)
      reference_pc += off / 2;
    break;
  case OP_BRA:
    if (n)
      reference_pc += off / 2;
    break;
  case OP_BSL:
    // The call's own position goes along, because `reference_pc` is already past it and a waiting
    // call has to come back.
    return call_script_library_function(operand, at_word);
  case OP_BST:
    return call_script_function(operand);
  case OP_SPN:
    return spawn(function->linked_function(operand), false);
  case OP_SPL:
    return spawn(function->linked_function(operand), true);
  case OP_DEC:
    result = unary(s, [](float a) { return a - 1.0f; });
    break;
  case OP_DIV:
    result = binary(s, mode, operand, true, div_of);
    break;
  case OP_DUP:
  case OP_POP:
  case OP_PSH:
    return stack_copy_reference(op, mode, size, operand);
  case OP_EQ:
    result = binary(s, mode, operand, false, [](float a, float b) { return truth(a == b); });
    break;
  case OP_GE:
    result = binary(s, mode, operand, true, [](float a, float b) { return truth(a >= b); });
    break;
  case OP_GT:
    result = binary(s, mode, operand, true, [](float a, float b) { return truth(a > b); });
    break;
  case OP_INC:
    result = unary(s, [](float a) { return a + 1.0f; });
    break;
  case OP_KIL:
    // Without a target the thread ends itself. With a function operand it kills that function's
    // thread on its own instance, and in other modes nothing happens.
    if (mode == MODE_STACK)
      return step::ended;
    return mode == MODE_FUNCTION ? kill(function->linked_function(operand), false) : step::go_on;
  case OP_LE:
    result = binary(s, mode, operand, true, [](float a, float b) { return truth(a <= b); });
    break;
  case OP_LAND:
    result = binary(s, mode, operand, false, [](float a, float b) { return truth(a != 0.0f && b != 0.0f); });
    break;
  case OP_LNOT:
    result = unary(s, [](float a) { return truth(a == 0.0f); });
    break;
  case OP_LOR:
    result = binary(s, mode, operand, false, [](float a, float b) { return truth(a != 0.0f || b != 0.0f); });
    break;
  case OP_LT:
    result = binary(s, mode, operand, true, [](float a, float b) { return truth(a < b); });
    break;
  case OP_MOD:
    result = binary(s, mode, operand, true, [](float a, float b) { return on_ints(a, b, remainder_of); });
    break;
  case OP_MUL:
    result = binary(s, mode, operand, false, mul_of);
    break;
  case OP_NE:
    result = binary(s, mode, operand, false, [](float a, float b) { return truth(a != b); });
    break;
  case OP_NEG:
    result = unary(s, [](float a) { return -a; });
    break;
  case OP_NOT:
    result = unary(s, [](float a) { return static_cast<float>(~to_int(a)); });
    break;
  case OP_OR:
    result = binary(s, mode, operand, false, [](float a, float b) { return on_ints(a, b, std::bit_or<>()); });
    break;
  case OP_RET:
    if (return_stack.empty())
      return step::ended;
    // The caller has to be in place first, since its code is the one that turns the stored pointer
    // back into an index and then into a word offset. The entry is removed only after both of its
    // fields are read.
    function = return_stack.back().function;
    reference_pc = function->decoded().word_of(function->decoded().index_of(return_stack.back().next));
    return_stack.pop_back();
    break;
  case OP_SHL:
    result = binary(s, mode, operand, true, [](float a, float b) { return on_ints(a, b, shift_left); });
    break;
  case OP_SHR:
    result = binary(s, mode, operand, true, [](float a, float b) { return on_ints(a, b, shift_right); });
    break;
  case OP_STK:
    if (!n)
      break;
    if (off > 0)
    {
      if (!s.fits(off))
        return fault("stack overflow");
      // The same pattern as in the decoded dispatch, so that locals not yet set hold the same
      // value in both.
      for (int i = 0; i + 4 <= off; i += 4)
        s.set_word_at(s.sp + i, script_unset_pattern);
    }
    else if (!s.has(-off))
      return fault("stack underflow");
    s.sp += off;
    break;
  case OP_SUB:
    result = binary(s, mode, operand, true, sub_of);
    break;
  case OP_XOR:
    result = binary(s, mode, operand, false, [](float a, float b) { return on_ints(a, b, std::bit_xor<>()); });
    break;
  case OP_SEQ:
  case OP_SNE:
  {
    // Other modes are passed over with the stack unchanged.
    if (mode != MODE_STACK && mode != MODE_STRING)
      break;
    if (!s.has(mode == MODE_STACK ? 8 : 4))
      return fault("stack underflow");
    // In stack mode the pop brings the left handle to the top, so both modes find it there.
    const std::uint32_t b = mode == MODE_STACK ? s.pop_word() : operand;
    const bool equal = strings_equal(s.word_at(s.sp - 4), b);
    s.set_top(truth(op == OP_SEQ ? equal : !equal));
    break;
  }
  case OP_SAND:
  case OP_SOR:
    if (mode == MODE_STACK)
      return signal_gate(op == OP_SAND);
    break;
  case OP_EVT:
  case OP_EVT1:
    return create_event_callback(function->linked_function(operand), true, op == OP_EVT1);
  case OP_SEVT:
  case OP_SEVT1:
    return create_event_callback(function->linked_function(operand), false, op == OP_SEVT1);
  case OP_KL2:
    return kill(function->linked_function(operand), true);
  // An operation not listed is skipped; its operand words have already been stepped over.
  default:
    break;
  }
  // Shortages from the two helpers are reported here; the cases that test for themselves have
  // returned before.
  return result == outcome::done ? step::go_on : fault("stack underflow");
}

vm_thread::step vm_thread::call_script_library_function(std::uint32_t operand, int at_word)
{
  script_library_class::function* f = function->linked_library_function(operand);
  if (!f)
    return fault("call of a library function that was not found at link time");
  // Kept because the function pops its arguments even when it is going to wait.
  const int saved = stack.sp;
  const bool done = (*f)(stack, entry);
  // Comes before `done` is looked at: after a fault or an end the answer no longer matters, and
  // the call must not be repeated.
  if (stack.fault || ended)
    return step::ended;
  if (done)
  {
    entry = 0;
    return step::go_on;
  }
  // Arguments and position go back to where they were before the call, so the next pass makes the
  // same call, with `entry` telling it that this is a continuation.
  stack.sp = saved;
  reference_pc = at_word;
  entry = 1;
  return step::wait;
}

vm_thread::step vm_thread::call_script_function(std::uint32_t operand)
{
  const vm_executable* target = runnable_target(operand);
  if (!target)
    return fault("call of a script function that is not loaded");
  if (!make_room_for_call())
    return fault("script calls nested too deeply");
  const vm_code& code = function->decoded();
  // Stored as a pointer into the decoded code, the form that interpret() uses, so that either
  // dispatch can return through it. `reference_pc` already stands behind the call.
  return_stack.push_back(return_point{function, code.first() + code.index_at_word(reference_pc)});
  function = target;
  reference_pc = 0;
  return step::go_on;
}

char* vm_thread::static_bytes(std::uint32_t operand, int size)
{
  // Looked up at each access, where the decoded instruction carries the address. Null means an
  // unlinked variable or a range its block refuses.
  const vm_executable::static_ref* ref = function->linked_static(operand);
  return ref ? ref->object->get_static_block().at(ref->offset, size) : nullptr;
}

vm_thread::step vm_thread::stack_copy_reference(int op, int mode, int size, std::uint32_t operand)
{
  slots s{stack.buffer.get(), stack.sp, stack.size};
  // The low 16 bits are a signed distance in bytes: 0xFFF4 is -12.
  const int local = static_cast<std::int16_t>(operand);
  // The first switch finds the memory that takes part and the second moves the bytes. In the
  // second one a null place means that the mode was the plain stack.
  char* place = nullptr;
  switch (mode)
  {
  case MODE_STACK:
    break;
  case MODE_IMMEDIATE:
  case MODE_STRING:
  case MODE_OBJECT:
    // Constants can only be pushed; there is nothing for dup or pop to write to.
    if (op != OP_PSH)
      return step::go_on;
    // Constants take one slot of 4 bytes, whatever size the instruction gives.
    if (!s.fits(4))
      return fault("stack overflow");
    s.push_word(operand);
    return step::go_on;
  case MODE_APP_SIGNAL:
  case MODE_OBJECT_SIGNAL:
    return op == OP_PSH ? push_signal(mode, operand) : step::go_on;
  case MODE_LOCAL:
  {
    // Counted from the top before the copy, as in the decoded handlers, and held to the buffer for
    // all `size` bytes.
    const int place_at = s.sp + local;
    if (place_at < 0 || place_at > s.size - size)
      return fault("local variable outside the stack");
    place = s.base + place_at;
    break;
  }
  case MODE_MEMBER:
  {
    if (!s.has(4))
      return fault("stack underflow");
    // The handle has been checked for, so this pop cannot underflow. It comes before the copy
    // because the handle lies on top of the data.
    script_object::instance* inst = pop_instance();
    place = member_bytes(inst, operand, size);
    if (!place)
      return fault(inst ? "member variable outside the instance's variables" : "member access through an invalid instance pointer");
    break;
  }
  case MODE_STATIC:
    place = static_bytes(operand, size);
    if (!place)
      return fault("static variable of a script object that is not loaded");
    break;
  default:
    return step::go_on;
  }
  switch (op)
  {
  case OP_DUP:
    if (!s.has(size))
      return fault("stack underflow");
    // Without a place, dup doubles the top `size` bytes; with one, it stores them there and leaves
    // the stack as it is.
    if (!place)
    {
      if (!s.fits(size))
        return fault("stack overflow");
      std::memmove(s.base + s.sp, s.base + s.sp - size, static_cast<std::size_t>(size));
      s.sp += size;
    }
    else
      std::memmove(place, s.base + s.sp - size, static_cast<std::size_t>(size));
    break;
  case OP_POP:
    if (!s.has(size))
      return fault("stack underflow");
    // Without a place the bytes are simply dropped.
    if (place)
      std::memmove(place, s.base + s.sp - size, static_cast<std::size_t>(size));
    s.sp -= size;
    break;
  default:
    // A push in stack mode has no source and does nothing.
    if (!place)
      return step::go_on;
    if (!s.fits(size))
      return fault("stack overflow");
    std::memmove(s.base + s.sp, place, static_cast<std::size_t>(size));
    s.sp += size;
    break;
  }
  return step::go_on;
}

void report_script_error(vm_stack& stack, const stringx& text)
{
  // Reports with the owner's context when there is one and with the bare text otherwise. Unlike
  // vm_stack::report_fault() it does not mark the stack as faulted, so the script goes on
  // afterwards.
  if (vm_thread* t = stack.get_owner())
    t->slf_error(text);
  else
    error("%s", text.c_str());
}
