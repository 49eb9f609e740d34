#include "script/global_library.h"

#include "script/script_library_class.h"
#include "script/vm_stack.h"
#include "world/world_dynamics_system.h"

#include <cstring>

namespace {

float get_float(const char* bytes)
{
  float value;
  std::memcpy(&value, bytes, 4);
  return value;
}

void set_float(char* bytes, float value)
{
  std::memcpy(bytes, &value, 4);
}

// Waits the given seconds of script passes, kept in the float above its argument.
class slf_delay_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    char* elapsed = stack.scratch(4);
    const float seconds = stack.pop_num();
    if (!elapsed)
      return true;
    if (!entry) {
      set_float(elapsed, 0.0f);
      return false;
    }
    const float sum = get_float(elapsed) + (g_world_ptr ? g_world_ptr->get_script_manager().get_frame_time() : 0.0f);
    set_float(elapsed, sum);
    return sum >= seconds;
  }
};

class slf_wait_frame_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack&, entry_t entry) override { return entry != 0; }
};

}

void register_global_library()
{
  new slf_delay_t("delay(num)", 0);
  new slf_wait_frame_t("wait_frame()", 0);
}
