#pragma once

#include "hero/hero_icons.h"

#include <memory>

// The hero goal's icons as widgets of the level's HUD: a lock ring shows the lock-marker
// entity at the screen's centre, shown; the zip reticle is its bitmap, centred on its point
// and hidden. Whichever goes first, the icon or the HUD that deletes its widgets, the icon no
// longer reaches the widget; without one it does nothing.
std::unique_ptr<hero_icon> make_hero_icon(hero_icon_kind kind, const char* name);
