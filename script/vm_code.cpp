#include "script/vm_code.h"

#include "script/script_object.h"
#include "script/vm_executable.h"
#include "script/vm_opcodes.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace
{
struct binary_kinds
{
  vm_handler stack;
  vm_handler immediate;
  vm_handler reversed; // nop where the opcode has no reversed form
};

bool binary_kinds_of(int op, binary_kinds& k)
{
  using h = vm_handler;
  switch (op)
  {
  case OP_ADD: k = {h::add_stack, h::add_imm, h::nop}; return true;
  case OP_AND: k = {h::and_stack, h::and_imm, h::nop}; return true;
  case OP_DIV: k = {h::div_stack, h::div_imm, h::div_rev}; return true;
  case OP_EQ: k = {h::eq_stack, h::eq_imm, h::nop}; return true;
  case OP_GE: k = {h::ge_stack, h::ge_imm, h::ge_rev}; return true;
  case OP_GT: k = {h::gt_stack, h::gt_imm, h::gt_rev}; return true;
  case OP_LE: k = {h::le_stack, h::le_imm, h::le_rev}; return true;
  case OP_LAND: k = {h::land_stack, h::land_imm, h::nop}; return true;
  case OP_LOR: k = {h::lor_stack, h::lor_imm, h::nop}; return true;
  case OP_LT: k = {h::lt_stack, h::lt_imm, h::lt_rev}; return true;
  case OP_MOD: k = {h::mod_stack, h::mod_imm, h::mod_rev}; return true;
  case OP_MUL: k = {h::mul_stack, h::mul_imm, h::nop}; return true;
  case OP_NE: k = {h::ne_stack, h::ne_imm, h::nop}; return true;
  case OP_OR: k = {h::or_stack, h::or_imm, h::nop}; return true;
  case OP_SHL: k = {h::shl_stack, h::shl_imm, h::shl_rev}; return true;
  case OP_SHR: k = {h::shr_stack, h::shr_imm, h::shr_rev}; return true;
  case OP_SUB: k = {h::sub_stack, h::sub_imm, h::sub_rev}; return true;
  case OP_XOR: k = {h::xor_stack, h::xor_imm, h::nop}; return true;
  default: return false;
  }
}

bool is_unary(int op)
{
  return op == OP_DEC || op == OP_INC || op == OP_LNOT || op == OP_NEG || op == OP_NOT;
}

// The step that runs an instruction and those after it together; nop where there is none.
vm_handler run_of(vm_handler first, vm_handler second, vm_handler third)
{
  using h = vm_handler;
  struct run
  {
    h first, second, third, step;
  };
  // A third of nop: any instruction may follow.
  static constexpr run runs[] = {
      {h::lt_imm, h::bf, h::nop, h::lt_imm_bf},
      {h::le_imm, h::bf, h::nop, h::le_imm_bf},
      {h::gt_imm, h::bf, h::nop, h::gt_imm_bf},
      {h::ge_imm, h::bf, h::nop, h::ge_imm_bf},
      {h::eq_imm, h::bf, h::nop, h::eq_imm_bf},
      {h::ne_imm, h::bf, h::nop, h::ne_imm_bf},
      {h::psh_static4, h::psh_static4, h::nop, h::psh_static4_pair},
      {h::psh_local4, h::psh_local4, h::nop, h::psh_local4_pair},
      {h::psh_local4, h::add_imm, h::nop, h::psh_local4_add_imm},
      {h::psh_local4, h::sub_imm, h::nop, h::psh_local4_sub_imm},
      {h::psh_local4, h::mul_imm, h::nop, h::psh_local4_mul_imm},
      {h::psh_static4, h::add_imm, h::nop, h::psh_static4_add_imm},
      {h::psh_static4, h::sub_imm, h::nop, h::psh_static4_sub_imm},
      {h::psh_static4, h::mul_imm, h::nop, h::psh_static4_mul_imm},
      {h::psh_local4, h::lt_imm, h::bf, h::psh_local4_lt_imm_bf},
      {h::psh_local4, h::le_imm, h::bf, h::psh_local4_le_imm_bf},
      {h::psh_local4, h::gt_imm, h::bf, h::psh_local4_gt_imm_bf},
      {h::psh_local4, h::ge_imm, h::bf, h::psh_local4_ge_imm_bf},
      {h::psh_local4, h::eq_imm, h::bf, h::psh_local4_eq_imm_bf},
      {h::psh_local4, h::ne_imm, h::bf, h::psh_local4_ne_imm_bf},
      {h::add_stack, h::pop_local4, h::nop, h::add_stack_pop_local4},
      {h::sub_stack, h::pop_local4, h::nop, h::sub_stack_pop_local4},
      {h::mul_stack, h::pop_local4, h::nop, h::mul_stack_pop_local4},
      {h::add_imm, h::pop_static4, h::nop, h::add_imm_pop_static4},
      {h::sub_imm, h::pop_static4, h::nop, h::sub_imm_pop_static4},
      {h::mul_imm, h::pop_static4, h::nop, h::mul_imm_pop_static4},
      {h::mod_imm, h::pop_static4, h::nop, h::mod_imm_pop_static4},
  };
  for (const run& r : runs)
    if (r.first == first && r.second == second && (r.third == h::nop || r.third == third))
      return r.step;
  return h::nop;
}

// The step of a sized native call that the interpreter takes itself; nop for the others.
vm_handler inlined_step(const vm_insn& call)
{
  using fn = script_library_class::function;
  if (call.kind != vm_handler::bsl_sized)
    return vm_handler::nop;
  // Only a call that declares the stack effect the step has.
  switch (call.target.library_function->get_inlined())
  {
  case fn::inlined::num_list_get_index: return call.offset == -4 ? vm_handler::num_list_get_index : vm_handler::nop;
  case fn::inlined::num_list_set_index: return call.offset == -12 ? vm_handler::num_list_set_index : vm_handler::nop;
  default: return vm_handler::nop;
  }
}

vm_handler unary_kind(int op)
{
  switch (op)
  {
  case OP_DEC: return vm_handler::dec;
  case OP_INC: return vm_handler::inc;
  case OP_LNOT: return vm_handler::lnot;
  case OP_NEG: return vm_handler::neg;
  default: return vm_handler::not_;
  }
}

// Depths beyond this are no compiled script's; the proof gives up on them.
constexpr int depth_limit = 1 << 20;
} // namespace

