#pragma once

#include <cstdint>

// The instruction set of compiled scripts. An instruction is an opcode word (opcode in
// bits 15-8, size flag in bit 7, addressing mode in bits 6-0), an optional size word and
// an operand of 0, 1 or 2 words decided by the mode.
enum vm_opcode : std::uint8_t
{
  OP_ADD = 0,
  OP_AND = 1,
  OP_BF = 2,
  OP_BRA = 3,
  OP_BSL = 4,
  OP_BST = 5,
  OP_SPN = 6,
  OP_SPL = 7,
  OP_DEC = 8,
  OP_DIV = 9,
  OP_DUP = 10,
  OP_EQ = 11,
  OP_GE = 12,
  OP_GT = 13,
  OP_INC = 14,
  OP_KIL = 15,
  OP_LE = 16,
  OP_LAND = 17,
  OP_LNOT = 18,
  OP_LOR = 19,
  OP_LT = 20,
  OP_MOD = 21,
  OP_MUL = 22,
  OP_NE = 23,
  OP_NEG = 24,
  OP_NOP = 25,
  OP_NOT = 26,
  OP_OR = 27,
  OP_POP = 28,
  OP_PSH = 29,
  OP_RET = 30,
  OP_SHL = 31,
  OP_SHR = 32,
  OP_STK = 33,
  OP_SUB = 34,
  OP_XOR = 35,
  OP_SEQ = 36,
  OP_SNE = 37,
  OP_NOP2 = 38,
  OP_NOP3 = 39,
  OP_SAND = 40,
  OP_SOR = 41,
  OP_EVT = 42,
  OP_SEVT = 43,
  OP_EVT1 = 44,
  OP_SEVT1 = 45,
  OP_KL2 = 46,
  OP_COUNT = 47
};

// Addressing modes.
enum vm_mode : std::uint8_t
{
  MODE_STACK = 0,
  MODE_IMMEDIATE = 1,
  MODE_REVERSED = 2,
  MODE_STRING = 3,
  MODE_OFFSET = 4,
  MODE_OFFSET2 = 5,
  MODE_LOCAL = 6,
  MODE_MEMBER = 7,
  MODE_STATIC = 8,
  MODE_FUNCTION = 9,
  MODE_LIBRARY = 10,
  MODE_OBJECT = 11,
  MODE_APP_SIGNAL = 15,
  MODE_OBJECT_SIGNAL = 16
};

constexpr std::uint16_t vm_size_flag = 0x80;
constexpr std::uint16_t vm_mode_mask = 0x7F;

// Operand words that an addressing mode carries.
constexpr int vm_operand_words(int mode)
{
  switch (mode)
  {
  case 1:
  case 2:
  case 3:
  case 8:
  case 9:
  case 10:
  case 11:
    return 2;
  case 4:
  case 5:
  case 6:
  case 7:
  case 15:
  case 16:
    return 1;
  default:
    return 0;
  }
}

// Words of the instruction whose opcode word is `word`, from its size flag and mode.
constexpr int vm_counted_instruction_words(std::uint16_t word)
{
  return 1 + ((word & vm_size_flag) ? 1 : 0) + vm_operand_words(word & vm_mode_mask);
}

// The same for each low byte of an opcode word: every walk of the code steps by it, and a
// look-up costs less than the mode's switch.
struct vm_instruction_lengths
{
  std::uint8_t words[256] = {};
  constexpr vm_instruction_lengths()
  {
    for (int low = 0; low < 256; ++low)
      words[low] = static_cast<std::uint8_t>(vm_counted_instruction_words(static_cast<std::uint16_t>(low)));
  }
};
inline constexpr vm_instruction_lengths vm_instruction_length_table{};

// Words of the instruction whose opcode word is `word`.
constexpr int vm_instruction_words(std::uint16_t word) { return vm_instruction_length_table.words[word & 0xFF]; }

constexpr std::uint16_t vm_opcode_word(int op, int mode, bool sized)
{
  return static_cast<std::uint16_t>((op << 8) | (sized ? vm_size_flag : 0) | (mode & vm_mode_mask));
}

// The instructions whose operand names a script function.
constexpr bool vm_is_function_op(int op)
{
  switch (op)
  {
  case OP_BST:
  case OP_SPN:
  case OP_SPL:
  case OP_EVT:
  case OP_SEVT:
  case OP_EVT1:
  case OP_SEVT1:
  case OP_KL2:
    return true;
  default:
    return false;
  }
}
