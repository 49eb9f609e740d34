#include "enemies/class_wide_value.h"

#include <vector>

namespace
{
// A function-local list, so values defined in any translation unit register safely.
std::vector<std::function<void()>>& resets()
{
  static std::vector<std::function<void()>> list;
  return list;
}
} // namespace

void register_class_wide_reset(std::function<void()> reset)
{
  resets().push_back(std::move(reset));
}

void reset_class_wide_values()
{
  for (const auto& reset : resets())
    reset();
}
