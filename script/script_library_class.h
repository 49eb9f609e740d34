#pragma once

#include "core/script_handle.h"
#include "core/stringx.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class chunk_file;
class vm_stack;

// 0 on the first call of a call site, 1 when the interpreter repeats a call that
// returned false.
using entry_t = int;

// A script value type with its registered functions.
class script_library_class
{
public:
  // A script-callable function: its signature is the name followed by the parameter types,
  // "delay(num)". Constructing one hands it to the global type (or to `type`), which owns it.
  // A function may declare the bytes it leaves on the stack; the interpreter then knows
  // the call's whole stack effect at link time and checks the stack once, not per call.
  class function
  {
  public:
    static constexpr int unknown_size = -1;

    explicit function(const char* signature, int result_bytes = unknown_size);
    function(script_library_class* type, const char* signature, int result_bytes = unknown_size);
    virtual ~function() = default;
    function(const function&) = delete;
    function& operator=(const function&) = delete;

    // Takes its arguments off the stack and pushes its result; false asks to be called
    // again in the next pass with the same arguments.
    virtual bool operator()(vm_stack& stack, entry_t entry);

    const std::string& get_signature() const { return signature; }
    script_library_class* get_type() const { return type; }
    int get_result_bytes() const { return result_bytes; }
    // For a registry that knows the result only once the function is made.
    void declare_result_bytes(int bytes) { result_bytes = bytes < 0 ? unknown_size : bytes; }
    // Bytes a call takes: the value of a member function's type, then the parameters; unknown_size
    // while a parameter's type is not registered. A constructor of a type takes no value of it.
    virtual int argument_bytes() const;

    // The calls the interpreter may make in its own steps, where they go as the function
    // would take them, for the arguments it would take without a report.
    enum class inlined : std::uint8_t
    {
      none,
      num_list_get_index,
      num_list_set_index
    };
    inlined get_inlined() const { return inlined_as; }

  protected:
    void set_inlined(inlined how) { inlined_as = how; }

  private:
    int count_argument_bytes() const;

    std::string signature;
    // The parameter type names of the signature, as views of it; false when it has no
    // parameter list.
    bool has_parameter_list = false;
    std::vector<std::string_view> parameter_names;
    script_library_class* type;
    int result_bytes;
    // The last count and the registry's change number it was made at; linking asks often.
    mutable int counted_argument_bytes = unknown_size;
    mutable std::uint64_t counted_at = 0;
    inlined inlined_as = inlined::none;
  };

  // Registers the type with the manager, which owns it.
  script_library_class(const char* name, int size, const char* parent_name);
  virtual ~script_library_class() = default;
  script_library_class(const script_library_class&) = delete;
  script_library_class& operator=(const script_library_class&) = delete;

  virtual script_referent* find_instance(const stringx& name) const;
  // Reads one value from a data file and writes its `size` stack bytes at `dst`.
  virtual void read_value(chunk_file& file, char* dst);
  // Releases what the type made for the level that is ending.
  virtual void purge();

  const stringx& get_name() const { return name; }
  int get_size() const { return size; }
  const char* get_parent_name() const { return parent_name.empty() ? nullptr : parent_name.c_str(); }
  script_library_class* get_parent() const { return parent; }
  void set_parent(script_library_class* p) { parent = p; }
  // True when walking up from this type through its parents reaches `ancestor`.
  bool is_descendant_of(const script_library_class* ancestor) const;

  function* find_function(std::string_view signature) const;
  const std::map<std::string, function*, std::less<>>& get_functions() const { return by_signature; }

private:
  void add_function(function* f);

  stringx name;
  int size;
  std::string parent_name;
  script_library_class* parent = nullptr;
  // The first function of a signature is the one found; later ones are owned but unused.
  std::map<std::string, function*, std::less<>> by_signature;
  // The same functions hashed, keyed by views of their own signatures: what lookups use.
  std::unordered_map<std::string_view, function*> hashed_signatures;
  std::vector<std::unique_ptr<function>> owned_functions;
};

// Orders type names as stringx orders them (signed bytes, a prefix first), and lets a name be
// found by a view of its characters.
struct type_name_order
{
  using is_transparent = void;
  bool operator()(const stringx& a, const stringx& b) const { return a < b; }
  bool operator()(const stringx& a, std::string_view b) const;
  bool operator()(std::string_view a, const stringx& b) const;
};

// The registry of script value types.
class slc_manager
{
public:
  static slc_manager* instance;
  // Moves on with every change of the registered types, never 0, so what was worked out
  // from them can tell whether it still holds.
  static std::uint64_t changes;

  slc_manager();
  ~slc_manager();
  slc_manager(const slc_manager&) = delete;
  slc_manager& operator=(const slc_manager&) = delete;

  script_library_class* find(const char* name) const;
  script_library_class* find(const stringx& name) const;
  script_library_class* find(std::string_view name) const;
  void destroy(const stringx& name);
  void link_hierarchy();
  void purge();

private:
  friend class script_library_class;
  void add(script_library_class* type);

  // Ordered by name; the first type of a name is the one found.
  std::map<stringx, script_library_class*, type_name_order> by_name;
  // The same types hashed, keyed by views of their own names: what lookups use.
  std::unordered_map<std::string_view, script_library_class*> hashed_names;
  std::vector<std::unique_ptr<script_library_class>> owned;
};

// A string a script value can refer to.
class script_string : public script_referent
{
public:
  script_string() = default;
  explicit script_string(const stringx& t) : text(t) {}
  stringx text;
};

// The ring of string results: a pushed result stays valid until 32 more are made.
constexpr int script_strings_count = 32;
extern script_string script_strings[script_strings_count];
extern int script_strings_cnt;
extern script_string script_strings_permanent;
extern script_string script_game_string;
extern script_string script_string_none;
extern script_string script_return_string;

void script_strings_deconstruct();
// Puts `text` in the next ring entry and pushes it.
bool push_script_string(vm_stack& stack, const stringx& text);
// The string behind the top slot, or null.
const stringx* pop_script_string(vm_stack& stack);

// "num": a 32-bit float.
class slc_num_t : public script_library_class
{
public:
  slc_num_t();
  void read_value(chunk_file& file, char* dst) override;
};

// "str": a handle of a string; strings read from data files live until the level ends.
class slc_str_t : public script_library_class
{
public:
  slc_str_t();
  ~slc_str_t() override;
  void read_value(chunk_file& file, char* dst) override;
  void purge() override;

private:
  std::vector<std::unique_ptr<script_string>> created;
};

extern script_library_class* slc_global;
extern script_library_class* slc_num;
extern script_library_class* slc_str;
