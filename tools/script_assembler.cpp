/*
 * Turns fixture text into a binary chunk file, the same items as text, and a code image.
 * read_lines feeds the tokens of each line, with included files in place, to one assembler, which
 * appends code words to the current function. Branch distances and function indices may refer
 * forward, so they start as zero and resolve patches them after the last line. Then the strings
 * are numbered and the functions written in order, their words joining the code image. Faults
 * travel as exceptions to assemble_script, which turns them into the error text.
 */
#include "tools/script_assembler.h"

#include "console/byte_order.h"
#include "script/global_library.h"
#include "game/library_declarations.h"
#include "script/vm_opcodes.h"

#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace
{
struct failure : std::runtime_error
{
  using std::runtime_error::runtime_error;
};

// A branch whose label may stand further on. It keeps its source line because an unknown label
// shows only in resolve, when reading has finished.
struct pending_word
{
  int at;             // word index of the operand
  int instruction_end; // word index after the instruction
  std::string label;
  std::string where;
};

// A call whose callee may be defined later in the text; resolve fills in the word after at.
struct pending_function
{
  int at; // word index of the operand's first word
  std::string object;
  std::string function;
  std::string where;
};

struct function_text
{
  std::string name;
  std::vector<std::string> parameter_types;
  // An option left unset is worked out by write_function. A set one replaces the number written to
  // the chunk file and leaves the assembled words as they are.
  std::optional<int> parameter_bytes;
  std::optional<int> code_size;
  std::optional<std::uint32_t> code_offset;
  std::vector<std::string> link_strings;
  std::vector<std::uint16_t> code;
  std::map<std::string, int> labels;
  std::vector<pending_word> branches;
  std::vector<pending_function> calls;

  // Strings are numbered per function: code words hold a position in this list, not in the file's
  // string table, and write_function lists the table index for each position. A repeated string
  // gets its first position again.
  std::uint16_t link(const std::string& s)
  {
    for (std::size_t i = 0; i < link_strings.size(); ++i)
      if (link_strings[i] == s)
        return static_cast<std::uint16_t>(i);
    link_strings.push_back(s);
    return static_cast<std::uint16_t>(link_strings.size() - 1);
  }
};

struct object_text
{
  std::string name;
  bool global = false;
  int static_size = 0;
  int data_size = 0;
  std::vector<function_text> functions;
};

// Quoted tokens keep their quotes and may hold spaces or '#'. Outside quotes a '#' starts a
// comment only where a token would begin, so a#b stays one token.
std::vector<std::string> tokens_of(const std::string& line)
{
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size())
  {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')
      ++i;
    else if (line[i] == '#')
      break;
    else if (line[i] == '"')
    {
      const std::size_t end = line.find('"', i + 1);
      if (end == std::string::npos)
        throw failure("unterminated string");
      out.push_back(line.substr(i, end - i + 1));
      i = end + 1;
    }
    else
    {
      std::size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
        ++end;
      out.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return out;
}

std::string unquoted(const std::string& t)
{
  return t.size() >= 2 && t.front() == '"' && t.back() == '"' ? t.substr(1, t.size() - 2) : t;
}

// Base 0 lets the prefix choose: 16 and 0x10 are both sixteen, while 010 is eight. An empty token
// is tested apart, because strtol stops at its end just as it does after a good number.
long integer(const std::string& t)
{
  char* end = nullptr;
  const long v = std::strtol(t.c_str(), &end, 0);
  if (t.empty() || *end)
    throw failure("number expected: " + t);
  return v;
}

// A number that must fit its field; one that does not is refused, never cut.
long integer_in(const std::string& t, long low, long high, const char* what)
{
  const long v = integer(t);
  if (v < low || v > high)
    throw failure(std::string(what) + " " + t + " does not fit (" + std::to_string(low) + " to " +
                  std::to_string(high) + ")");
  return v;
}

// One 16-bit code word, written signed or unsigned.
std::uint16_t code_word(const std::string& t)
{
  // The range joins the signed and unsigned ones, so -1 and 65535 both give 0xFFFF.
  return static_cast<std::uint16_t>(integer_in(t, -32768, 65535, "operand"));
}

// A token starting with 0x is taken as the bits themselves, anything else as a float value: 1 and
// 0x3F800000 give the same word, but 0x10 is not sixteen.
std::uint32_t float_bits(const std::string& t)
{
  if (t.rfind("0x", 0) == 0)
    return static_cast<std::uint32_t>(std::strtoul(t.c_str(), nullptr, 16));
  char* end = nullptr;
  const float v = std::strtof(t.c_str(), &end);
  if (t.empty() || *end)
    throw failure("number expected: " + t);
  return std::bit_cast<std::uint32_t>(v);
}

const std::map<std::string, int>& opcodes()
{
  static const std::map<std::string, int> table = {
    {"add", OP_ADD}, {"and", OP_AND},   {"bf", OP_BF},     {"bra", OP_BRA},     {"bsl", OP_BSL},   {"bst", OP_BST},
    {"spn", OP_SPN}, {"spl", OP_SPL},   {"dec", OP_DEC},   {"div", OP_DIV},     {"dup", OP_DUP},   {"eq", OP_EQ},
    {"ge", OP_GE},   {"gt", OP_GT},     {"inc", OP_INC},   {"kil", OP_KIL},     {"le", OP_LE},     {"land", OP_LAND},
    {"lnot", OP_LNOT}, {"lor", OP_LOR}, {"lt", OP_LT},     {"mod", OP_MOD},     {"mul", OP_MUL},   {"ne", OP_NE},
    {"neg", OP_NEG}, {"nop", OP_NOP},   {"not", OP_NOT},   {"or", OP_OR},       {"pop", OP_POP},   {"psh", OP_PSH},
    {"ret", OP_RET}, {"shl", OP_SHL},   {"shr", OP_SHR},   {"stk", OP_STK},     {"sub", OP_SUB},   {"xor", OP_XOR},
    {"seq", OP_SEQ}, {"sne", OP_SNE},   {"sand", OP_SAND}, {"sor", OP_SOR},     {"evt", OP_EVT},   {"sevt", OP_SEVT},
    {"evt1", OP_EVT1}, {"sevt1", OP_SEVT1}, {"kl2", OP_KL2}};
  return table;
}

const std::map<std::string, int>& modes()
{
  static const std::map<std::string, int> table = {
    {"stack", MODE_STACK},   {"imm", MODE_IMMEDIATE}, {"rev", MODE_REVERSED},     {"str", MODE_STRING},
    {"off", MODE_OFFSET},    {"off2", MODE_OFFSET2},  {"local", MODE_LOCAL},      {"member", MODE_MEMBER},
    {"static", MODE_STATIC}, {"func", MODE_FUNCTION}, {"lib", MODE_LIBRARY},      {"obj", MODE_OBJECT},
    {"appsig", MODE_APP_SIGNAL}, {"objsig", MODE_OBJECT_SIGNAL}};
  return table;
}

// The type global functions belong to.
const char global_type_name[] = "_global_slc";

int default_mode(int op)
{
  if (vm_is_function_op(op))
    return MODE_FUNCTION;
  switch (op)
  {
  case OP_BSL:
    return MODE_LIBRARY;
  case OP_BF:
  case OP_BRA:
  case OP_STK:
    return MODE_OFFSET;
  default:
    return MODE_STACK;
  }
}

// Holds the state of one source text across its lines: the objects read so far and the function
// that takes the next words. The code is complete only after resolve has run, once, behind the
// last line.
class assembler
{
public:
  std::vector<object_text> objects;
  // The line being read: "line N", in an included file "FILE line N".
  std::string where;

  // Directives are tested before labels and mnemonics. A label records the index of the next word
  // to be added, so it may also stand at the very end of a function. Missing words make t.at throw
  // std::out_of_range, which assemble_script reports like a failure.
  void line(const std::vector<std::string>& t)
  {
    if (t.empty())
      return;
    const std::string& head = t[0];
    if (head == "object")
      begin_object(t);
    else if (head == "static" || head == "data")
      block_size(t);
    else if (head == "function")
      begin_function(t);
    else if (head == "end")
      current = nullptr;
    else if (!current)
      throw failure("instruction outside a function: " + head);
    else if (head.back() == ':' && t.size() == 1)
      current->labels[head.substr(0, head.size() - 1)] = static_cast<int>(current->code.size());
    else if (head == "word")
      current->code.push_back(code_word(t.at(1)));
    else
      instruction(t);
  }

  void resolve()
  {
    for (object_text& o : objects)
      for (function_text& f : o.functions)
      {
        for (const pending_word& b : f.branches)
        {
          auto it = f.labels.find(b.label);
          if (it == f.labels.end())
            throw failure(b.where + ": unknown label " + b.label);
          // Distances count bytes from the end of the instruction. A branch at word 0 with its
          // operand at word 1 ends at word 2: a label at word 5 gives (5 - 2) * 2 = 6, one at word
          // 0 gives -4, stored as 0xFFFC.
          const int distance = (it->second - b.instruction_end) * 2;
          if (distance < -32768 || distance > 32767)
            throw failure(b.where + ": branch to " + b.label + " is " +
                          std::to_string(distance) + " bytes away (-32768 to 32767)");
          f.code[static_cast<std::size_t>(b.at)] = static_cast<std::uint16_t>(distance);
        }
        // The first operand word already holds the object's link index, hence the + 1.
        for (const pending_function& c : f.calls)
          f.code[static_cast<std::size_t>(c.at) + 1] = function_index(c);
      }
  }

private:
  object_text& object()
  {
    if (objects.empty())
      throw failure("no object");
    return objects.back();
  }

  void begin_object(const std::vector<std::string>& t)
  {
    object_text o;
    o.name = t.at(1);
    o.global = t.size() > 2 && t[2] == "global";
    objects.push_back(o);
    // Closes the function of the previous object, so an instruction before the next function line
    // is refused instead of being added there.
    current = nullptr;
  }

  void block_size(const std::vector<std::string>& t)
  {
    (t[0] == "static" ? object().static_size : object().data_size) = static_cast<int>(integer(t.at(1)));
  }

  // The signature must be one token, so it has no spaces: f(num,str) gives the name f and the
  // types num and str, and f() gives no types. Calls find the function by the name before the
  // parenthesis.
  void begin_function(const std::vector<std::string>& t)
  {
    function_text f;
    const std::string& sig = t.at(1);
    const std::size_t open = sig.find('(');
    if (open == std::string::npos || sig.back() != ')')
      throw failure("function signature expected: " + sig);
    f.name = sig.substr(0, open);
    std::string types = sig.substr(open + 1, sig.size() - open - 2);
    for (std::size_t start = 0; !types.empty() && start <= types.size();)
    {
      // Without a further comma the count passed to substr runs past the end, which takes the rest
      // as the last type.
      const std::size_t comma = types.find(',', start);
      f.parameter_types.push_back(types.substr(start, comma - start));
      if (comma == std::string::npos)
        break;
      start = comma + 1;
    }
    for (std::size_t i = 2; i + 1 < t.size(); i += 2)
    {
      const long v = integer(t[i + 1]);
      if (t[i] == "params")
        f.parameter_bytes = static_cast<int>(v);
      else if (t[i] == "codesize")
        f.code_size = static_cast<int>(v);
      else if (t[i] == "codeoffset")
        f.code_offset = static_cast<std::uint32_t>(v);
      else
        throw failure("unknown function option " + t[i]);
    }
    object().functions.push_back(f);
    // Adding a function can move the stored ones, so the pointer is taken afresh after push_back.
    current = &object().functions.back();
  }

  void put32(std::uint32_t v)
  {
    current->code.push_back(static_cast<std::uint16_t>(v >> 16));
    current->code.push_back(static_cast<std::uint16_t>(v));
  }

  // Reads the opcode, then an optional mode, then operands, among which size may stand anywhere.
  // Words go out as opcode, size if given, then operands. A first operand spelled like a mode is
  // read as the mode.
  void instruction(const std::vector<std::string>& t)
  {
    std::size_t i = 1;
    int op;
    if (t[0] == "op")
      op = static_cast<int>(integer_in(t.at(i++), 0, 255, "opcode"));
    else if (auto it = opcodes().find(t[0]); it != opcodes().end())
      op = it->second;
    else
      throw failure("unknown mnemonic " + t[0]);
    int mode = default_mode(op);
    if (i < t.size() && t[i] == "mode")
    {
      mode = static_cast<int>(integer_in(t.at(i + 1), 0, vm_mode_mask, "mode"));
      i += 2;
    }
    else if (i < t.size() && modes().count(t[i]))
      mode = modes().at(t[i++]);
    std::optional<int> size;
    std::vector<std::string> operands;
    for (; i < t.size(); ++i)
      if (t[i] == "size")
        size = code_word(t.at(++i));
      else
        operands.push_back(t[i]);
    current->code.push_back(vm_opcode_word(op, mode, size.has_value()));
    if (size)
      current->code.push_back(static_cast<std::uint16_t>(*size));
    // Taken after the opcode and size words but before the operands, so vm_operand_words must
    // agree with the number of words each case below adds; otherwise branch distances shift.
    const int instruction_end = static_cast<int>(current->code.size()) + vm_operand_words(mode);
    const auto arg = [&](std::size_t k) -> const std::string& {
      if (k >= operands.size())
        throw failure("missing operand for " + t[0]);
      return operands[k];
    };
    switch (mode)
    {
    case MODE_IMMEDIATE:
    case MODE_REVERSED:
      put32(float_bits(arg(0)));
      break;
    case MODE_STRING:
      // The link index fills the high word and the low word is zero.
      put32(std::uint32_t{current->link(unquoted(arg(0)))} << 16);
      break;
    case MODE_OFFSET:
    case MODE_OFFSET2:
    case MODE_LOCAL:
    case MODE_MEMBER:
      // The comparison relies on the numeric order of the mode constants. A label used as an
      // operand must begin with a letter or underscore; anything else is read as a number.
      if (mode <= MODE_OFFSET2 && !arg(0).empty() && (std::isalpha(static_cast<unsigned char>(arg(0)[0])) || arg(0)[0] == '_'))
      {
        current->branches.push_back(
            pending_word{static_cast<int>(current->code.size()), instruction_end, arg(0), where});
        current->code.push_back(0);
      }
      else
        current->code.push_back(code_word(arg(0)));
      break;
    case MODE_STATIC:
      current->code.push_back(current->link(arg(0)));
      current->code.push_back(code_word(arg(1)));
      break;
    case MODE_FUNCTION:
      // The position is recorded before the two words are added, so it points at the object's
      // word.
      current->calls.push_back(pending_function{static_cast<int>(current->code.size()), arg(0), arg(1), where});
      current->code.push_back(current->link(arg(0)));
      current->code.push_back(0);
      break;
    case MODE_LIBRARY:
      if (operands.size() == 1)
      {
        const std::string signature = unquoted(arg(0));
        if (!find_library_declaration(global_type_name, signature))
          throw failure("unknown library function " + signature);
        current->code.push_back(current->link(global_type_name));
        current->code.push_back(current->link(signature));
        break;
      }
      // After this check the two names are linked just as for MODE_OBJECT, type first and
      // signature second.
      if (is_declared_type(unquoted(arg(0))) && !find_library_declaration(unquoted(arg(0)), unquoted(arg(1))))
        throw failure("unknown library function " + unquoted(arg(0)) + " " + unquoted(arg(1)));
      [[fallthrough]];
    case MODE_OBJECT:
      current->code.push_back(current->link(unquoted(arg(0))));
      current->code.push_back(current->link(unquoted(arg(1))));
      break;
    case MODE_APP_SIGNAL:
    case MODE_OBJECT_SIGNAL:
      current->code.push_back(current->link(arg(0)));
      break;
    default:
      for (int w = 0; w < vm_operand_words(mode); ++w)
        current->code.push_back(code_word(arg(static_cast<std::size_t>(w))));
      break;
    }
  }

  // Gives the callee's position within its object, so reordering functions changes the indices of
  // calls made by name.
  std::uint16_t function_index(const pending_function& c) const
  {
    try
    {
      // A numeric index returns before the search, so its object need not be defined in the text.
      if (!c.function.empty() && std::isdigit(static_cast<unsigned char>(c.function[0])))
        return static_cast<std::uint16_t>(integer_in(c.function, 0, 65535, "function index"));
    }
    catch (const failure& e)
    {
      // The line being read is no longer known during resolve, so the call's own is put in front.
      throw failure(c.where + ": " + e.what());
    }
    for (const object_text& o : objects)
      if (o.name == c.object)
        for (std::size_t k = 0; k < o.functions.size(); ++k)
          if (o.functions[k].name == c.function)
            return static_cast<std::uint16_t>(k);
    throw failure(c.where + ": unknown function " + c.object + " " + c.function);
  }

  function_text* current = nullptr;
};

// Writes the same items in both chunk-file forms.
class sx_writer
{
public:
  sx_writer() : binary("FBIN") {}

  void keyword(const std::string& k)
  {
    // Cutting at 15 characters leaves at least one zero byte in the 16-byte field; the text form
    // keeps the whole word.
    std::string padded = k.substr(0, 15);
    padded.resize(16, '\0');
    binary += padded;
    text += k + "\n";
  }
  void whole(std::int64_t v)
  {
    // The binary form keeps the low 32 bits, high byte first, while the text form shows the signed
    // number: -1 becomes FF FF FF FF and "-1".
    char b[4];
    put_be_u32(b, static_cast<std::uint32_t>(v));
    binary.append(b, 4);
    text += std::to_string(v) + "\n";
  }
  void string(const std::string& s)
  {
    // The length goes to the binary form alone; whole would also add a line to the text form.
    whole_bytes(static_cast<std::uint32_t>(s.size()));
    binary += s;
    text += "\"" + s + "\"\n";
  }

  std::string binary;
  std::string text;

private:
  void whole_bytes(std::uint32_t v)
  {
    char b[4];
    put_be_u32(b, v);
    binary.append(b, 4);
  }
};

int type_size(const std::string& type) { return 4 * script_type_slots(type); }

// Numbers strings in the order they are first asked for; asking again returns the same index.
class string_table
{
public:
  std::uint32_t index(const std::string& s)
  {
    auto [it, added] = positions.emplace(s, static_cast<std::uint32_t>(strings.size()));
    if (added)
      strings.push_back(s);
    return it->second;
  }
  std::vector<std::string> strings;

private:
  std::map<std::string, std::uint32_t> positions;
};

// Must visit each string that is later written by index. The table is written before the objects,
// so a string first met in write_function would get an index past the written count.
void gather_strings(const std::vector<object_text>& objects, string_table& table)
{
  for (const object_text& o : objects)
  {
    table.index(o.name);
    for (const function_text& f : o.functions)
    {
      table.index(f.name);
      for (const std::string& p : f.parameter_types)
        table.index(p);
      for (const std::string& s : f.link_strings)
        table.index(s);
    }
  }
}

void write_function(sx_writer& w, string_table& table, const object_text& o, const function_text& f,
                    std::uint32_t offset)
{
  w.keyword("xecutabl");
  w.whole(table.index(f.name));
  // Starts with the instance pointer of an ordinary object's function: f(num,vector3d) takes 4 + 4
  // + 12 = 20 bytes there and 16 in a global object.
  int bytes = o.global ? 0 : 4;
  if (!f.parameter_types.empty())
  {
    w.keyword("Nparms");
    w.whole(static_cast<std::int64_t>(f.parameter_types.size()));
    for (const std::string& p : f.parameter_types)
    {
      w.whole(table.index(p));
      bytes += type_size(p);
    }
  }
  w.keyword("parmsize");
  w.whole(f.parameter_bytes.value_or(bytes));
  w.keyword("Nstrings");
  w.whole(static_cast<std::int64_t>(f.link_strings.size()));
  for (const std::string& s : f.link_strings)
    w.whole(table.index(s));
  w.keyword("codesiz");
  w.whole(f.code_size.value_or(static_cast<int>(f.code.size() * 2)));
  w.keyword("code");
  w.whole(f.code_offset.value_or(offset));
}

// The main source is depth 0, so files may nest eight deep; a file that includes itself ends in a
// failure instead of endless recursion.
constexpr int max_include_depth = 8;

// The lines of a source, each "include FILE" line giving way to the lines of FILE.
void read_lines(assembler& a, const std::string& source, const std::string& name,
                const script_include_reader& includes, int depth)
{
  std::istringstream lines(source);
  std::string line;
  int number = 0;
  while (std::getline(lines, line))
  {
    // Set before the line is split, so an unterminated string is reported with its own line. It is
    // set again for each line, which restores the outer position after an include.
    a.where = (name.empty() ? std::string() : name + " ") + "line " + std::to_string(++number);
    const std::vector<std::string> t = tokens_of(line);
    if (t.empty() || t[0] != "include")
    {
      a.line(t);
      continue;
    }
    if (t.size() != 2)
      throw failure("include takes one file name");
    const std::string file = unquoted(t[1]);
    if (depth >= max_include_depth)
      throw failure("includes nest deeper than " + std::to_string(max_include_depth) + " at " + file);
    std::string text;
    // An empty reader is tested first, since calling an empty std::function throws.
    if (!includes || !includes(file, text))
      throw failure("cannot read the included file " + file);
    read_lines(a, text, file, includes, depth + 1);
  }
}
} // namespace

script_assembly assemble_script(const std::string& source, const script_include_reader& includes)
{
  script_assembly out;
  assembler a;
  try
  {
    read_lines(a, source, std::string(), includes, 0);
    // Faults found by resolve carry their own line; the last line read would otherwise be put in
    // front of them.
    a.where.clear();
    a.resolve();
  }
  catch (const std::exception& e)
  {
    out.error = (a.where.empty() ? std::string() : a.where + ": ") + e.what();
    return out;
  }
  string_table table;
  gather_strings(a.objects, table);
  sx_writer w;
  w.keyword("strngtbl");
  w.whole(static_cast<std::int64_t>(table.strings.size()));
  for (const std::string& s : table.strings)
    w.string(s);
  w.keyword("scrobjs");
  for (const object_text& o : a.objects)
  {
    w.keyword("scrobj");
    w.whole(table.index(o.name));
    w.keyword(o.global ? "global" : "standard");
    w.keyword("statsize");
    w.whole(o.static_size);
    w.keyword("datasize");
    w.whole(o.data_size);
    w.keyword("Nfuncs");
    w.whole(static_cast<std::int64_t>(o.functions.size()));
    for (const function_text& f : o.functions)
    {
      // The image's size before this function's words are added is its default code offset, in
      // bytes.
      write_function(w, table, o, f, static_cast<std::uint32_t>(out.code.size()));
      for (std::uint16_t word : f.code)
      {
        // Code words are stored high byte first.
        out.code.push_back(static_cast<char>(word >> 8));
        out.code.push_back(static_cast<char>(word));
      }
    }
  }
  w.keyword("chunkend");
  out.sx = w.binary;
  out.sx_text = w.text;
  return out;
}