int vm_code::index_at_word(int word) const
{
  if (word < 0 || static_cast<std::size_t>(word) >= starts.size() || starts[static_cast<std::size_t>(word)] < 0)
    return size() - 1;
  return starts[static_cast<std::size_t>(word)];
}

void vm_code::build(const vm_executable& exe, const void* const* fast_handlers, proof how)
{
  const std::uint16_t* code = exe.get_code();
  const int words_count = exe.get_code_words();
  // The load checks guarantee whole instructions, so the walk ends on the last word.
  const std::size_t count = static_cast<std::size_t>(exe.get_instruction_count()) + 1;
  starts.assign(static_cast<std::size_t>(words_count), -1);
  words.resize(count);
  insns.assign(count, vm_insn{});
  // Kept from build to build: only the proof reads it.
  thread_local std::vector<effect> effects;
  effects.assign(count, effect{});
  // One walk lays out and decodes; a branch may go forward, past what the walk has laid
  // out, so it keeps its target word until the walk ends.
  thread_local std::vector<int> branches;
  branches.clear();
  bool any_unknown = false;
  std::size_t index = 0;
  for (int at = 0; at < words_count; at += vm_instruction_words(code[at]), ++index)
  {
    starts[static_cast<std::size_t>(at)] = static_cast<int>(index);
    words[index] = at;
    decode(exe, static_cast<int>(index), insns[index], effects[index]);
    any_unknown = any_unknown || effects[index].unknown;
    if (effects[index].branches)
      branches.push_back(static_cast<int>(index));
  }
  words.back() = words_count;
  // A checked branch lands on an instruction start, so the target is never the end marker.
  for (int i : branches)
    insns[static_cast<std::size_t>(i)].offset = index_at_word(insns[static_cast<std::size_t>(i)].offset) - i;
  insns.back().kind = vm_handler::past_end;
  effects.back().falls_through = false;
  prove(effects, how == proof::fitting && !any_unknown);
  if (!fast_handlers)
    return;
  // The rest of a run keeps its own handlers for code that branches into it; a run ends
  // before the end marker.
  for (std::size_t i = 0; i < insns.size(); ++i)
  {
    const vm_handler second = i + 1 < insns.size() ? insns[i + 1].kind : vm_handler::past_end;
    const vm_handler third = i + 2 < insns.size() ? insns[i + 2].kind : vm_handler::past_end;
    vm_handler step = second == vm_handler::past_end ? vm_handler::nop : run_of(insns[i].kind, second, third);
    if (step == vm_handler::nop)
      step = inlined_step(insns[i]);
    insns[i].handler = fast_handlers[static_cast<int>(step != vm_handler::nop ? step : insns[i].kind)];
  }
}

