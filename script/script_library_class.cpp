/*
 * Keeps the registry of script types with their library functions, and the strings that library
 * code exchanges with scripts. Types enter the manager from their constructor and functions enter
 * their type from theirs, so the order is manager, then types, then functions, and
 * `link_hierarchy` after the types. Lookups by name go through hashed views, while a change
 * counter tells functions when their cached argument sizes are out of date.
 */
#include "script/script_library_class.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "script/vm_stack.h"

#include <cstring>

script_library_class* slc_global = nullptr;
script_library_class* slc_num = nullptr;
script_library_class* slc_str = nullptr;
slc_manager* slc_manager::instance = nullptr;
// Moves whenever a type is added or destroyed, or a manager begins or ends; a cached argument size
// holds only while this number stands still.
std::uint64_t slc_manager::changes = 1;

script_string script_strings[script_strings_count];
// The slot of `script_strings` that the next push will overwrite.
int script_strings_cnt = 0;
script_string script_strings_permanent;
script_string script_game_string;
script_string script_string_none(stringx("none"));
script_string script_return_string;

script_library_class::function::function(const char* sig, int results) : function(slc_global, sig, results) {}

script_library_class::function::function(script_library_class* type_, const char* sig, int results)
  : signature(sig ? sig : ""), type(type_), result_bytes(results < 0 ? unknown_size : results)
{
  const std::size_t open = signature.find('(');
  const std::size_t close = signature.rfind(')');
  has_parameter_list = open != std::string::npos && close != std::string::npos && close >= open;
  // Cuts the text between the first "(" and the last ")" at its commas: "f(num,str)" gives "num"
  // and "str", "f()" gives nothing. Blanks are not trimmed, so one after a comma would become part
  // of the type name. The pieces are views into `signature`, which must therefore stay unchanged.
  for (std::size_t at = open + 1; has_parameter_list && at < close;)
  {
    std::size_t end = signature.find(',', at);
    if (end == std::string::npos || end > close)
      end = close;
    parameter_names.push_back(std::string_view(signature).substr(at, end - at));
    at = end + 1;
  }
  if (type)
    type->add_function(this);
  else
    error("library function %s registered before its library class", signature.c_str());
}

bool script_library_class::function::operator()(vm_stack&, entry_t) { return true; }

int script_library_class::function::argument_bytes() const
{
  // Counted again after a registry change, because a parameter type registered late can turn an
  // unknown size into a known one.
  if (counted_at != slc_manager::changes)
  {
    counted_argument_bytes = count_argument_bytes();
    counted_at = slc_manager::changes;
  }
  return counted_argument_bytes;
}

int script_library_class::function::count_argument_bytes() const
{
  if (!type || !slc_manager::instance || !has_parameter_list)
    return unknown_size;
  // The size of the function's own type comes first, then the parameters: a function of "str"
  // taking one num needs 4 + 4 = 8 bytes. One parameter type that is not registered makes the
  // whole sum unknown.
  int bytes = type->get_size();
  for (std::string_view name : parameter_names)
  {
    const script_library_class* parameter = slc_manager::instance->find(name);
    if (!parameter)
      return unknown_size;
    bytes += parameter->get_size();
  }
  return bytes;
}

script_library_class::script_library_class(const char* name_, int size_, const char* parent_name_)
  : name(name_), size(size_), parent_name(parent_name_ ? parent_name_ : "")
{
  // The derived part of the object does not exist yet at this point, so `add` may use only what
  // this base has set, such as the name.
  if (slc_manager::instance)
    slc_manager::instance->add(this);
  else
    error("library class %s made before the library class manager", name_);
}

script_referent* script_library_class::find_instance(const stringx&) const { return nullptr; }

void script_library_class::read_value(chunk_file&, char*) {}

void script_library_class::purge() {}

bool script_library_class::is_descendant_of(const script_library_class* ancestor) const
{
  // A type counts as its own descendant. The walk ends at a null parent, so parent links must not
  // form a circle.
  for (const script_library_class* t = this; t; t = t->parent)
    if (t == ancestor)
      return true;
  return false;
}

script_library_class::function* script_library_class::find_function(std::string_view sig) const
{
  auto it = hashed_signatures.find(sig);
  return it == hashed_signatures.end() ? nullptr : it->second;
}

void script_library_class::add_function(function* f)
{
  owned_functions.emplace_back(f);
  // The first function with a signature keeps it; a later duplicate is stored but is not found by
  // signature.
  if (by_signature.emplace(f->get_signature(), f).second)
    hashed_signatures.emplace(f->get_signature(), f);
}

slc_manager::slc_manager()
{
  ++changes;
  if (!instance)
    instance = this;
}

slc_manager::~slc_manager()
{
  ++changes;
  script_strings_deconstruct();
  // The hashed names are views of text that the types hold, so the index is emptied before the
  // types are freed.
  hashed_names.clear();
  by_name.clear();
  owned.clear();
  if (instance == this)
    instance = nullptr;
  slc_global = slc_num = slc_str = nullptr;
}

namespace
{
std::string_view view_of(const stringx& s)
{
  return {s.c_str(), static_cast<std::size_t>(s.length())};
}
} // namespace

