/*
 * Declares fixed storage for script values on an entity, reached by name through the overridden
 * entity_interface accessors.
 */
#pragma once

#include "entity/generic_interface.h"

// Values that scripts keep on an entity: SD_NUM_1..8, SD_STR_1..4, SD_VEC_1..2.
class script_data_interface : public entity_interface
{
public:
  // Each count sizes its array and also sets how many names are recognised. Keep the three
  // distinct, because the name tables are told apart by count.
  static constexpr int num_count = 8;
  static constexpr int str_count = 4;
  static constexpr int vec_count = 2;

  explicit script_data_interface(entity* owner);

  bool get_ifc_num(const pstring& name, float& out) override;
  bool set_ifc_num(const pstring& name, float value) override;
  bool get_ifc_vec(const pstring& name, vector3d& out) override;
  bool set_ifc_vec(const pstring& name, const vector3d& value) override;
  bool get_ifc_str(const pstring& name, stringx& out) override;
  bool set_ifc_str(const pstring& name, const stringx& value) override;

private:
  float nums[num_count];
  stringx strs[str_count];
  vector3d vecs[vec_count];
};
