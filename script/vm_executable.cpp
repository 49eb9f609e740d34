/*
 * Reads compiled script functions, checks their code and links it into the form the interpreter
 * runs. The reader fills in the name, parameters and link strings, and only then calls set_code,
 * because the code check measures string operands against the link strings already added. _link
 * later rewrites those operands in place, relying on the ranges the check proved, and passes the
 * words to the decoder. A fault in the code goes through refuse to the owning script object, while
 * a name that is merely not found links as 0.
 */
#include "script/vm_executable.h"

#include "core/chunk_file.h"
#include "core/signal.h"
#include "core/error.h"
#include "script/script_manager.h"
#include "script/script_object.h"
#include "script/vm_opcodes.h"
#include "script/vm_thread.h"

#include <cstring>
#include <string>
#include <string_view>

so_data_block::so_data_block(int size) { init(size); }

// Only whole groups of four bytes get the pattern; a tail of one to three bytes stays zero. With
// size 10, bytes 0 to 7 hold the pattern and bytes 8 and 9 are 0. A negative size gives an empty
// block.
void so_data_block::init(int size)
{
  bytes.assign(static_cast<std::size_t>(size > 0 ? size : 0), 0);
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
    std::memcpy(&bytes[i], &script_unset_pattern, 4);
}

void so_data_block::clear() { bytes.clear(); }

char* so_data_block::at(int offset, int len)
{
  // Subtracting len from the size, rather than adding it to offset, keeps a huge offset from
  // overflowing. A len beyond the block makes the right side negative, so every offset fails. The
  // empty test covers offset 0 with len 0, where there is no element to point at.
  if (offset < 0 || len < 0 || offset > get_size() - len || bytes.empty())
    return nullptr;
  return &bytes[static_cast<std::size_t>(offset)];
}

vm_executable::vm_executable(script_object* owner_) : owner(owner_) {}

void vm_executable::make_full_name()
{
  std::string text = name.c_str();
  text += '(';
  for (std::size_t i = 0; i < parameter_types.size(); ++i)
  {
    // The comma is written before the null test, so a missing type still holds its place: a
    // function f with a missing first type and a second type num becomes f(,num).
    if (i)
      text += ',';
    if (parameter_types[i])
      text += parameter_types[i]->get_name().c_str();
  }
  text += ')';
  full_name = stringx(text.c_str());
}

void vm_executable::refuse(const stringx& what) { owner->refuse(full_name, what.c_str()); }

stringx vm_executable::code_file_name() const
{
  const script_manager* manager = owner ? owner->get_manager() : nullptr;
  return manager ? manager->get_code_name() : stringx();
}

bool vm_executable::set_code(const std::uint8_t* image, std::size_t image_size, std::uint32_t offset, int size)
{
  code.clear();
  counts = code_counts{};
  const std::size_t start = offset & ~1u;
  // The start test comes first because the subtraction after it is unsigned and would wrap.
  // Lengths are compared in words, so an odd last byte is dropped: with a 10-byte image and offset
  // 5, start is 4 and three words remain, so sizes 6 and 7 pass and 8 is refused.
  if (size < 0 || !image || start > image_size || static_cast<std::size_t>(size / 2) > (image_size - start) / 2)
  {
    refuse(stringx(stringx::fmtd, "code range %u+%d lies outside the code image %s (%u bytes)",
                   static_cast<unsigned>(offset), size, code_file_name().c_str(), static_cast<unsigned>(image_size)));
    return false;
  }
  code.resize(static_cast<std::size_t>(size / 2));
  // The image stores each word high byte first; building it by shifts gives the same value on any
  // host.
  for (std::size_t i = 0; i < code.size(); ++i)
    code[i] = static_cast<std::uint16_t>((image[start + 2 * i] << 8) | image[start + 2 * i + 1]);
  if (check_code())
    return true;
  // Rejected code is dropped along with its counts, so a later _link finds no instruction to walk.
  code.clear();
  counts = code_counts{};
  return false;
}

