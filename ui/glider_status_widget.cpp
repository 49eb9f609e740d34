/*
 * Draws the glider HUD's bars over a background picture, straight from the locomotion's heat and
 * timer lists on each render, so no copy of them can go stale. The widget is made and destroyed
 * through two hook functions, and its destructor unhooks it from the locomotion. The overheat
 * pulse moves on as an overheated widget renders, and its state is static.
 */
#include "ui/glider_status_widget.h"

#include "ai/ai_interface.h"
#include "entity/entity.h"
#include "hero/ai_locomotion_tarnok.h"
#include "ui/hud_hero.h"
#include "ui/interface_widget.h"
#include "ui/picture_widgets.h"
#include "ui/status_widgets.h"
#include "ui/ui_hooks.h"
#include "world/world_dynamics_system.h"

#include <algorithm>

const status_bar heat_bar{63.0f, 122.0f, 117.0f, 3.0f, 8.0f};
const status_bar overheat_bar{63.0f, 122.0f, 117.0f, 3.0f, 8.0f};
const status_bar blade_bar{63.0f, 114.0f, 108.0f, 11.0f, 16.0f};
const status_bar bomb_bar{63.0f, 106.0f, 101.0f, 19.0f, 24.0f};

namespace
{
const color blade_color{0.51f, 0.4f, 0.55f, 1.0f};
const color bomb_color{0.84f, 0.42f, 0.0f, 1.0f};

float free_share(size_t free, size_t running)
{
  // 3 free and 1 running give 0.75; with no timers at all the bar is empty, which also avoids
  // dividing by zero.
  return free + running ? static_cast<float>(free) / static_cast<float>(free + running) : 0.0f;
}
} // namespace

color glider_heat_color(float h)
{
  if (h < 0.25f)
    return {0.0f, 0.6f, 0.0f, 1.0f};
  // Red climbs from 0 at 0.25 to 0.6 at 0.5, so the colour meets both neighbours without a jump.
  if (h < 0.5f)
    return {2.4f * (h - 0.25f), 0.6f, 0.0f, 1.0f};
  if (h < 0.75f)
    return {0.6f, 0.6f, 0.0f, 1.0f};
  return {0.6f, 0.6f * (1.0f - 4.0f * (h - 0.75f)), 0.0f, 1.0f};
}

float advance_glider_pulse(float dt)
{
  float& red = glider_widget::pulse_red;
  float& direction = glider_widget::pulse_direction;
  // At 0.7 a second the 0.3 wide range is crossed in about 0.43 seconds. An overshoot is set back
  // onto the bound before turning, or the next small step could still lie outside and turn it
  // again.
  red += 0.7f * direction * dt;
  if (red < 0.3f)
  {
    red = 0.3f;
    direction = -direction;
  }
  else if (red > 0.6f)
  {
    red = 0.6f;
    direction = -direction;
  }
  return red;
}

glider_widget::glider_widget(ai_locomotion_tarnok* who, widget* parent)
    : widget(name_in_hud, parent, 0.0f, 0.0f), owner(who),
      background(new bitmap_widget("glider_bomb_icon", this, 2.0f, 55.0f, 1))
{
  background->open(background_texture);
  background->set_layer(0);
  background->show();
}

glider_widget::~glider_widget()
{
  // Cleared only while it still names this widget, so destroying an old one leaves a newer one's
  // link alone.
  if (owner && owner->glider_widget_ptr == this)
    owner->glider_widget_ptr = nullptr;
}

void glider_widget::render()
{
  widget::render();
  if (!owner || !is_shown())
    return;
  const float x = background->get_abs_x();
  const float y = background->get_abs_y();
  const float z = 0.95f * background->get_z();
  // Without a positive maximum the heat reads as full.
  const float h = owner->max_glider_heat > 0.0f ? std::clamp(owner->glider_heat / owner->max_glider_heat, 0.0f, 1.0f)
                                                : 1.0f;
  if (owner->glider_overheated)
  {
    const float red = advance_glider_pulse(g_world_ptr ? g_world_ptr->get_frame_time() : 0.0f);
    overheat_bar.render_at(x, y, 1.0f, h, z, {red, 0.0f, 0.0f, 1.0f});
  }
  else
    heat_bar.render_at(x, y, 1.0f, h, z, glider_heat_color(h));
  blade_bar.render_at(x, y, 1.0f, free_share(owner->free_blade_timers.size(), owner->running_blade_timers.size()), z,
                      blade_color);
  bomb_bar.render_at(x, y, 1.0f, free_share(owner->free_napalm_timers.size(), owner->running_napalm_timers.size()), z,
                     bomb_color);
}

glider_widget* make_glider_widget(ai_locomotion_tarnok* owner)
{
  auto* w = new glider_widget(owner, g_ui_hooks.hud ? g_ui_hooks.hud() : nullptr);
  w->show();
  return w;
}

void delete_glider_widget(glider_widget* w) { delete w; }

bool hero_glider_widget_bottom(float* bottom)
{
  const entity* hero = hud_hero();
  const ai_interface* brain = hero ? hero->ai_ifc() : nullptr;
  const auto* loco = brain ? dynamic_cast<const ai_locomotion_tarnok*>(brain->get_locomotion()) : nullptr;
  if (!loco || !loco->glider_widget_ptr)
    return false;
  *bottom = loco->glider_widget_ptr->get_background()->get_bottom();
  return true;
}