void vm_code::decode(const vm_executable& exe, int index, vm_insn& insn, effect& e) const
{
  using h = vm_handler;
  const std::uint16_t* code = exe.get_code();
  const int at = words[static_cast<std::size_t>(index)];
  const std::uint16_t word = code[at];
  const int op = word >> 8;
  const int mode = word & vm_mode_mask;
  int next = at + 1;
  const int size = (word & vm_size_flag) ? code[next++] : 4;
  const int n = vm_operand_words(mode);
  std::uint32_t operand = 0;
  if (n == 2)
    operand = (std::uint32_t{code[next]} << 16) | code[next + 1];
  else if (n == 1)
    operand = code[next];
  // The 16-bit operand of branches and stack adjustments: the first operand word.
  const int off = static_cast<std::int16_t>(n == 2 ? operand >> 16 : operand);
  insn.size = static_cast<std::uint16_t>(size);
  const auto set = [&](h kind, int need, int delta) {
    insn.kind = kind;
    e.need = need;
    e.delta = delta;
  };
  const auto local = [&](int low) {
    insn.offset = low;
    e.local = true;
    e.local_low = low;
    e.local_high = low + size;
  };
  const auto ends = [&](h kind) {
    insn.kind = kind;
    e.falls_through = false;
  };
  binary_kinds bin{};
  if (binary_kinds_of(op, bin))
  {
    insn.value = operand;
    if (mode == MODE_STACK)
      set(bin.stack, 8, -4);
    else if (mode == MODE_IMMEDIATE)
      set(bin.immediate, 4, 0);
    else if (mode == MODE_REVERSED && bin.reversed != h::nop)
      set(bin.reversed, 4, 0);
    return;
  }
  if (is_unary(op))
  {
    set(unary_kind(op), 4, 0);
    return;
  }
  switch (op)
  {
  case OP_BF:
  case OP_BRA:
    if (!n)
      break;
    // The target word; the build turns it into a distance in instructions.
    insn.offset = at + vm_instruction_words(word) + off / 2;
    e.branches = true;
    if (op == OP_BF)
      set(h::bf, 4, -4);
    else
      ends(h::bra);
    break;
  case OP_STK:
    insn.offset = off;
    if (n && off > 0)
      set(h::stk_grow, 0, off);
    else if (n && off < 0)
      set(h::stk_shrink, -off, off);
    break;
  case OP_BSL:
    if (script_library_class::function* f = exe.linked_library_function(operand))
    {
      insn.target.library_function = f;
      const int args = f->argument_bytes();
      const int results = f->get_result_bytes();
      if (args >= 0 && results >= 0)
      {
        insn.offset = results - args;
        set(h::bsl_sized, 0, results - args);
      }
      else
      {
        // The code around the call decides its effect; without a merge to tell, it is
        // taken to leave nothing. The interpreter checks the stack again after it.
        set(h::bsl, 0, args >= 0 ? -args : 0);
        e.unknown = true;
      }
    }
    else
      ends(h::bsl_missing);
    break;
  case OP_BST:
    if (const vm_executable* target = exe.linked_function(operand))
    {
      insn.target.function = target;
      const vm_code& callee = target->decoded();
      // A callee still being linked (a call cycle) is a call of unknown effect; the
      // interpreter checks the stack again when it returns.
      set(h::bst, 0, callee.has_return_depth() ? callee.get_return_depth() : 0);
      e.unknown = !callee.has_return_depth();
    }
    else
      ends(h::bst_missing);
    break;
  case OP_SPN:
  case OP_SPL:
    if (const vm_executable* target = exe.linked_function(operand))
    {
      insn.target.function = target;
      const int need = (op == OP_SPL ? 4 : 0) + target->get_parameter_bytes();
      set(op == OP_SPL ? h::spawn_popped : h::spawn, need, -need);
    }
    else
      ends(h::spawn_missing);
    break;
  case OP_EVT:
  case OP_EVT1:
  case OP_SEVT:
  case OP_SEVT1:
    if (const vm_executable* target = exe.linked_function(operand))
    {
      insn.target.function = target;
      const bool popped = op == OP_EVT || op == OP_EVT1;
      const int need = (popped ? 4 : 0) + target->get_parameter_bytes() + 4;
      const h kind = op == OP_EVT ? h::evt : op == OP_EVT1 ? h::evt1 : op == OP_SEVT ? h::sevt : h::sevt1;
      set(kind, need, -need);
    }
    else
      ends(h::evt_missing);
    break;
  case OP_KIL:
    if (mode == MODE_STACK)
      ends(h::kil_end);
    else if (mode == MODE_FUNCTION)
    {
      insn.target.function = exe.linked_function(operand);
      set(h::kill, 0, 0);
    }
    break;
  case OP_KL2:
    insn.target.function = exe.linked_function(operand);
    set(h::kill_popped, 4, -4);
    break;
  case OP_RET:
    ends(h::ret);
    e.returns = true;
    break;
  case OP_DUP:
  case OP_POP:
  case OP_PSH:
    switch (mode)
    {
    case MODE_STACK:
      if (op == OP_DUP)
        set(h::dup_top, size, size);
      else if (op == OP_POP)
        set(h::pop_discard, size, -size);
      break;
    case MODE_IMMEDIATE:
    case MODE_STRING:
    case MODE_OBJECT:
      insn.value = operand;
      if (op == OP_PSH)
        set(h::psh_const, 0, 4);
      break;
    case MODE_APP_SIGNAL:
      insn.value = operand;
      if (op == OP_PSH)
        set(h::psh_app_signal, 0, 4);
      break;
    case MODE_OBJECT_SIGNAL:
      insn.value = operand;
      if (op == OP_PSH)
        set(h::psh_object_signal, 4, 0);
      break;
    case MODE_LOCAL:
      local(static_cast<std::int16_t>(operand));
      if (op == OP_PSH)
        set(size == 4 ? h::psh_local4 : h::psh_local, 0, size);
      else if (op == OP_DUP)
        set(h::dup_local, size, 0);
      else
        set(size == 4 ? h::pop_local4 : h::pop_local, size, -size);
      break;
    case MODE_MEMBER:
      insn.value = operand;
      if (op == OP_PSH)
        set(h::psh_member, 4, size - 4);
      else if (op == OP_DUP)
        set(h::dup_member, 4 + size, -4);
      else
        set(h::pop_member, 4 + size, -4 - size);
      break;
    case MODE_STATIC:
    {
      const vm_executable::static_ref* ref = exe.linked_static(operand);
      // Static blocks are sized once when their object is read, before anything links to them.
      insn.target.bytes = ref ? ref->object->get_static_block().at(ref->offset, size) : nullptr;
      if (!insn.target.bytes)
        ends(h::static_missing);
      else if (op == OP_PSH)
        set(size == 4 ? h::psh_static4 : h::psh_static, 0, size);
      else if (op == OP_DUP)
        set(h::dup_static, size, 0);
      else
        set(size == 4 ? h::pop_static4 : h::pop_static, size, -size);
      break;
    }
    default:
      break;
    }
    break;
  case OP_SEQ:
  case OP_SNE:
    insn.value = operand;
    if (mode == MODE_STACK)
      set(op == OP_SEQ ? h::seq_stack : h::sne_stack, 8, -4);
    else if (mode == MODE_STRING)
      set(op == OP_SEQ ? h::seq_str : h::sne_str, 4, 0);
    break;
  case OP_SAND:
  case OP_SOR:
    if (mode == MODE_STACK)
      set(op == OP_SAND ? h::sand : h::sor, 8, -4);
    break;
  default:
    break;
  }
}