namespace
{
// Modes whose operand linking replaces; an offset cannot be taken from these.
bool is_linked_mode(int mode)
{
  return mode == MODE_STRING || (mode >= MODE_STATIC && mode <= MODE_OBJECT) || mode == MODE_APP_SIGNAL ||
         mode == MODE_OBJECT_SIGNAL;
}
} // namespace

// Works in two passes. The first walks the instructions, marks where each starts and checks
// operands; the second checks branches, since a forward target is not marked until the walk has
// passed it.
bool vm_executable::check_code()
{
  const int words = get_code_words();
  // Kept from check to check, so checking allocates only when a function is the longest yet.
  thread_local std::vector<std::uint8_t> starts;
  thread_local std::vector<int> offsets;
  starts.assign(code.size(), 0);
  offsets.clear();
  // Held in locals: a store to `starts` could alias the vectors' own fields, which would
  // otherwise be read again for every instruction.
  const std::uint16_t* const words_at = code.data();
  std::uint8_t* const started = starts.data();
  const int strings = static_cast<int>(link_strings.size());
  code_counts counted;
  const auto bad = [this](const char* what, int at) {
    refuse(stringx(stringx::fmtd, "%s at word %d of the code image %s", what, at, code_file_name().c_str()));
    return false;
  };
  // Returns true for a good index and false after reporting a bad one, so callers negate it.
  const auto bad_index = [&](int index, int at) {
    return index >= strings ? bad("link string index out of range", at) : true;
  };
  for (int at = 0; at < words;)
  {
    const std::uint16_t word = words_at[at];
    const int len = vm_instruction_words(word);
    // This must come before any read of the size word or operand, which could otherwise lie past
    // the last word.
    if (len > words - at)
      return bad("instruction runs past the end of the code", at);
    started[at] = 1;
    ++counted.instructions;
    const int op = word >> 8;
    if (op >= OP_COUNT)
      return bad(stringx(stringx::fmtd, "unknown opcode %d", op).c_str(), at);
    const int mode = word & vm_mode_mask;
    const int operand = at + 1 + ((word & vm_size_flag) ? 1 : 0);
    if ((word & vm_size_flag) && words_at[at + 1] > vm_thread::stack_size)
      return bad("size larger than a thread's stack", at);
    if (op == OP_BSL && mode != MODE_LIBRARY)
      return bad("library call without a library function operand", at);
    if (vm_is_function_op(op) && mode != MODE_FUNCTION)
      return bad("script call without a function operand", at);
    // Linking would overwrite an offset held in a linked mode. Only branches are kept for the
    // second pass, because the operand of OP_STK is a stack adjustment and has no target.
    if ((op == OP_BF || op == OP_BRA || op == OP_STK) && vm_operand_words(mode))
    {
      if (is_linked_mode(mode))
        return bad("offset operand in a linked addressing mode", at);
      if (op != OP_STK)
        offsets.push_back(at);
    }
    if (is_linked_mode(mode) && !bad_index(words_at[operand], at))
      return false;
    // These two modes carry a second link string. In MODE_STATIC and MODE_FUNCTION the second word
    // is an offset or a function index, which can be checked only at link time, when the object is
    // known.
    if ((mode == MODE_LIBRARY || mode == MODE_OBJECT) && !bad_index(words_at[operand + 1], at))
      return false;
    counted.functions += mode == MODE_FUNCTION;
    counted.library_functions += mode == MODE_LIBRARY;
    counted.statics += mode == MODE_STATIC;
    at += len;
  }
  for (int at : offsets)
  {
    const int operand = at + 1 + ((words_at[at] & vm_size_flag) ? 1 : 0);
    const int off = static_cast<std::int16_t>(words_at[operand]);
    // The offset is in signed bytes, counted from the next instruction. A two-word branch at word
    // 10 with offset -8 goes to 10 + 2 - 4 = word 8. An odd offset, or a target inside another
    // instruction, is refused.
    const int target = at + vm_instruction_words(words_at[at]) + off / 2;
    if ((off & 1) || target < 0 || target >= words || !started[target])
      return bad("branch target is not an instruction of the function", at);
  }
  counts = counted;
  return true;
}

