#pragma once

#include "hero/hero_icons.h"

#include <memory>
#include <string>
#include <vector>

// An icon that records what the hero goal does to it.
struct fake_icon : hero_icon
{
  void show() override { shown = true; }
  void hide() override { shown = false; }
  bool is_shown() const override { return shown; }
  void move_to(float nx, float ny) override
  {
    x = nx;
    y = ny;
  }
  void scale_to(float s) override { scale = s; }
  void set_color(const color& c) override { tint = c; }
  void set_layer(int l) override { layer = l; }
  void frame_advance(float) override { ++advances; }

  hero_icon_kind kind = hero_icon_kind::lock_ring;
  std::string name;
  bool shown = false;
  float x = 0.0f;
  float y = 0.0f;
  float scale = 1.0f;
  color tint{1.0f, 1.0f, 1.0f, 1.0f};
  int layer = -1;
  int advances = 0;

  // Every icon made, in order; the goal that asked owns them.
  static inline std::vector<fake_icon*> made;
  static std::unique_ptr<hero_icon> make(hero_icon_kind kind, const char* name)
  {
    auto icon = std::make_unique<fake_icon>();
    icon->kind = kind;
    icon->name = name;
    // The lock rings are made shown, the reticle hidden, as the interface makes them.
    icon->shown = kind == hero_icon_kind::lock_ring;
    made.push_back(icon.get());
    return icon;
  }
};