namespace
{
// Depths as an offset from a frame: frame 0 is the function's own; a call of unknown
// effect starts a new frame behind it. Paths that meet relate their frames; frames are
// kept as a forest with offsets to their parents.
class frames
{
public:
  void clear()
  {
    parent.clear();
    offset.clear();
  }
  int add()
  {
    parent.push_back(static_cast<int>(parent.size()));
    offset.push_back(0);
    return static_cast<int>(parent.size()) - 1;
  }
  // The root of `f` and the offset of `f` from it; the path walked is shortened.
  int find(int f, long& off)
  {
    int root = f;
    off = 0;
    while (parent[static_cast<std::size_t>(root)] != root)
    {
      off += offset[static_cast<std::size_t>(root)];
      root = parent[static_cast<std::size_t>(root)];
    }
    for (long left = off; parent[static_cast<std::size_t>(f)] != root;)
    {
      const int up = parent[static_cast<std::size_t>(f)];
      const long step = offset[static_cast<std::size_t>(f)];
      parent[static_cast<std::size_t>(f)] = root;
      offset[static_cast<std::size_t>(f)] = left;
      left -= step;
      f = up;
    }
    return root;
  }
  // Records that depth `a_off` in frame `a` is depth `b_off` in frame `b`; false when an
  // earlier relation says otherwise.
  bool unite(int a, long a_off, int b, long b_off)
  {
    long ra_off = 0, rb_off = 0;
    const int ra = find(a, ra_off);
    const int rb = find(b, rb_off);
    if (ra == rb)
      return ra_off + a_off == rb_off + b_off;
    parent[static_cast<std::size_t>(ra)] = rb;
    offset[static_cast<std::size_t>(ra)] = rb_off + b_off - ra_off - a_off;
    return true;
  }
  bool same(int a, int b)
  {
    long unused = 0;
    return find(a, unused) == find(b, unused);
  }

private:
  std::vector<int> parent;
  std::vector<long> offset;
};

struct place
{
  int frame = -1;
  long depth = 0;
};
} // namespace

