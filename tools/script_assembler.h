#pragma once

#include <string>

// Writes compiled-script fixtures from a readable text: an SX file (binary and text forms)
// and its code image. It is a fixture writer, not a compiler of the script language.
//
//   # comment
//   object NAME [global]          a script object; ordinary unless "global"
//   static BYTES                  static block size (default 0)
//   data BYTES                    instance block size (default 0)
//   function NAME(TYPE,...) [params BYTES] [codesize BYTES] [codeoffset BYTES]
//     LABEL:
//     MNEMONIC [MODE] [size N] OPERANDS
//     word 0xNNNN                 a raw code word
//   end
//
// Mnemonics are the opcode names in lower case without "OP_" (add, bf, psh, ...), or
// "op N" for a raw opcode. Modes: stack imm rev str off off2 local member static func lib
// obj appsig objsig, or "mode N"; the default is lib for bsl, func for bst spn spl evt sevt
// evt1 sevt1 kl2, off for bf bra stk, stack otherwise. Operands by mode: imm/rev a number
// or 0x bits; str "text"; off/off2 a label or a byte offset; local/member an offset;
// static OBJECT OFFSET; func OBJECT FUNCTION (name or index); lib TYPE "SIGNATURE";
// obj TYPE NAME; appsig/objsig SIGNAL. Parameter bytes default to 4 per parameter (12 for
// vector3d) plus 4 for the instance pointer of an ordinary object's functions.
struct script_assembly
{
  std::string sx;      // binary chunk file
  std::string sx_text; // the same items as a text chunk file
  std::string code;    // the code image
  std::string error;   // empty when the text assembled
};

script_assembly assemble_script(const std::string& source);
