#pragma once

#include "core/transform.h"
#include "entity/generic_interface.h"

#include <cstdint>

// One transform per skeleton node of a conglomerate, which makes and fills it.
class skeleton_interface : public entity_interface
{
public:
  explicit skeleton_interface(entity* owner) : entity_interface(owner) {}
  ~skeleton_interface() override
  {
    delete[] transforms;
    transforms = nullptr;
    count = 0;
  }
  skeleton_interface(const skeleton_interface&) = delete;
  skeleton_interface& operator=(const skeleton_interface&) = delete;

  // Replaces the transforms by n identity ones (none for n <= 0).
  void set_count(int32_t n)
  {
    delete[] transforms;
    transforms = n > 0 ? new po[n] : nullptr;
    count = n > 0 ? n : 0;
  }
  po* get_transforms() const { return transforms; }
  int32_t get_count() const { return count; }

private:
  po* transforms = nullptr;
  int32_t count = 0;
};