template <class depth_fn>
bool vm_code::settle(const std::vector<effect>& effects, depth_fn depth_of)
{
  const int count = size();
  bool any_return = false;
  bool returns_agree = true;
  for (int i = 0; i < count; ++i)
  {
    long d = 0;
    const int known = depth_of(i, d);
    if (known == 0)
      continue;
    if (known < 0 || d > depth_limit || d < -depth_limit)
      return false;
    const effect& e = effects[static_cast<std::size_t>(i)];
    insns[static_cast<std::size_t>(i)].depth = static_cast<int>(d);
    // What an instruction leaves above the stack pointer is the depth of the next one.
    low = std::min(low, static_cast<int>(d) - e.need);
    high = std::max(high, static_cast<int>(d));
    if (e.local)
    {
      low = std::min(low, static_cast<int>(d) + e.local_low);
      high = std::max(high, static_cast<int>(d) + e.local_high);
    }
    if (e.returns)
    {
      returns_agree = returns_agree && (!any_return || return_depth == d);
      return_depth = static_cast<int>(d);
      any_return = true;
    }
  }
  return_depth_known = any_return && returns_agree;
  return true;
}

void vm_code::prove(const std::vector<effect>& effects, bool one_frame)
{
  return_depth_known = false;
  low = high = 0;
  proven = one_frame ? prove_one_frame(effects) : prove_frames(effects);
  span = proven ? high - low : std::numeric_limits<int>::max();
}

