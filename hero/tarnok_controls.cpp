#include "hero/tarnok_controls.h"

#include "platform/input/input_mgr.h"

namespace {

constexpr int first_menu_control = 168;
constexpr int last_configurable_control = 263;
constexpr int skip_control = 202;
constexpr int start_axis = 20;

}  // namespace

void register_tarnok_controls()
{
  if (!input_mgr::instance)
    return;
  for (int id = first_menu_control; id <= last_configurable_control; ++id)
    input_mgr::instance->register_control(game_control(id, CT_DIGITAL));
}

void map_tarnok_controls()
{
  if (input_mgr::instance)
    input_mgr::instance->map_control(skip_control, 1, start_axis);
}
