/*
 * Wraps HUD widgets as hero icons. Icon and widget point at each other: an icon destroyed first
 * deletes its widget, and a widget destroyed first tells the icon through lost(), after which the
 * icon's calls do nothing and is_shown() is false. make_hero_icon() builds the widget under the
 * HUD, or with a null parent if there is none.
 */
#include "ui/hero_icon_widgets.h"

#include "ui/entity_widget.h"
#include "ui/interface_widget.h"
#include "ui/picture_widgets.h"
#include "ui/ui_hooks.h"

namespace
{
constexpr const char* lock_ring_file = "items\\entities\\flyingenemybar";
constexpr const char* reticle_texture = "gct\\webtarget";
constexpr int reticle_layer = 11;

class widget_icon;

// A widget that tells its icon when its parent deletes it.
template <class W>
class held_widget : public W
{
public:
  using W::W;
  // Defined below widget_icon, since it calls lost() and needs the whole class.
  ~held_widget() override;
  widget_icon* holder = nullptr;
};

class widget_icon : public hero_icon
{
public:
  // The widget is kept as a plain widget pointer, which has no holder, so the address of that
  // field is kept beside it.
  template <class W>
  explicit widget_icon(held_widget<W>* held) : shown(held), back_link(&held->holder)
  {
    held->holder = this;
  }
  // The widget's link back is cleared before the delete; otherwise its destructor would call
  // lost() on an icon already being destroyed.
  ~widget_icon() override
  {
    if (!shown)
      return;
    *back_link = nullptr;
    delete shown;
  }
  widget_icon(const widget_icon&) = delete;
  widget_icon& operator=(const widget_icon&) = delete;

  void lost() { shown = nullptr; }

  void show() override
  {
    if (shown)
      shown->show();
  }
  void hide() override
  {
    if (shown)
      shown->hide();
  }
  bool is_shown() const override { return shown && shown->is_shown(); }
  void move_to(float x, float y) override
  {
    if (shown)
      shown->move_to(x, y);
  }
  void scale_to(float s) override
  {
    if (shown)
      shown->scale_to(s);
  }
  void set_color(const color& c) override
  {
    if (shown)
      shown->set_color(c);
  }
  void set_layer(int layer) override
  {
    if (shown)
      shown->set_layer(layer);
  }
  void frame_advance(float dt) override
  {
    if (shown)
      shown->frame_advance(dt);
  }

private:
  widget* shown;
  widget_icon** back_link;
};

template <class W>
held_widget<W>::~held_widget()
{
  if (holder)
    holder->lost();
}

widget* hud_root() { return g_ui_hooks.hud ? g_ui_hooks.hud() : nullptr; }
} // namespace

std::unique_ptr<hero_icon> make_hero_icon(hero_icon_kind kind, const char* name)
{
  if (kind == hero_icon_kind::lock_ring)
  {
    auto* ring = new held_widget<entity_widget>(name, hud_root(), 320, 240, lock_ring_file);
    ring->show();
    return std::make_unique<widget_icon>(ring);
  }
  auto* reticle = new held_widget<bitmap_widget>(name, hud_root(), 0.0f, 0.0f, 0);
  reticle->set_layer(reticle_layer);
  reticle->open(reticle_texture);
  reticle->set_origin(0.5f, 0.5f);
  reticle->hide();
  return std::make_unique<widget_icon>(reticle);
}
