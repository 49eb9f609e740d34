#include "hero/tarnok_controls.h"

#include "platform/input/input_mgr.h"

namespace {

constexpr int first_menu_control = 168;
constexpr int first_hero_control = 184;
constexpr int last_hero_control = 263;
constexpr int hero_block_size = 20;
constexpr int primary_pad = 1;

struct hero_mapping
{
  int control;
  int axis;
};

// Pad axes: A 10, B 11, X 13, Y 14, the L and R triggers' analogue values 15 and 18, Z 19,
// START 20; the main stick 4 (across) and 5 (up and down), the C stick 7 and 8, the direction
// pad 0 and 1, the larger of pad and stick 2 and 3. In the order the layout maps them.
constexpr hero_mapping hero_mappings[] = {
  {184, 10}, {185, 13}, {187, 14}, {186, 11}, {191, 19}, {192, 18}, {188, 15}, {193, 15}, {189, 15},
  {194, 5},  {195, 4},  {196, 8},  {197, 7},  {198, 1},  {199, 0},  {200, 3},  {201, 2},  {202, 20},
};

bool analogue_hero_control(int id)
{
  const int offset = (id - first_hero_control) % hero_block_size;
  return offset >= 10 && offset <= 17;
}

}  // namespace

void register_tarnok_controls()
{
  if (!input_mgr::instance)
    return;
  for (int id = first_menu_control; id < first_hero_control; ++id)
    input_mgr::instance->register_control(game_control(id, CT_DIGITAL));
  for (int id = first_hero_control; id <= last_hero_control; ++id)
    input_mgr::instance->register_control(game_control(id, analogue_hero_control(id) ? CT_ANALOG : CT_DIGITAL));
}

void map_tarnok_controls()
{
  if (!input_mgr::instance)
    return;
  for (const hero_mapping& m : hero_mappings)
    input_mgr::instance->map_control(m.control, primary_pad, m.axis);
}
