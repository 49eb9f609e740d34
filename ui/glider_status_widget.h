#pragma once

#include "core/vector.h"
#include "ui/widget.h"

class ai_locomotion_tarnok;
class bitmap_widget;
struct status_bar;

// The playable villain's glider HUD: a background picture with the heat bar (green to red,
// pulsing red while overheated) and the free blade and napalm charges drawn over it. The
// owner's locomotion keeps it; whichever goes first, the widget or the locomotion, the other
// no longer points at it.
class glider_widget : public widget
{
public:
  static constexpr const char* name_in_hud = "interface-glider_status";
  static constexpr const char* background_texture = "interface\\gct\\E_Healthbar_glider";

  // Under the parent given (the HUD), its background opened and shown.
  glider_widget(ai_locomotion_tarnok* owner, widget* parent);
  ~glider_widget() override;

  // The background, then the bars at its place.
  void render() override;
  bitmap_widget* get_background() const { return background; }
  ai_locomotion_tarnok* get_owner() const { return owner; }

  // The overheat pulse shared by every glider widget.
  static inline float pulse_red = 0.6f;
  static inline float pulse_direction = -1.0f;

private:
  ai_locomotion_tarnok* owner;
  bitmap_widget* background;
};

extern const status_bar heat_bar;
extern const status_bar overheat_bar;
extern const status_bar blade_bar;
extern const status_bar bomb_bar;

// The heat bar's colour while not overheated, for the heat fraction.
color glider_heat_color(float h);
// The overheat pulse advanced by the time (its red value within 0.3 to 0.6, turning at each).
float advance_glider_pulse(float dt);

// The game's hooks for the hero: a glider widget under the level's HUD for the locomotion,
// shown; and its destruction.
glider_widget* make_glider_widget(ai_locomotion_tarnok* owner);
void delete_glider_widget(glider_widget* w);
// The bottom of the glider HUD's background of the world's first hero, while he has one.
bool hero_glider_widget_bottom(float* bottom);
