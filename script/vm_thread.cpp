#include "script/vm_thread.h"

#include "core/signal.h"
#include "core/error.h"
#include "script/script_callback.h"
#include "script/vm_executable.h"
#include "script/vm_opcodes.h"
#include "world/region.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

std::uint32_t vm_thread::id_counter = 0;
signaller* vm_thread::application = nullptr;

namespace
{
// Truncation toward zero that saturates, as the console's conversion does (a NaN gives
// the most negative integer).
std::int32_t to_int(float f)
{
  if (std::isnan(f))
    return std::numeric_limits<std::int32_t>::min();
  if (f >= 2147483648.0f)
    return std::numeric_limits<std::int32_t>::max();
  if (f <= -2147483648.0f)
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(f);
}

float truth(bool b) { return b ? 1.0f : 0.0f; }

// Shift counts are the low 6 bits; 32 to 63 shift everything out.
std::int32_t shift_left(std::int32_t a, std::int32_t b)
{
  const int count = b & 63;
  return count >= 32 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << count);
}

std::int32_t shift_right(std::int32_t a, std::int32_t b)
{
  const int count = b & 63;
  return count >= 32 ? (a < 0 ? -1 : 0) : a >> count;
}

std::int32_t remainder_of(std::int32_t a, std::int32_t b) { return b == 0 || b == -1 ? 0 : a % b; }

template <class F>
float on_ints(float a, float b, F op)
{
  return static_cast<float>(op(to_int(a), to_int(b)));
}

// The interpreter's view of a stack: every access checked by the caller first.
struct slots
{
  char* base;
  int& sp;
  int size;

  bool has(int n) const { return n >= 0 && sp >= n; }
  bool fits(int n) const { return n >= 0 && size - sp >= n; }
  std::uint32_t word_at(int at) const
  {
    std::uint32_t v;
    std::memcpy(&v, base + at, 4);
    return v;
  }
  void set_word_at(int at, std::uint32_t v) { std::memcpy(base + at, &v, 4); }
  float top() const { return std::bit_cast<float>(word_at(sp - 4)); }
  void set_top(float f) { set_word_at(sp - 4, std::bit_cast<std::uint32_t>(f)); }
  std::uint32_t pop_word()
  {
    sp -= 4;
    return word_at(sp);
  }
  void push_word(std::uint32_t v)
  {
    set_word_at(sp, v);
    sp += 4;
  }
};

enum class outcome
{
  done,
  underflow
};