// Stores the high word first, as operand32 reads it. It overwrites two words, so it suits only
// modes with a two-word operand.
void vm_executable::set_operand32(int at, std::uint32_t v)
{
  code[static_cast<std::size_t>(at)] = static_cast<std::uint16_t>(v >> 16);
  code[static_cast<std::size_t>(at) + 1] = static_cast<std::uint16_t>(v);
}

// A type and a function found by name stay what a look-up gives until the registry changes, and
// linking adds no script objects, so the instructions of one function that name the same ones
// look them up once.
struct vm_executable::link_lookups
{
  // One entry serves one link string, which may name an object, a type and a function at once, so
  // the three results are kept apart. Null results are remembered too.
  struct entry
  {
    bool object_known = false;
    script_object* object = nullptr;
    std::uint64_t type_at = 0; // registry change the type was looked up at; 0: never
    script_library_class* type = nullptr;
    std::uint64_t function_at = 0;
    int function_type = -1; // link string naming the type the function was looked up in
    script_library_class::function* function = nullptr;
  };

  // The entries of every link on the thread share one stack, so linking allocates only when
  // it goes deeper than before: a function linked from another's link takes the entries
  // above its caller's and gives them back when it is done.
  explicit link_lookups(std::size_t strings) : entries(stack()), base(entries.size())
  {
    // Growing the vector can move entries, and a nested link does so in the middle of its caller's
    // work. Each look-up therefore indexes from base again, and no reference to an entry may be
    // held across a call to _link.
    entries.resize(base + strings);
  }
  ~link_lookups() { entries.resize(base); }
  link_lookups(const link_lookups&) = delete;
  link_lookups& operator=(const link_lookups&) = delete;

  script_object* object(script_manager& manager, int name, const stringx& text)
  {
    entry& e = entries[base + static_cast<std::size_t>(name)];
    if (!e.object_known)
    {
      e.object = manager.find_object(text);
      e.object_known = true;
    }
    return e.object;
  }

  script_library_class* type(int name, const stringx& text)
  {
    entry& e = entries[base + static_cast<std::size_t>(name)];
    if (e.type_at != slc_manager::changes)
    {
      e.type = slc_manager::instance ? slc_manager::instance->find(text) : nullptr;
      e.type_at = slc_manager::changes;
    }
    return e.type;
  }
  script_library_class::function* function(int type_name, script_library_class& type, int name, const stringx& text)
  {
    entry& e = entries[base + static_cast<std::size_t>(name)];
    // The same function name can be used with different types, so the entry also has to match the
    // type's link string. It holds one result: a look-up in another type replaces it.
    if (e.function_at != slc_manager::changes || e.function_type != type_name)
    {
      e.function = type.find_function(std::string_view(text.c_str()));
      e.function_at = slc_manager::changes;
      e.function_type = type_name;
    }
    return e.function;
  }

  static std::vector<entry>& stack()
  {
    thread_local std::vector<entry> shared;
    return shared;
  }

  std::vector<entry>& entries;
  std::size_t base;
};

void vm_executable::_link(script_manager& manager)
{
  if (linked)
    return;
  // Set before any operand is resolved, so that functions calling each other end the recursion:
  // when A links B and B names A, the inner call returns at once and B stores the pointer to A,
  // which is decoded later. It also keeps already replaced operands from being read as link string
  // indices again.
  linked = true;
  // A table no operand indexes stays empty: its look-ups answer null either way.
  const auto sized = [](auto& table, int linked_count, auto none) {
    table.clear();
    if (!linked_count)
      return;
    // Slot 0 holds the null entry, so operand 0 means unresolved. Three function operands reserve
    // four slots and take indices 1 to 3 at most.
    table.reserve(static_cast<std::size_t>(linked_count) + 1);
    table.push_back(none);
  };
  sized(functions, counts.functions, nullptr);
  sized(library_functions, counts.library_functions, nullptr);
  sized(statics, counts.statics, static_ref{nullptr, 0});
  link_lookups lookups(counts.functions || counts.library_functions || counts.statics ? link_strings.size() : 0);
  // Linking changes operand words but never opcode words, so instruction lengths stay valid during
  // the walk. A refused operand returns before the build, leaving the function undecoded.
  for (int at = 0; at < get_code_words(); at += vm_instruction_words(code[at]))
    if (is_linked_mode(code[at] & vm_mode_mask) && !link_instruction(manager, at, lookups))
      return;
  decoded_code.build(*this, vm_thread::fast_handlers());
}

