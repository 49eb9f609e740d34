#pragma once

#include "core/singleton.h"
#include "core/stringx.h"

#include <map>
#include <memory>

// A font shared by name. Only its name and users are kept until glyphs are drawn.
struct font
{
  stringx name;
  int references = 0;

  // The tallest glyph of the first len bytes in pixels; no glyph metrics are read yet, so 0.
  float text_height(const char*, int) const { return 0.0f; }
};

// Fonts shared by name.
class font_mgr : public singleton
{
public:
  static font_mgr* instance;

  font_mgr();
  ~font_mgr() override;

  // The font of that name, made on first use, with one more reference.
  font* acquire_font(const stringx& name);
  // One reference fewer; the font goes at 0. A font the manager does not hold is reported.
  void release_font(font* f);
  int get_font_count() const { return static_cast<int>(fonts.size()); }

private:
  std::map<std::string, std::unique_ptr<font>> fonts;
};

// Focus managers raise no signals until the widget tree exists.
class focus_manager
{
public:
  static void register_signals() {}
};
