#pragma once

#include <functional>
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
//   include FILE                  the lines of FILE in place (its faults name FILE)
//
// Mnemonics are the opcode names in lower case without "OP_" (add, bf, psh, ...), or
// "op N" for a raw opcode. Modes: stack imm rev str off off2 local member static func lib
// obj appsig objsig, or "mode N"; the default is lib for bsl, func for bst spn spl evt sevt
// evt1 sevt1 kl2, off for bf bra stk, stack otherwise. Operands by mode: imm/rev a number
// or 0x bits; str "text"; off/off2 a label or a byte offset; local/member an offset;
// static OBJECT OFFSET; func OBJECT FUNCTION (name or index, defined anywhere in the text);
// lib "SIGNATURE" for a global script function or lib TYPE "SIGNATURE" for a function of a
// type, taken as written; obj TYPE NAME; appsig/objsig SIGNAL. Parameter bytes default to
// the slots of the parameters' types (3 for vector3d, 1 for every other type, 4 bytes
// each) plus 4 for the instance pointer of an ordinary object's functions.
//
// A global function called by its signature alone must be declared: every registered one
// is, with the type of what it leaves on the stack (game/library_declarations.h). A call
// of a member function names its type, "bsl vector3d \"length()\"": the object lies lowest,
// then the arguments. For "vector3d", the lists and their iterators, whose functions are all
// declared, a signature the type lacks is refused; other types are taken as written. A call
// takes the object's and the arguments' slots off the stack and leaves the result's. The retired "disable_jorby_cam_interp(num)",
// "text_width(str)" and "load_demo(str,str)" remove their arguments like every other
// function and leave nothing, so a script stays balanced against these declarations.
struct script_assembly
{
  std::string sx;      // binary chunk file
  std::string sx_text; // the same items as a text chunk file
  std::string code;    // the code image
  std::string error;   // empty when the text assembled
};

// Gives the text of an included file by the name its "include" line has; false when none.
using script_include_reader = std::function<bool(const std::string& name, std::string& text)>;

// Without a reader every "include" line is refused.
script_assembly assemble_script(const std::string& source, const script_include_reader& includes = {});