// Returns false only after refusing an operand that does not fit the object it names. A missing
// object, type or library function leaves operand 0 and returns true.
bool vm_executable::link_instruction(script_manager& manager, int at, link_lookups& lookups)
{
  const std::uint16_t word = code[at];
  const int mode = word & vm_mode_mask;
  const int size = (word & vm_size_flag) ? code[at + 1] : 4;
  const int operand = at + 1 + ((word & vm_size_flag) ? 1 : 0);
  const int first = code[operand];
  switch (mode)
  {
  case MODE_STRING:
    set_operand32(operand, link_strings[first]->script_handle());
    break;
  case MODE_STATIC:
  {
    script_object* object = lookups.object(manager, first, link_string(first));
    const int offset = code[operand + 1];
    if (!object)
    {
      set_operand32(operand, 0);
      break;
    }
    // The address serves only as a range test; the table keeps the object and the offset instead.
    if (!object->get_static_block().at(offset, size))
    {
      refuse(stringx(stringx::fmtd, "static variable at %d (%d bytes) lies outside the static block of %s",
                     offset, size, object->get_name().c_str()));
      return false;
    }
    statics.push_back(static_ref{object, offset});
    set_operand32(operand, static_cast<std::uint32_t>(statics.size() - 1));
    break;
  }
  case MODE_FUNCTION:
  {
    script_object* object = lookups.object(manager, first, link_string(first));
    const std::size_t index = code[operand + 1];
    if (!object)
    {
      set_operand32(operand, 0);
      break;
    }
    if (index >= object->get_functions().size())
    {
      refuse(stringx(stringx::fmtd, "function index %d of %s out of range", static_cast<int>(index),
                     object->get_name().c_str()));
      return false;
    }
    vm_executable* target = object->get_functions()[index].get();
    // The callee is linked first, recursively. Its own failure is not passed back here, and the
    // pointer is stored either way.
    target->_link(manager);
    functions.push_back(target);
    set_operand32(operand, static_cast<std::uint32_t>(functions.size() - 1));
    break;
  }
  case MODE_LIBRARY:
  case MODE_OBJECT:
  {
    const stringx& type_name = link_string(first);
    const int what_index = code[operand + 1];
    const stringx& what = link_string(what_index);
    script_library_class* type = nullptr;
    // Looked up directly because object operands are not counted: in a function whose only named
    // operands are of this mode, lookups has no entries to index.
    if (mode == MODE_OBJECT)
      type = slc_manager::instance ? slc_manager::instance->find(type_name) : nullptr;
    else
      type = lookups.type(first, type_name);
    std::uint32_t value = 0;
    if (!type)
      error("%s", (code_file_name() + ": library class " + type_name + " not found").c_str());
    else if (mode == MODE_OBJECT)
      value = script_handles::of(type->find_instance(what));
    else if (script_library_class::function* f = lookups.function(first, *type, what_index, what))
    {
      library_functions.push_back(f);
      value = static_cast<std::uint32_t>(library_functions.size() - 1);
    }
    else
      error("%s", (code_file_name() + ": library function " + type_name + "::" + what + " not found").c_str());
    set_operand32(operand, value);
    break;
  }
  case MODE_APP_SIGNAL:
  case MODE_OBJECT_SIGNAL:
    // A signal operand is a single word; set_operand32 here would overwrite the start of the next
    // instruction.
    code[static_cast<std::size_t>(operand)] =
      signal_manager::instance ? signal_manager::instance->get_id(link_string(first)) : signal_manager::unknown_id;
    break;
  default:
    break;
  }
  return true;
}

