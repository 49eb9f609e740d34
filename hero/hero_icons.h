#pragma once

#include "core/vector.h"

#include <memory>

// One of the hero goal's on-screen markers, a widget of the interface's root that the
// interface makes for the goal: positions are in the interface's 640 x 480 units.
class hero_icon
{
public:
  virtual ~hero_icon() = default;

  virtual void show() = 0;
  virtual void hide() = 0;
  virtual bool is_shown() const = 0;
  virtual void move_to(float x, float y) = 0;
  virtual void scale_to(float s) = 0;
  virtual void set_color(const color& c) = 0;
  virtual void set_layer(int layer) = 0;
  virtual void frame_advance(float dt) = 0;
};

enum class hero_icon_kind
{
  // A ring of the lock marker: the lock-marker entity, shown.
  lock_ring,
  // The look-around zip reticle: its bitmap, hidden.
  zip_reticle
};

// Makes the goal's icon of that kind, named as given; installed by the game's interface.
using hero_icon_maker = std::unique_ptr<hero_icon> (*)(hero_icon_kind kind, const char* name);