bool vm_code::prove_one_frame(const std::vector<effect>& effects)
{
  // In one frame a depth is a number, so the paths agree whatever order they are walked in:
  // straight code is walked on without the work list.
  constexpr long unreached = LONG_MIN;
  const int count = size();
  // Kept from proof to proof, so proving allocates only when a function is the longest yet.
  thread_local std::vector<long> depth;
  thread_local std::vector<int> work;
  depth.assign(static_cast<std::size_t>(count), unreached);
  work.clear();
  depth[0] = 0;
  for (int i = 0;;)
  {
    const effect& e = effects[static_cast<std::size_t>(i)];
    const long next = depth[static_cast<std::size_t>(i)] + e.delta;
    if (e.branches)
    {
      long& known = depth[static_cast<std::size_t>(i + insns[static_cast<std::size_t>(i)].offset)];
      if (known == unreached)
      {
        known = next;
        work.push_back(i + insns[static_cast<std::size_t>(i)].offset);
      }
      else if (known != next)
        return false;
    }
    if (e.falls_through)
    {
      long& known = depth[static_cast<std::size_t>(i) + 1];
      if (known == unreached)
      {
        known = next;
        ++i;
        continue;
      }
      if (known != next)
        return false;
    }
    if (work.empty())
      break;
    i = work.back();
    work.pop_back();
  }
  return settle(effects, [&](int i, long& d) {
    d = depth[static_cast<std::size_t>(i)];
    return d == unreached ? 0 : 1;
  });
}

bool vm_code::prove_frames(const std::vector<effect>& effects)
{
  const int count = size();
  // Kept from proof to proof, so proving allocates only when a function is the longest yet.
  thread_local frames f;
  thread_local std::vector<place> at;
  thread_local std::vector<int> after_call;
  // Calls of unknown effect in the order the walk met them: a call's frame is made before
  // any instruction in it is met.
  thread_local std::vector<int> calls;
  thread_local std::vector<int> work;
  f.clear();
  at.assign(static_cast<std::size_t>(count), place{});
  after_call.assign(static_cast<std::size_t>(count), -1);
  calls.clear();
  work.assign(1, 0);
  const int own = f.add();
  at[0] = place{own, 0};
  const auto reach = [&](int to, place p) {
    place& known = at[static_cast<std::size_t>(to)];
    if (known.frame < 0)
    {
      known = p;
      work.push_back(to);
      return true;
    }
    return f.unite(p.frame, p.depth, known.frame, known.depth);
  };
  while (!work.empty())
  {
    const int i = work.back();
    work.pop_back();
    const effect& e = effects[static_cast<std::size_t>(i)];
    place next = at[static_cast<std::size_t>(i)];
    if (e.unknown)
    {
      after_call[static_cast<std::size_t>(i)] = f.add();
      next = place{after_call[static_cast<std::size_t>(i)], 0};
      calls.push_back(i);
    }
    else
      next.depth += e.delta;
    if (e.falls_through && !reach(i + 1, next))
      return false;
    if (e.branches && !reach(i + insns[static_cast<std::size_t>(i)].offset, next))
      return false;
  }
  // Calls that no merge decided leave what their guess says.
  for (int i : calls)
  {
    const int after = after_call[static_cast<std::size_t>(i)];
    const place before = at[static_cast<std::size_t>(i)];
    if (!f.same(after, own))
      f.unite(after, 0, before.frame, before.depth + effects[static_cast<std::size_t>(i)].delta);
  }
  long own_offset = 0;
  const int root = f.find(own, own_offset);
  return settle(effects, [&](int i, long& d) {
    const place p = at[static_cast<std::size_t>(i)];
    if (p.frame < 0)
      return 0;
    long off = 0;
    if (f.find(p.frame, off) != root)
      return -1;
    d = off - own_offset + p.depth;
    return 1;
  });
}