script_library_class* slc_manager::find(const char* name) const { return find(stringx(name)); }

script_library_class* slc_manager::find(const stringx& name) const { return find(view_of(name)); }

script_library_class* slc_manager::find(std::string_view name) const
{
  auto it = hashed_names.find(name);
  return it == hashed_names.end() ? nullptr : it->second;
}

namespace
{
// Below zero where a sorts first, as stringx's operator< sorts.
int signed_byte_order(std::string_view a, std::string_view b)
{
  const std::size_t shared = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < shared; ++i)
  {
    // Bytes compare as signed, so 0x80 counts as -128 and sorts before "a" at 97. The unsigned
    // order of `std::string_view` would disagree with the stringx order, and a search by view
    // could miss names with such bytes.
    const auto x = static_cast<signed char>(a[i]);
    const auto y = static_cast<signed char>(b[i]);
    if (x != y)
      return x < y ? -1 : 1;
  }
  // When the shared part is equal the shorter name sorts first: "num" comes before "num_list".
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
} // namespace

bool type_name_order::operator()(const stringx& a, std::string_view b) const
{
  return signed_byte_order(view_of(a), b) < 0;
}

bool type_name_order::operator()(std::string_view a, const stringx& b) const
{
  return signed_byte_order(a, view_of(b)) < 0;
}

void slc_manager::destroy(const stringx& name)
{
  auto it = by_name.find(name);
  if (it == by_name.end())
    return;
  ++changes;
  script_library_class* type = it->second;
  // Must precede the freeing of the type, since the key is a view of the type's own name.
  hashed_names.erase(view_of(type->get_name()));
  by_name.erase(it);
  // Children lose their parent link before the type is freed, or `is_descendant_of` would walk
  // into released memory.
  for (auto& t : owned)
    if (t->get_parent() == type)
      t->set_parent(nullptr);
  std::erase_if(owned, [type](const std::unique_ptr<script_library_class>& t) { return t.get() == type; });
  // From here on `type` is only compared as an address, never followed.
  if (slc_global == type)
    slc_global = nullptr;
  if (slc_num == type)
    slc_num = nullptr;
  if (slc_str == type)
    slc_str = nullptr;
}

void slc_manager::link_hierarchy()
{
  // Parents are named by text until this runs, so a child may be registered before its parent. A
  // parent name that is not found leaves the link null.
  for (auto& t : owned)
    if (t->get_parent_name())
      t->set_parent(find(t->get_parent_name()));
}

void slc_manager::purge()
{
  script_strings_deconstruct();
  for (auto& [name, type] : by_name)
    type->purge();
}

void slc_manager::add(script_library_class* type)
{
  ++changes;
  // The manager takes ownership, so a type must be allocated with new and not deleted by whoever
  // made it.
  owned.emplace_back(type);
  // The first type keeps a name; a later one of the same name is owned but not found by it.
  if (by_name.emplace(type->get_name(), type).second)
    hashed_names.emplace(view_of(type->get_name()), type);
}

void script_strings_deconstruct()
{
  // Only the texts are emptied. The string objects stay, so handles to them still lead to live
  // objects.
  for (script_string& s : script_strings)
    s.text = stringx();
  script_game_string.text = stringx();
  script_string_none.text = stringx();
  script_return_string.text = stringx();
}

bool push_script_string(vm_stack& stack, const stringx& text)
{
  // The strings form a ring: after the last slot the count wraps to 0. A pushed string keeps its
  // text only until `script_strings_count` further pushes come round to its slot, and its handle
  // then reads the new text.
  script_string& s = script_strings[script_strings_cnt];
  script_strings_cnt = (script_strings_cnt + 1) % script_strings_count;
  s.text = text;
  return stack.push_handle(s.script_handle());
}

const stringx* pop_script_string(vm_stack& stack)
{
  script_string* s = script_handles::get<script_string>(stack.pop_handle());
  // The result points into the string object itself, so a caller that needs the text for longer
  // must copy it before the slot is reused.
  return s ? &s->text : nullptr;
}

slc_num_t::slc_num_t() : script_library_class("num", 4, nullptr) {}

void slc_num_t::read_value(chunk_file& file, char* dst)
{
  float value = 0.0f;
  serial_in(file, &value);
  // Copied as bytes because `dst` need not be aligned for a float.
  std::memcpy(dst, &value, 4);
}

slc_str_t::slc_str_t() : script_library_class("str", 4, nullptr) {}

slc_str_t::~slc_str_t() { purge(); }

void slc_str_t::read_value(chunk_file& file, char* dst)
{
  auto s = std::make_unique<script_string>();
  serial_in(file, &s->text);
  // The script data receives the handle, not a pointer. It is taken before the move below, which
  // leaves `s` null.
  const std::uint32_t handle = s->script_handle();
  std::memcpy(dst, &handle, 4);
  // `created` keeps the string alive until `purge`; growth of the vector moves only the owning
  // pointers, not the strings.
  created.push_back(std::move(s));
}

// Frees the strings made by `read_value`, so handles still held in script data no longer lead to
// them.
void slc_str_t::purge() { created.clear(); }
