#pragma once

#include "script/script_library_class.h"

#include <cstdint>
#include <limits>
#include <vector>

class vm_executable;

// Every handler of the interpreter: one per opcode and addressing mode that does something
// distinct, then the runs the fast dispatch takes as one step (a comparison with an
// immediate and the bf after it, two pushes of statics or locals, a push of a local or a
// static and an operation with an immediate, a push of a local, a comparison with an
// immediate and its bf, an operation on the two on top and a pop to a local or an operation
// with an immediate and a pop to a static), which only its handler pointers name, never a
// kind; and the native calls it takes in its own steps, which only their handler pointers
// name too. The order is the order of the interpreter's handler tables.
#define VM_HANDLERS(X)                                                                                                  \
  X(nop) X(past_end)                                                                                                   \
  X(add_stack) X(add_imm) X(and_stack) X(and_imm) X(div_stack) X(div_imm) X(div_rev) X(eq_stack) X(eq_imm)            \
  X(ge_stack) X(ge_imm) X(ge_rev) X(gt_stack) X(gt_imm) X(gt_rev) X(le_stack) X(le_imm) X(le_rev) X(land_stack)       \
  X(land_imm) X(lor_stack) X(lor_imm) X(lt_stack) X(lt_imm) X(lt_rev) X(mod_stack) X(mod_imm) X(mod_rev)              \
  X(mul_stack) X(mul_imm) X(ne_stack) X(ne_imm) X(or_stack) X(or_imm) X(shl_stack) X(shl_imm) X(shl_rev)              \
  X(shr_stack) X(shr_imm) X(shr_rev) X(sub_stack) X(sub_imm) X(sub_rev) X(xor_stack) X(xor_imm)                       \
  X(dec) X(inc) X(lnot) X(neg) X(not_)                                                                                 \
  X(bf) X(bra) X(stk_grow) X(stk_shrink)                                                                               \
  X(bsl) X(bsl_sized) X(bsl_missing) X(bst) X(bst_missing) X(ret) X(kil_end) X(kill) X(kill_popped)                   \
  X(spawn) X(spawn_popped) X(spawn_missing) X(evt) X(evt1) X(sevt) X(sevt1) X(evt_missing)                            \
  X(psh_const) X(psh_app_signal) X(psh_object_signal) X(psh_local4) X(psh_local) X(psh_member) X(psh_static4)         \
  X(psh_static) X(dup_top) X(dup_local) X(dup_member) X(dup_static) X(pop_discard) X(pop_local4) X(pop_local)          \
  X(pop_member) X(pop_static4) X(pop_static) X(static_missing)                                                         \
  X(seq_stack) X(seq_str) X(sne_stack) X(sne_str) X(sand) X(sor)                                                     \
  X(lt_imm_bf) X(le_imm_bf) X(gt_imm_bf) X(ge_imm_bf) X(eq_imm_bf) X(ne_imm_bf) X(psh_static4_pair)              \
  X(psh_local4_pair) X(psh_local4_add_imm) X(psh_local4_sub_imm) X(psh_local4_mul_imm) X(psh_static4_add_imm)         \
  X(psh_static4_sub_imm) X(psh_static4_mul_imm) X(psh_local4_lt_imm_bf) X(psh_local4_le_imm_bf)                       \
  X(psh_local4_gt_imm_bf) X(psh_local4_ge_imm_bf) X(psh_local4_eq_imm_bf) X(psh_local4_ne_imm_bf)                     \
  X(add_stack_pop_local4) X(sub_stack_pop_local4) X(mul_stack_pop_local4) X(add_imm_pop_static4)                      \
  X(sub_imm_pop_static4) X(mul_imm_pop_static4) X(mod_imm_pop_static4) X(num_list_get_index) X(num_list_set_index)

enum class vm_handler : std::uint16_t
{
#define VM_HANDLER_ENUM(name) name,
  VM_HANDLERS(VM_HANDLER_ENUM)
#undef VM_HANDLER_ENUM
    count
};

