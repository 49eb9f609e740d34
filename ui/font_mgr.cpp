/*
 * Shares each font by name and counts its users. Map entries own the fonts, so a pointer handed
 * out stays good, whatever else is added, until the release that brings its count to 0.
 */
#include "ui/font_mgr.h"

#include "core/error.h"

font_mgr* font_mgr::instance = nullptr;

font_mgr::font_mgr()
{
  instance = this;
}

font_mgr::~font_mgr()
{
  instance = nullptr;
}

font* font_mgr::acquire_font(const stringx& name)
{
  std::unique_ptr<font>& slot = fonts[name.c_str()];
  if (!slot) {
    slot = std::make_unique<font>();
    slot->name = name;
  }
  ++slot->references;
  return slot.get();
}

void font_mgr::release_font(font* f)
{
  for (auto it = fonts.begin(); it != fonts.end(); ++it) {
    if (it->second.get() != f)
      continue;
    if (--f->references <= 0)
      fonts.erase(it);
    return;
  }
  error("release_font: a font the manager does not hold");
}
