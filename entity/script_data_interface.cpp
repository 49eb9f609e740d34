/*
 * Resolves script variable names to slots in three fixed arrays of numbers, strings and vectors.
 * Each getter and setter turns the name into an index through index_of and reports false for a
 * name outside its own kind, leaving the output or the stored values untouched.
 */
#include "entity/script_data_interface.h"

namespace
{
// The index of the name among SD_<kind>_1..count, -1 when it is none of them.
template <int count>
int index_of(const pstring& name, const char* kind)
{
  // Built once per value of count, with the kind of the first call. The three counts must
  // therefore stay different from each other, or two kinds would share one table of names.
  static const auto names = [kind] {
    std::array<pstring, count> packed;
    for (int i = 0; i < count; ++i)
      packed[i] = stringx(stringx::fmtd, "SD_%s_%d", kind, i + 1);
    return packed;
  }();
  // Names count from 1 and slots from 0: "SD_NUM_3" matches at i = 2, while "SD_NUM_9" matches
  // nothing and gives -1.
  for (int i = 0; i < count; ++i)
    if (name == names[i])
      return i;
  return -1;
}

int num_index(const pstring& name) { return index_of<script_data_interface::num_count>(name, "NUM"); }
int str_index(const pstring& name) { return index_of<script_data_interface::str_count>(name, "STR"); }
int vec_index(const pstring& name) { return index_of<script_data_interface::vec_count>(name, "VEC"); }
} // namespace

script_data_interface::script_data_interface(entity* owner) : entity_interface(owner)
{
  // The float array has no initializer of its own, so a script reading a number before setting it
  // depends on this loop for its 0.
  for (float& n : nums)
    n = 0.0f;
  for (vector3d& v : vecs)
    v = vector3d(0.0f, 0.0f, 0.0f);
}

bool script_data_interface::get_ifc_num(const pstring& name, float& out)
{
  const int i = num_index(name);
  if (i < 0)
    return false;
  out = nums[i];
  return true;
}

bool script_data_interface::set_ifc_num(const pstring& name, float value)
{
  const int i = num_index(name);
  if (i < 0)
    return false;
  nums[i] = value;
  return true;
}

bool script_data_interface::get_ifc_vec(const pstring& name, vector3d& out)
{
  const int i = vec_index(name);
  if (i < 0)
    return false;
  out = vecs[i];
  return true;
}

bool script_data_interface::set_ifc_vec(const pstring& name, const vector3d& value)
{
  const int i = vec_index(name);
  if (i < 0)
    return false;
  vecs[i] = value;
  return true;
}

bool script_data_interface::get_ifc_str(const pstring& name, stringx& out)
{
  const int i = str_index(name);
  if (i < 0)
    return false;
  out = strs[i];
  return true;
}

bool script_data_interface::set_ifc_str(const pstring& name, const stringx& value)
{
  const int i = str_index(name);
  if (i < 0)
    return false;
  strs[i] = value;
  return true;
}
