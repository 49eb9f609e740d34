#include "script/global_lib_strings.h"

#include "core/random.h"
#include "core/stringx.h"
#include "script/global_lib_retired.h"
#include "script/global_lib_support.h"
#include "script/vm_stack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
class slf_post_message2_t : public retired_function
{
public:
  using retired_function::retired_function;
};

class slf_post_message_t : public retired_function
{
public:
  using retired_function::retired_function;
};

// Only the sign of the comparison is defined: -1, 0 or 1.
class slf_strcmp_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* second = pop_str(stack);
    const stringx* first = pop_str(stack);
    const int order = first && second ? std::strcmp(first->c_str(), second->c_str()) : 0;
    return stack.push_num(static_cast<float>((order > 0) - (order < 0)));
  }
};

// A whole number from 0 to |n| - 1 of the program's random sequence; 0 for an n that
// truncates to 0 (and for NaN), where the remainder would divide by zero.
class slf_random_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float n = stack.pop_num();
    const int draw = tarnok::rand();
    if (!(std::fabs(n) >= 1.0f))
      return stack.push_num(0.0f);
    return stack.push_num(static_cast<float>(draw % slf::to_int(n)));
  }
};

class slf_text_width_t : public retired_function
{
public:
  using retired_function::retired_function;
};

class slf_TARGET_PC_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override { return stack.push_num(0.0f); }
};

// The first text, count blanks, the second text; a result longer than the longest string
// is reported and cut.
class slf_str_append_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const std::int32_t count = slf::to_int(stack.pop_num());
    const stringx* second = pop_str(stack);
    const stringx* first = pop_str(stack);
    if (!first || !second)
      return push_script_string(stack, stringx());
    const std::size_t most = stringx::max_length;
    const std::size_t blanks = count > 0 ? std::min<std::size_t>(static_cast<std::size_t>(count), most) : 0;
    std::string text(first->c_str());
    text.append(blanks, ' ');
    text += second->c_str();
    if (text.size() > most)
    {
      report(stack, "the result is longer than " + std::to_string(most) + " characters; it is cut");
      text.resize(most);
    }
    return push_script_string(stack, stringx(text.c_str(), static_cast<int>(text.size())));
  }
};

class slf_to_str_vector3d_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d v = slf::pop_vector(stack);
    return push_script_string(stack, stringx(stringx::fmtd, "<%.3f, %.3f, %.3f>", v.x, v.y, v.z));
  }
};

class slf_to_str_num_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override { return push_script_string(stack, stringx(stack.pop_num())); }
};

class slf_to_str_int_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    return push_script_string(stack, stringx(static_cast<int>(slf::to_int(stack.pop_num()))));
  }
};

const global_function_entry string_function_entries[] = {
  {"post_message(str,num)", "", make_global_function<slf_post_message2_t>},
  {"post_message(num,num)", "", make_global_function<slf_post_message_t>},
  {"strcmp(str,str)", "num", make_global_function<slf_strcmp_t>},
  {"random(num)", "num", make_global_function<slf_random_t>},
  {"text_width(str)", "", make_global_function<slf_text_width_t>},
  {"TARGET_PC()", "num", make_global_function<slf_TARGET_PC_t>},
  {"str_append(str,str,num)", "str", make_global_function<slf_str_append_t>},
  {"to_str(vector3d)", "str", make_global_function<slf_to_str_vector3d_t>},
  {"to_str(num)", "str", make_global_function<slf_to_str_num_t>},
  {"to_int_str(num)", "str", make_global_function<slf_to_str_int_t>},
};
} // namespace

std::span<const global_function_entry> global_string_functions() { return string_function_entries; }