void serial_in(chunk_file& file, vm_symbol* symbol)
{
  serial_in(file, &symbol->name);
  serial_in(file, &symbol->type_index);
  serial_in(file, &symbol->offset);
}

namespace
{
// A keyword in a fixed place that reads as "chunkend" means the file ended early.
bool read_keyword(chunk_file& file, chunk_flavor& flavor)
{
  flavor = chunk_flavor("UNREG");
  serial_in(file, &flavor);
  return flavor != CHUNK_END;
}
} // namespace

// Reads the record strictly in order: name, optional parameter types, parameter size, link
// strings, code size, code offset, each section behind a keyword. Apart from the parameter
// section, keywords are only tested for an early end. Any early return leaves was_read() false.
void serial_in(chunk_file& file, vm_executable* exe)
{
  script_manager& manager = *exe->get_owner()->get_manager();
  chunk_flavor flavor;
  const auto ended = [&] { exe->refuse(stringx("the file ends inside the function")); };
  if (!read_keyword(file, flavor))
    return ended();
  unsigned index = 0;
  serial_in(file, &index);
  const stringx* name = manager.table_string(index);
  exe->set_name(name ? *name : stringx());
  if (!name)
    return exe->refuse(stringx(stringx::fmtd, "name index %u out of range", index));
  if (!read_keyword(file, flavor))
    return ended();
  if (flavor == CHUNK_PARAMETERS)
  {
    int count = 0;
    serial_in(file, &count);
    // Bounds the count by the four-byte slots a thread's stack holds, before it drives the loop.
    if (count < 0 || count > vm_thread::stack_size / 4)
      return exe->refuse(stringx(stringx::fmtd, "bad parameter count %d", count));
    exe->expect_parameters(count);
    for (int i = 0; i < count; ++i)
    {
      serial_in(file, &index);
      const stringx* type_name = manager.table_string(index);
      if (!type_name)
        return exe->refuse(stringx(stringx::fmtd, "parameter type index %u out of range", index));
      script_library_class* type = slc_manager::instance ? slc_manager::instance->find(*type_name) : nullptr;
      if (!type)
        error("%s", ("library class " + *type_name + " not found.").c_str());
      exe->add_parameter_type(type);
    }
    // Reads the keyword of the parameter size, so both paths arrive below with that keyword
    // already consumed.
    if (!read_keyword(file, flavor))
      return ended();
  }
  int parameter_bytes = 0;
  serial_in(file, &parameter_bytes);
  // Needs all parameter types in place, and comes before the later checks so that their reports
  // carry the full name.
  exe->make_full_name();
  if (parameter_bytes < 0 || parameter_bytes > vm_thread::stack_size)
    return exe->refuse(stringx(stringx::fmtd, "bad parameter size %d", parameter_bytes));
  exe->set_parameter_bytes(parameter_bytes);
  if (!read_keyword(file, flavor))
    return ended();
  int count = 0;
  serial_in(file, &count);
  if (count < 0 || count > script_manager::max_items)
    return exe->refuse(stringx(stringx::fmtd, "bad link string count %d", count));
  exe->expect_link_strings(count);
  for (int i = 0; i < count; ++i)
  {
    serial_in(file, &index);
    script_string* text = manager.intern_table_string(index);
    if (!text)
      return exe->refuse(stringx(stringx::fmtd, "link string index %u out of range", index));
    exe->add_link_string(text);
  }
  int code_size = 0;
  std::uint32_t offset = 0;
  if (!read_keyword(file, flavor))
    return ended();
  serial_in(file, &code_size);
  if (!read_keyword(file, flavor))
    return ended();
  serial_in(file, &offset);
  // Marked before the code is checked: the record has been consumed whole even if set_code then
  // refuses it. Its result can be ignored, since it has already reported any fault.
  exe->set_read_complete();
  exe->set_code(manager.get_code_image(), static_cast<std::size_t>(manager.get_code_image_size()), offset,
                code_size);
}
