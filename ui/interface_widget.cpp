/*
 * Builds the level's HUD and gives hero scripts a way into it. The constructor makes the parts and
 * hides the optional ones; show() then decides from the compass and altimeter flags and the score
 * hook which of them appear. Scripts go through one hero_hud object that asks the hook for the
 * current HUD on each call, so without a HUD its calls do nothing or return 0 or false. Showing
 * the compass or altimeter that way also sets its flag, which carries the choice over to the next
 * show().
 */
#include "ui/interface_widget.h"

#include "hero/hero_hud.h"
#include "ui/compass_widgets.h"
#include "ui/picture_widgets.h"
#include "ui/screen_widgets.h"
#include "ui/status_widgets.h"
#include "ui/subtitles.h"
#include "ui/text_with_buttons_widget.h"
#include "ui/ui_hooks.h"

#include <cmath>

namespace
{
// Toward zero, as a whole number of pixels; a value beyond the whole numbers stays as it is.
float whole(float v) { return std::trunc(v) + 0.0f; }

text_widget* hud_text(widget* parent, const char* name, float x, float y, float scale, const stringx& font, int x_align,
                      int y_align)
{
  auto* t = new text_widget(name, parent, x, y, scale, stringx(""), font, 0.0f);
  t->x_align = x_align;
  t->y_align = y_align;
  return t;
}
} // namespace

interface_widget::interface_widget(const char* widget_name, widget* parent, short nx, short ny)
    : widget(widget_name, parent, nx, ny)
{
  set_flag(flag_hidden_during_pause, false);
  update_interface_placement(true);
  const stringx font = text_font_name();
  // Offsets are cut to whole pixels: 12.7 becomes 12 and -12.7 becomes -12.
  status = new status_widget(hero_status_name, this, whole(HERO_HEAD_X_OFFSET), whole(HERO_HEAD_Y_OFFSET));
  altimeter = new tarnok_altimeter_widget(
      altimeter_name, this, whole(compass_widget_X_OFFSET + altimeter_compass_widget_X_OFFSET + 18.0f),
      whole(compass_widget_Y_OFFSET + altimeter_compass_widget_Y_OFFSET));
  altimeter->hide();
  compass = new tarnok_compass_widget(compass_name, this, whole(compass_widget_X_OFFSET), whole(compass_widget_Y_OFFSET));
  compass->hide();
  score_text = hud_text(this, "score", HERO_HEAD_X_OFFSET, score_widget_Y_OFFSET, 1.5f, font, 0, 1);
  score_text->set_string(stringx("0"));
  score_text->hide();
  score_text->set_layer(8);
  if (widget* subtitle_line = get_subtitle_widget())
    subtitle_line->hide();
  combo_text = hud_text(this, "combotext", 320.0f, 210.0f, 1.0f, font, 2, 0);
  combo_text->ignore_parent_showing();
  combo_text->hide();
  combo_text->set_layer(8);
  combo_buttons = hud_text(this, "combobuttons", 0.0f, 0.1f, 0.66f, stringx("interface\\font\\E_button_icons_gc_36px"),
                           0, 0);
  combo_buttons->hide();
  combo_buttons->ignore_parent_showing();
  combo_buttons->set_layer(8);
  // Made without a parent, so the children's drawing and deletion pass it by: the unique_ptr owns
  // it and render() draws it explicitly.
  buttons_text = std::make_unique<text_with_buttons_widget>("strbuttonstext", nullptr, 0.0f, 0.0f);
  buttons_text->hide();
  buttons_text->set_layer(8);
  compass_on = false;
  altimeter_on = false;
}

// Defined here because deleting through the unique_ptr needs the complete
// text_with_buttons_widget, which the header only declares.
interface_widget::~interface_widget() { buttons_text.reset(); }

void interface_widget::show()
{
  widget::show();
  // These come after widget::show(), so the flags have the last word over whatever it does to the
  // children.
  compass_on ? compass->show() : compass->hide();
  if (altimeter_on) {
    altimeter->set_dest(altimeter->get_dest());
    altimeter->show();
  } else
    altimeter->hide();
  g_ui_hooks.shows_score && g_ui_hooks.shows_score() ? score_text->show() : score_text->hide();
  if (widget* subtitle_line = get_subtitle_widget())
    subtitle_line->show();
}

void interface_widget::frame_advance(float dt)
{
  // A hidden HUD does not advance, and so its children get no time through it either.
  if (is_shown())
    widget::frame_advance(dt);
}

void interface_widget::render()
{
  if (buttons_text->is_shown())
    buttons_text->render();
  widget::render();
}

void interface_widget::assemble_text_with_buttons(const stringx& text) { buttons_text->assemble_text_with_buttons(text); }

bool interface_widget::keeps(const widget* w) const
{
  // The stealth head comes last: || stops at the first match, so add_stealth_head() is called just
  // when no kept pointer matched.
  return w == this || w == status || w == compass || w == altimeter || w == score_text || w == combo_text ||
         w == combo_buttons || w == buttons_text.get() || w == status->add_stealth_head();
}

namespace
{
// The hero script library's reach into the HUD the game holds now.
class hud_for_hero final : public hero_hud
{
public:
  void show_status(bool shown) override
  {
    if (interface_widget* hud = now())
      shown ? hud->get_status().show() : hud->get_status().hide();
  }
  std::uint32_t stealth_head() override
  {
    interface_widget* hud = now();
    return hud ? script_handles::of(hud->get_status().add_stealth_head()) : 0;
  }
  std::uint32_t compass() override { return now() ? script_handles::of(&now()->get_compass()) : 0; }
  std::uint32_t altimeter() override { return now() ? script_handles::of(&now()->get_altimeter()) : 0; }
  void set_compass_dest(const vector3d& where) override
  {
    if (interface_widget* hud = now())
      hud->get_compass().set_dest(where);
  }
  bool get_compass_dists(float* min_dist, float* max_dist) override
  {
    // Without a HUD both outputs keep their old values.
    interface_widget* hud = now();
    if (!hud)
      return false;
    *min_dist = hud->get_compass().min_dist;
    *max_dist = hud->get_compass().max_dist;
    return true;
  }
  void set_compass_dists(float min_dist, float max_dist) override
  {
    if (interface_widget* hud = now()) {
      hud->get_compass().min_dist = min_dist;
      hud->get_compass().max_dist = max_dist;
    }
  }
  void show_compass(bool shown) override
  {
    if (interface_widget* hud = now()) {
      shown ? hud->get_compass().show() : hud->get_compass().hide();
      // Without the flag the next interface_widget::show() would undo this call.
      hud->compass_on = shown;
    }
  }
  void set_altimeter_dest(const vector3d& where) override
  {
    if (interface_widget* hud = now())
      hud->get_altimeter().set_dest(where);
  }
  void show_altimeter(bool shown) override
  {
    interface_widget* hud = now();
    if (!hud)
      return;
    tarnok_altimeter_widget& a = hud->get_altimeter();
    if (shown) {
      // The destination is set again before showing, as in interface_widget::show().
      a.set_dest(a.get_dest());
      a.show();
    } else
      a.hide();
    hud->altimeter_on = shown;
  }

private:
  // Asked anew on each call, so no pointer to a replaced HUD is held.
  static interface_widget* now() { return g_ui_hooks.hud ? g_ui_hooks.hud() : nullptr; }
};
} // namespace

hero_hud& interface_hero_hud()
{
  // Built on the first call and kept until the program ends; it holds no HUD, so the reference
  // stays good when the HUD changes.
  static hud_for_hero face;
  return face;
}
