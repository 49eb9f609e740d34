#pragma once

#include "core/pstring.h"
#include "core/stringx.h"
#include "core/vector.h"

#include <cstdint>

class bone;
class entity;

// Base of every component: scripts read and write named values through it without
// knowing the class. Each query answers true only when it knows the name.
class generic_interface
{
public:
  generic_interface() = default;
  virtual ~generic_interface() = default;
  generic_interface(const generic_interface&) = delete;
  generic_interface& operator=(const generic_interface&) = delete;

  virtual bool get_ifc_num(const pstring&, float&) { return false; }
  virtual bool set_ifc_num(const pstring&, float) { return false; }
  virtual bool get_ifc_vec(const pstring&, vector3d&) { return false; }
  virtual bool set_ifc_vec(const pstring&, const vector3d&) { return false; }
  virtual bool get_ifc_str(const pstring&, stringx&) { return false; }
  virtual bool set_ifc_str(const pstring&, const stringx&) { return false; }
};

// Base of the components an entity owns.
class entity_interface : public generic_interface
{
public:
  explicit entity_interface(entity* owner) : my_entity(owner) {}
  ~entity_interface() override { my_entity = nullptr; }

  entity* get_my_entity() const { return my_entity; }

protected:
  entity* my_entity;
};

// Base of the components a bone owns.
class bone_interface : public generic_interface
{
public:
  explicit bone_interface(bone* owner) : my_bone(owner) {}
  ~bone_interface() override { my_bone = nullptr; }

  bone* get_my_bone() const { return my_bone; }

protected:
  bone* my_bone;
};

// Flags travel as numbers: 1 for set, 0 for clear; any value but 0 sets.
inline float flag_to_num(bool on) { return on ? 1.0f : 0.0f; }
inline bool num_to_flag(float value) { return value != 0.0f; }

// Integer fields are stored from a number by truncation toward zero, saturated so that
// no value is out of range of the conversion.
inline int32_t num_to_int(float value)
{
  if (value != value)
    return 0;
  if (value <= -2147483648.0f)
    return INT32_MIN;
  if (value >= 2147483648.0f)
    return INT32_MAX;
  return static_cast<int32_t>(value);
}

// The same for unsigned fields: below 0 and NaN give 0, too large the largest value.
inline uint32_t num_to_unsigned(float value)
{
  if (!(value > 0.0f))
    return 0;
  if (value >= 4294967296.0f)
    return UINT32_MAX;
  return static_cast<uint32_t>(value);
}