// The stack, immediate and reversed-immediate forms of a two-operand instruction.
template <class F>
outcome binary(slots& s, int mode, std::uint32_t operand, bool reversed_form, F op)
{
  const float imm = std::bit_cast<float>(operand);
  if (mode == MODE_STACK)
  {
    if (!s.has(8))
      return outcome::underflow;
    const float b = std::bit_cast<float>(s.pop_word());
    s.set_top(op(s.top(), b));
  }
  else if (mode == MODE_IMMEDIATE || (mode == MODE_REVERSED && reversed_form))
  {
    if (!s.has(4))
      return outcome::underflow;
    s.set_top(mode == MODE_IMMEDIATE ? op(s.top(), imm) : op(imm, s.top()));
  }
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

vm_thread::vm_thread(script_object::instance* inst, const vm_executable* exe, int size)
  : instance(inst), executable(exe), stack(size, this), function(exe), id(++id_counter)
{
  return_stack.reserve(8);
}

vm_thread::vm_thread(script_object::instance* inst, const vm_executable* exe, int size, script_callback* cb)
  : vm_thread(inst, exe, size)
{
  callback = cb;
  if (callback)
    callback->busy = true;
}

vm_thread::~vm_thread() { end(); }

void vm_thread::set_suspended(bool on)
{
  if (!on)
    flags &= ~flag_suspended;
  else if (flags & flag_may_suspend)
    flags |= flag_suspended;
}

void vm_thread::set_may_suspend(bool on)
{
  if (on)
    flags |= flag_may_suspend;
  else
    flags &= ~(flag_may_suspend | flag_suspended);
}

void vm_thread::forget_callback() { callback = nullptr; }

void vm_thread::end()
{
  if (ended)
    return;
  ended = true;
  remove_from_local_region();
  if (callback)
    callback->busy = false;
  callback = nullptr;
}

void vm_thread::remove_from_local_region()
{
  if (local_region)
    local_region->remove_local_thread(this);
}

void vm_thread::slf_error(const std::string& message)
{
  const script_object* object = function ? function->get_owner() : nullptr;
  std::string text = instance ? instance->get_name().c_str() : "";
  if (object)
    text = text + ": " + object->get_name().c_str() + "::" + function->get_full_name().c_str() + ":\n" + message;
  else
    text += ": (UNKNOWN FUNCTION!):\n" + message;
  error("%s", text.c_str());
}

void vm_thread::slf_error(const stringx& message) { slf_error(std::string(message.c_str())); }

vm_thread::step vm_thread::fault(const std::string& what)
{
  slf_error(what);
  return step::ended;
}

bool vm_thread::run()
{
  if (ended)
    return true;
  if (!function || function->get_owner()->is_refused())
    return true;
  if (!function->is_linked())
  {
    slf_error(std::string("function is not linked"));
    return true;
  }
  for (;;)
  {
    const std::uint16_t* code = function->get_code();
    const int words = function->get_code_words();
    const int at = pc;
    if (at >= words)
    {
      fault("ran past the end of its code");
      return true;
    }
    const std::uint16_t word = code[at];
    const int len = vm_instruction_words(word);
    if (len > words - at)
    {
      fault("instruction runs past the end of its code");
      return true;
    }
    int next = at + 1;
    const int size = (word & vm_size_flag) ? code[next++] : 4;
    const int n = vm_operand_words(word & vm_mode_mask);
    std::uint32_t operand = 0;
    if (n == 2)
      operand = (std::uint32_t{code[next]} << 16) | code[next + 1];
    else if (n == 1)
      operand = code[next];
    pc = at + len;
    switch (execute(at, word, size, operand))
    {
    case step::go_on:
      if (ended)
        return true;
      break;
    case step::wait:
      return ended;
    case step::ended:
      return true;
    }
  }
}

vm_thread::step vm_thread::execute(int at, std::uint16_t word, int size, std::uint32_t operand)
{
  slots s{stack.buffer.get(), stack.sp, stack.size};
  const int op = word >> 8;
  const int mode = word & vm_mode_mask;
  const int n = vm_operand_words(mode);
  // The 16-bit operand of branches and stack adjustments: the first operand word.
  const int off = static_cast<std::int16_t>(n == 2 ? operand >> 16 : operand);
  outcome result = outcome::done;
  switch (op)
  {
  case OP_ADD:
    result = binary(s, mode, operand, false, [](float a, float b) { return a + b; });
    break;
  case OP_AND:
    result = binary(s, mode, operand, false, [](float a, float b) { return on_ints(a, b, std::bit_and<>()); });
    break;
  case OP_BF:
    if (!n)
      break;
    if (!s.has(4))
      return fault("stack underflow");
    if (std::bit_cast<float>(s.pop_word()) == 0.0f)
      pc += off / 2;
    break;
  case OP_BRA:
    if (n)
      pc += off / 2;
    break;
  case OP_BSL:
    return call_script_library_function(operand, at);
  case OP_BST:
    return call_script_function(operand);
  case OP_SPN:
    return spawn(operand, false);
  case OP_SPL:
    return spawn(operand, true);
  case OP_DEC:
    result = unary(s, [](float a) { return a - 1.0f; });
    break;
  case OP_DIV:
    result = binary(s, mode, operand, true, [](float a, float b) { return a / b; });
    break;
  case OP_DUP:
  case OP_POP:
  case OP_PSH:
    return stack_copy(op, mode, size, operand);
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
    if (mode == MODE_STACK)
      return step::ended;
    return mode == MODE_FUNCTION ? kill(operand, false) : step::go_on;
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
    result = binary(s, mode, operand, false, [](float a, float b) { return a * b; });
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
    function = return_stack.back().function;
    pc = return_stack.back().pc;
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
      for (int i = 0; i + 4 <= off; i += 4)
        s.set_word_at(s.sp + i, script_unset_pattern);
    }
    else if (!s.has(-off))
      return fault("stack underflow");
    s.sp += off;
    break;
  case OP_SUB:
    result = binary(s, mode, operand, true, [](float a, float b) { return a - b; });
    break;
  case OP_XOR:
    result = binary(s, mode, operand, false, [](float a, float b) { return on_ints(a, b, std::bit_xor<>()); });
    break;
  case OP_SEQ:
  case OP_SNE:
  {
    if (mode != MODE_STACK && mode != MODE_STRING)
      break;
    if (!s.has(mode == MODE_STACK ? 8 : 4))
      return fault("stack underflow");
    const std::uint32_t b = mode == MODE_STACK ? s.pop_word() : operand;
    const script_string* left = script_handles::get<script_string>(s.word_at(s.sp - 4));
    const script_string* right = script_handles::get<script_string>(b);
    const bool equal = left && right ? left->text == right->text : left == right;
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
    return create_event_callback(operand, true, op == OP_EVT1);
  case OP_SEVT:
  case OP_SEVT1:
    return create_event_callback(operand, false, op == OP_SEVT1);
  case OP_KL2:
    return kill(operand, true);
  default:
    break;
  }
  return result == outcome::done ? step::go_on : fault("stack underflow");
}

vm_thread::step vm_thread::call_script_library_function(std::uint32_t operand, int at)
{
  script_library_class::function* f = function->linked_library_function(operand);
  if (!f)
    return fault("call of a library function that was not found at link time");
  const int saved = stack.sp;
  const bool done = (*f)(stack, entry);
  if (stack.fault || ended)
    return step::ended;
  if (done)
  {
    entry = 0;
    return step::go_on;
  }
  stack.sp = saved;
  pc = at;
  entry = 1;
  return step::wait;
}

const vm_executable* vm_thread::runnable_target(std::uint32_t operand)
{
  const vm_executable* target = function->linked_function(operand);
  return target && !target->get_owner()->is_refused() ? target : nullptr;
}

vm_thread::step vm_thread::call_script_function(std::uint32_t operand)
{
  const vm_executable* target = runnable_target(operand);
  if (!target)
    return fault("call of a script function that is not loaded");
  if (static_cast<int>(return_stack.size()) >= max_call_depth)
    return fault("script calls nested too deeply");
  return_stack.push_back(return_point{function, pc});
  function = target;
  pc = 0;
  return step::go_on;
}

script_object::instance* vm_thread::pop_instance()
{
  return script_handles::get<script_object::instance>(stack.pop_handle());
}

vm_thread::step vm_thread::spawn(std::uint32_t operand, bool on_popped_instance)
{
  const vm_executable* target = runnable_target(operand);
  if (!target)
    return fault("spawn of a script function that is not loaded");
  script_object::instance* inst = on_popped_instance ? pop_instance() : instance;
  if (stack.fault)
    return step::ended;
  const int bytes = target->get_parameter_bytes();
  if (bytes > stack.sp)
    return fault("stack underflow");
  stack.sp -= bytes;
  if (!inst)
  {
    slf_error("(local) spawn " + std::string(target->get_full_name().c_str()) +
              ": invalid local script object instance pointer");
    return step::go_on;
  }
  if (vm_thread* t = inst->add_thread(target, stack.buffer.get() + stack.sp))
  {
    t->set_may_suspend(may_suspend());
    t->camera_priority = camera_priority;
  }
  return step::go_on;
}

vm_thread::step vm_thread::create_event_callback(std::uint32_t operand, bool on_popped_instance, bool one_shot)
{
  const vm_executable* target = runnable_target(operand);
  if (!target)
    return fault("event callback of a script function that is not loaded");
  script_object::instance* inst = on_popped_instance ? pop_instance() : instance;
  if (stack.fault)
    return step::ended;
  const int bytes = target->get_parameter_bytes();
  if (bytes > stack.sp - 4)
    return fault("stack underflow");
  stack.sp -= bytes;
  const char* args = stack.buffer.get() + stack.sp;
  class signal* sig = script_handles::get<class signal>(stack.pop_handle());
  if (!inst)
    slf_error("(local) event callback " + std::string(target->get_full_name().c_str()) +
              ": invalid local script object instance pointer");
  else if (!sig)
    slf_error("event callback " + std::string(target->get_full_name().c_str()) + ": invalid signal");
  else
    add_script_callback(sig, inst, target, args, one_shot);
  return step::go_on;
}

vm_thread::step vm_thread::kill(std::uint32_t operand, bool on_popped_instance)
{
  const vm_executable* target = function->linked_function(operand);
  script_object::instance* inst = on_popped_instance ? pop_instance() : instance;
  if (stack.fault)
    return step::ended;
  if (!inst)
  {
    slf_error("Use of OP_KL2 by " + std::string(function->get_full_name().c_str()) +
              ": invalid local script object instance pointer");
    return step::go_on;
  }
  if (!target)
    return step::go_on;
  const bool self = inst == instance && target == executable;
  inst->kill_thread(target, self ? this : nullptr);
  return self ? step::ended : step::go_on;
}

vm_thread::step vm_thread::push_signal(int mode, std::uint32_t id)
{
  signaller* owner = application;
  if (mode == MODE_OBJECT_SIGNAL)
  {
    owner = script_handles::get<signaller>(stack.pop_handle());
    if (stack.fault)
      return step::ended;
    if (!owner)
      slf_error(std::string("invalid signaller pointer in local signal expression"));
  }
  // The signaller checks the id against its signal count before it makes the signal.
  class signal* sig = owner ? owner->signal_ptr(id) : nullptr;
  stack.push_handle(script_handles::of(sig));
  return stack.fault ? step::ended : step::go_on;
}

vm_thread::step vm_thread::signal_gate(bool is_and)
{
  if (stack.sp < 8)
    return fault("stack underflow");
  class signal* b = script_handles::get<class signal>(stack.pop_handle());
  class signal* a = script_handles::get<class signal>(stack.pop_handle());
  gated_signal* gate = nullptr;
  if (!a || !b || !signal_manager::instance)
    slf_error(std::string("invalid signal in a signal expression"));
  else
    gate = is_and ? signal_manager::instance->signal_AND(a, b) : signal_manager::instance->signal_OR(a, b);
  stack.push_handle(script_handles::of(gate));
  return step::go_on;
}

char* vm_thread::member_bytes(script_object::instance* inst, std::uint32_t off, int size)
{
  return inst ? inst->get_data().at(static_cast<int>(off), size) : nullptr;
}

char* vm_thread::static_bytes(std::uint32_t operand, int size)
{
  const vm_executable::static_ref* ref = function->linked_static(operand);
  return ref ? ref->object->get_static_block().at(ref->offset, size) : nullptr;
}

vm_thread::step vm_thread::stack_copy(int op, int mode, int size, std::uint32_t operand)
{
  slots s{stack.buffer.get(), stack.sp, stack.size};
  const int local = static_cast<std::int16_t>(operand);
  char* place = nullptr;
  switch (mode)
  {
  case MODE_STACK:
    break;
  case MODE_IMMEDIATE:
  case MODE_STRING:
  case MODE_OBJECT:
    if (op != OP_PSH)
      return step::go_on;
    if (!s.fits(4))
      return fault("stack overflow");
    s.push_word(operand);
    return step::go_on;
  case MODE_APP_SIGNAL:
  case MODE_OBJECT_SIGNAL:
    return op == OP_PSH ? push_signal(mode, operand) : step::go_on;
  case MODE_LOCAL:
  {
    const int at = s.sp + local;
    if (at < 0 || at > s.size - size)
      return fault("local variable outside the stack");
    place = s.base + at;
    break;
  }
  case MODE_MEMBER:
  {
    if (!s.has(4))
      return fault("stack underflow");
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
    if (place)
      std::memmove(place, s.base + s.sp - size, static_cast<std::size_t>(size));
    s.sp -= size;
    break;
  default:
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
