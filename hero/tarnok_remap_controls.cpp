// Which game control each of the hero goal's button records reads.

#include "core/error.h"
#include "hero/hero_hooks.h"
#include "hero/tarnok_controls.h"
#include "hero/tarnokx_ai_goal.h"

#include <utility>

namespace {

// Offsets in the player's configuration, by record. Nothing reads record 7: in the new
// layout it follows record 5.
constexpr int classic_layout_offsets[8] = {3, 2, 1, 0, 4, 7, 7, 4};
constexpr int new_layout_offsets[8] = {3, 2, 1, 0, 4, 5, 9, 5};

}  // namespace

bool tarnokX_ai_goal::classic_controls_enabled() const
{
  return !classic_controls_off && hero_setting("CLASSIC_CONTROLS", 0.0f) != 0.0f;
}

void tarnokX_ai_goal::remap_controls()
{
  classic_controls_cache = classic_controls_enabled();
  if (player_index < 1 || player_index > 3)
    player_index = 0;
  const int base = first_hero_control + hero_controls_per_player * player_index;
  const int* offsets = classic_controls_cache ? classic_layout_offsets : new_layout_offsets;
  for (int i = 0; i < 8; ++i) {
    buttons[i].control = base + offsets[i];
    buttons[i].clear();
  }
  control_config_cache = static_cast<int16_t>(hero_setting("CONTROL_CONFIG", 0.0f));
  const int config = control_config_cache;
  if (config < 0 || config > 3) {
    warning("Invalid control config '%d' Valid are 0-3!", config);
    return;
  }
  if (config & 1)
    std::swap(buttons[tarnok_button::web], buttons[tarnok_button::jump]);
  if (config & 2)
    std::swap(buttons[tarnok_button::punch], buttons[tarnok_button::kick]);
}
