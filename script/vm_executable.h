#pragma once

#include "core/stringx.h"
#include "script/script_library_class.h"
#include "script/vm_code.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class chunk_file;
class script_manager;
class script_object;

// A variable of a script object as the compiler listed it.
struct vm_symbol
{
  stringx name;
  stringx type_name;
  unsigned type_index = 0;
  int offset = 0;
};

// A block of variable storage, filled with the unset pattern when made.
class so_data_block
{
public:
  explicit so_data_block(int size = 0);
  void init(int size);
  void clear();

  int get_size() const { return static_cast<int>(bytes.size()); }
  // `len` bytes at `offset`, or null when they do not lie inside the block.
  char* at(int offset, int len);

private:
  std::vector<char> bytes;
};

// One compiled script function. Its code is kept as host-order words; linking replaces
// the operands that name things by indices into this function's own tables, by handles
// of strings and native objects, or by signal ids.
class vm_executable
{
public:
  // What a linked static-variable operand stands for.
  struct static_ref
  {
    script_object* object;
    int offset;
  };

  explicit vm_executable(script_object* owner);

  script_object* get_owner() const { return owner; }
  const stringx& get_name() const { return name; }
  const stringx& get_full_name() const { return full_name; }
  const std::vector<script_library_class*>& get_parameter_types() const { return parameter_types; }
  int get_parameter_bytes() const { return parameter_bytes; }
  bool is_linked() const { return linked; }
  const std::uint16_t* get_code() const { return code.data(); }
  int get_code_words() const { return static_cast<int>(code.size()); }
  const std::vector<script_string*>& get_link_strings() const { return link_strings; }
  // Instructions in the code, as the load's check counted them.
  int get_instruction_count() const { return counts.instructions; }

  // Building, as the SX reader does. A missing parameter type is passed as null with its
  // name; it adds nothing to the size and an empty name to the full name.
  void set_name(const stringx& n) { name = n; }
  void add_parameter_type(script_library_class* type) { parameter_types.push_back(type); }
  void set_parameter_bytes(int bytes) { parameter_bytes = bytes; }
  void add_link_string(script_string* s) { link_strings.push_back(s); }
  // Room for the parameters and link strings a record says follow; a count no compiler writes
  // takes no more room ahead than a large function needs.
  void expect_parameters(int count) { parameter_types.reserve(room_ahead(count)); }
  void expect_link_strings(int count) { link_strings.reserve(room_ahead(count)); }
  void make_full_name();
  // Copies `size` bytes of code from `offset` (bit 0 ignored) of the code image and checks
  // them; false (reported) when the range or the instructions are bad.
  bool set_code(const std::uint8_t* image, std::size_t image_size, std::uint32_t offset, int size);

  // Set once the reader has read the whole record, so the file position is known.
  bool was_read() const { return read_complete; }
  void set_read_complete() { read_complete = true; }

  // Resolves the operands once, then decodes the code for the interpreter; bad operands
  // are reported and refuse the owner.
  void _link(script_manager& manager);
  // The code as the interpreter runs it; built by linking.
  const vm_code& decoded() const { return decoded_code; }
  // Linked, decoded and not refused; defined in script_object.h, which knows the owner.
  inline bool is_runnable() const;

  // Side tables that linked operands index; index 0 is null.
  const vm_executable* linked_function(std::uint32_t i) const
  {
    return i < functions.size() ? functions[i] : nullptr;
  }
  script_library_class::function* linked_library_function(std::uint32_t i) const
  {
    return i < library_functions.size() ? library_functions[i] : nullptr;
  }
  const static_ref* linked_static(std::uint32_t i) const
  {
    return i > 0 && i < statics.size() ? &statics[i] : nullptr;
  }

  // Reports a fault of this function's code and refuses its script object.
  void refuse(const stringx& what);
  // The compiled code file the function's code comes from, for reports.
  stringx code_file_name() const;

private:
  static std::size_t room_ahead(int count) { return static_cast<std::size_t>(std::clamp(count, 0, 256)); }
  bool check_code();
  std::uint32_t operand32(int at) const { return (std::uint32_t{code[at]} << 16) | code[at + 1]; }
  void set_operand32(int at, std::uint32_t v);
  const stringx& link_string(int i) const { return link_strings[static_cast<std::size_t>(i)]->text; }
  // Script objects, library types and functions one link has looked up, by link string.
  struct link_lookups;
  // Links the operand of the instruction at `at`, whose mode is one linking replaces.
  bool link_instruction(script_manager& manager, int at, link_lookups& lookups);

  // What the code check counts, so linking and decoding need not walk the code again to size
  // their tables.
  struct code_counts
  {
    int instructions = 0;
    int functions = 0;
    int library_functions = 0;
    int statics = 0;
  };

  script_object* owner;
  stringx name;
  stringx full_name;
  std::vector<script_library_class*> parameter_types;
  int parameter_bytes = 0;
  bool linked = false;
  bool read_complete = false;
  std::vector<std::uint16_t> code;
  code_counts counts;
  std::vector<script_string*> link_strings;
  std::vector<const vm_executable*> functions;
  std::vector<script_library_class::function*> library_functions;
  std::vector<static_ref> statics;
  vm_code decoded_code;
};

void serial_in(chunk_file& file, vm_symbol* symbol);
void serial_in(chunk_file& file, vm_executable* executable);
