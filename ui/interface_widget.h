#pragma once

#include "core/stringx.h"
#include "ui/widget.h"

#include <memory>

class status_widget;
class tarnok_compass_widget;
class tarnok_altimeter_widget;
class text_widget;
class text_with_buttons_widget;

// The level's HUD "interface": the hero's status, the compass and altimeter (shown only
// while scripts turn them on), the style score, the combo notices and a line with button
// glyphs of its own. It counts as shown while the game is paused; its children hide then.
class interface_widget : public widget
{
public:
  interface_widget(const char* name, widget* parent, short x, short y);
  ~interface_widget() override;

  // The compass as the compass flag says, the altimeter (its destination pointers placed
  // again) as its flag says, the score as the game's option says, and the subtitle line.
  void show() override;
  void frame_advance(float dt) override;
  // The button line first when it is shown, then the children.
  void render() override;
  void assemble_text_with_buttons(const stringx& text);

  status_widget& get_status() const { return *status; }
  tarnok_compass_widget& get_compass() const { return *compass; }
  tarnok_altimeter_widget& get_altimeter() const { return *altimeter; }
  text_widget& get_score_text() const { return *score_text; }
  text_widget& get_combo_text() const { return *combo_text; }
  text_widget& get_combo_buttons() const { return *combo_buttons; }
  text_with_buttons_widget& get_text_with_buttons() const { return *buttons_text; }
  // Itself or one of the parts it keeps pointers to.
  bool keeps(const widget* w) const;

  bool compass_on = false;
  bool altimeter_on = false;

private:
  status_widget* status;
  tarnok_altimeter_widget* altimeter;
  tarnok_compass_widget* compass;
  text_widget* score_text;
  text_widget* combo_text;
  text_widget* combo_buttons;
  std::unique_ptr<text_with_buttons_widget> buttons_text;
};

class hero_hud;
// The level's HUD as the hero script library reaches it.
hero_hud& interface_hero_hud();