// One decoded instruction: what the interpreter needs, unpacked once at link time.
struct vm_insn
{
  // The fast dispatch's entry for `kind` where the build threads its code; null otherwise.
  const void* handler = nullptr;
  vm_handler kind = vm_handler::nop;
  // Bytes a stack copy moves.
  std::uint16_t size = 4;
  // Proven stack depth before this instruction, counted from the function's frame.
  std::int32_t depth = 0;
  // Immediate bits, a handle, a signal id or a member offset.
  std::uint32_t value = 0;
  // Branch distance in instructions, local offset, stack adjustment, or a sized native
  // call's stack effect.
  std::int32_t offset = 0;
  // What linking resolved the operand to.
  union
  {
    void* none = nullptr;
    char* bytes;
    const vm_executable* function;
    script_library_class::function* library_function;
  } target;
};

// A function's code decoded for the interpreter, with what was proven about it at link
// time: when it is proven, every instruction's stack depth is the same on every path to
// it, and the stack bytes the function touches lie in [low, high) around its frame.
class vm_code
{
public:
  // Which proof of the stack depths a build makes: the one that fits the code (code without
  // calls of unknown effect has one frame and needs no relations between frames), or the
  // general one, which proves the same of any code.
  enum class proof
  {
    fitting,
    general
  };

  // Decodes the linked code of `exe`; `fast_handlers` holds the entry of each handler kind,
  // or is null. Ends with an instruction that reports running past the end.
  void build(const vm_executable& exe, const void* const* fast_handlers, proof how = proof::fitting);

  const vm_insn* first() const { return insns.data(); }
  int size() const { return static_cast<int>(insns.size()); }
  int index_of(const vm_insn* insn) const { return static_cast<int>(insn - insns.data()); }
  // The code word where instruction `index` starts.
  int word_of(int index) const { return words[static_cast<std::size_t>(index)]; }
  // The instruction starting at `word`; the end marker when none starts there.
  int index_at_word(int word) const;
  bool is_built() const { return !insns.empty(); }

  bool is_proven() const { return proven; }
  // The stack depth at every return, when all returns agree; its effect on a caller.
  bool has_return_depth() const { return return_depth_known; }
  int get_return_depth() const { return return_depth; }
  // The proven bounds of the stack bytes the function touches, around its frame.
  int get_low() const { return low; }
  int get_high() const { return high; }

  // True when running the function from its instruction `from` with the stack pointer at
  // `sp` keeps every access inside a stack of `stack_size` bytes, so no instruction needs a
  // check of its own.
  bool fits(const vm_insn& from, int sp, int stack_size) const
  {
    // The frame must lie in [-low, stack_size - high]: one unsigned comparison, once the span
    // is known to fit the stack (an unproven function's never does).
    const int frame = sp - from.depth;
    return span <= stack_size && static_cast<unsigned>(frame + low) <= static_cast<unsigned>(stack_size - span);
  }

private:
  // What an instruction does to the stack and where control goes next, for the proof.
  struct effect
  {
    int need = 0;  // bytes that must lie below the stack pointer
    int delta = 0; // change of the stack pointer; for a call of unknown effect, a guess
    // A call whose effect the code around it decides: the depths its paths meet at.
    bool unknown = false;
    bool local = false;
    int local_low = 0; // bytes [local_low, local_high) around the stack pointer
    int local_high = 0;
    bool falls_through = true;
    bool branches = false;
    bool returns = false;
  };

  // Decodes instruction `at` into `insn` and its effect into `e`, which starts as a fresh effect;
  // a branch's offset is left as the code word it goes to.
  void decode(const vm_executable& exe, int at, vm_insn& insn, effect& e) const;
  void prove(const std::vector<effect>& effects, bool one_frame);
  // Each proof walks the paths, then settles: false when paths disagree.
  bool prove_one_frame(const std::vector<effect>& effects);
  bool prove_frames(const std::vector<effect>& effects);
  // Sets the depth of every reached instruction and the bounds; `depth_of(i, d)` gives 0 for
  // an instruction no path reaches, 1 with its depth, -1 when its depth is not known.
  template <class depth_fn>
  bool settle(const std::vector<effect>& effects, depth_fn depth_of);

  std::vector<vm_insn> insns;
  std::vector<int> words;
  // The instruction index of each code word that starts one, else -1.
  std::vector<int> starts;
  bool proven = false;
  bool return_depth_known = false;
  int return_depth = 0;
  int low = 0;
  int high = 0;
  // high - low once proven, else more than any stack.
  int span = std::numeric_limits<int>::max();
};
