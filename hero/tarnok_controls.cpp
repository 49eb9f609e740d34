#include "hero/tarnok_controls.h"

#include "platform/input/input_mgr.h"

#include <iterator>

const int player_r_lr_ctrl[4] = {197, 217, 237, 257};
const int player_r_ud_ctrl[4] = {196, 216, 236, 256};

namespace {

constexpr int last_hero_control = 263;
constexpr int primary_pad = 1;

struct control_mapping
{
  int control;
  int axis;
};

// Pad axes: A 10, B 11, X 13, Y 14, the L and R triggers' analogue values 15 and 18, Z 19,
// START 20; the main stick 4 (across) and 5 (up and down), the C stick 7 and 8, the direction
// pad 0 and 1, the larger of pad and stick 2 and 3. In the order the layout maps them.
constexpr control_mapping hero_mappings[] = {
  {184, 10}, {185, 13}, {187, 14}, {186, 11}, {191, 19}, {192, 18}, {188, 15}, {193, 15}, {189, 15},
  {194, 5},  {195, 4},  {196, 8},  {197, 7},  {198, 1},  {199, 0},  {200, 3},  {201, 2},  {202, 20},
};

// Also the menu controls' registration order. Axes 6, 9 and 21 are ones the pad answers with 0;
// 16 and 17 are the triggers' digital clicks.
constexpr control_mapping menu_mappings[] = {
  {168, 10}, {169, 11}, {170, 14}, {171, 13}, {172, 16}, {173, 18}, {174, 6}, {175, 17},
  {176, 19}, {177, 9},  {178, 3},  {179, 2},  {182, 8},  {183, 7},  {180, 20}, {181, 21},
};

bool analogue_hero_control(int id)
{
  const int offset = (id - first_hero_control) % hero_controls_per_player;
  return offset >= 10 && offset <= 17;
}

bool analogue_menu_control(int id)
{
  return id == 178 || id == 179 || id == 182 || id == 183;
}

void map_to_primary_pad(const control_mapping* first, const control_mapping* last)
{
  if (!input_mgr::instance)
    return;
  for (; first != last; ++first)
    input_mgr::instance->map_control(first->control, primary_pad, first->axis);
}

}  // namespace

void register_tarnok_controls()
{
  if (!input_mgr::instance)
    return;
  for (int id = first_hero_control; id <= last_hero_control; ++id)
    input_mgr::instance->register_control(game_control(id, analogue_hero_control(id) ? CT_ANALOG : CT_DIGITAL));
}

void map_tarnok_controls()
{
  map_to_primary_pad(std::begin(hero_mappings), std::end(hero_mappings));
}

void register_menu_controls()
{
  if (!input_mgr::instance)
    return;
  for (const control_mapping& m : menu_mappings)
    input_mgr::instance->register_control(
        game_control(m.control, analogue_menu_control(m.control) ? CT_ANALOG : CT_DIGITAL));
}

void map_menu_controls()
{
  map_to_primary_pad(std::begin(menu_mappings), std::end(menu_mappings));
}

void update_menu_controls() {}
