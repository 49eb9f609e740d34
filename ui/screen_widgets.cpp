#include "ui/screen_widgets.h"

#include "core/localize_manager.h"
#include "ui/font_mgr.h"

namespace
{
stringx localised(const stringx& text)
{
  stringx out = text;
  if (text.length() > 0 && text.c_str()[0] == '$' && localize_manager::instance)
    localize_manager::instance->get_variable_value(text, out);
  return out;
}
} // namespace

screen_widget::screen_widget(const char* widget_name, float nx, float ny) : name(widget_name), x(nx), y(ny) {}

void screen_widget::render()
{
  if (shown)
    ++renders;
}

void screen_widget::prepare_to_render() {}

void screen_widget::finish_render() {}

text_widget::text_widget(const char* widget_name, float nx, float ny, float scale, const stringx& t,
                         const stringx& font_label, float)
    : screen_widget(widget_name, nx, ny), text(localised(t)), font_name(font_label)
{
  scale_to(scale, scale);
  if (font_mgr::instance)
    text_font = font_mgr::instance->acquire_font(font_name);
}

text_widget::~text_widget()
{
  if (text_font && font_mgr::instance)
    font_mgr::instance->release_font(text_font);
}

void text_widget::set_string(const stringx& t)
{
  text = localised(t);
}

float text_widget::get_width() const
{
  return static_cast<float>(text.length()) * cell_width * scale_x;
}

float text_widget::get_height() const
{
  return text.length() == 0 ? 0.0f : cell_height * scale_y;
}

bitmap_widget::bitmap_widget(const char* widget_name, float nx, float ny, int) : screen_widget(widget_name, nx, ny) {}

background_widget::background_widget(const char* widget_name, float nx, float ny, const stringx& pic)
    : screen_widget(widget_name, nx, ny), picture(pic)
{
}
