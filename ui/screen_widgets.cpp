#include "ui/screen_widgets.h"

#include "core/error.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/localize_manager.h"
#include "ui/font_mgr.h"

#include <algorithm>
#include <memory>
#include <string>


text_widget::text_widget(const char* widget_name, widget* parent, float nx, float ny, float scale, const stringx& t,
                         const stringx& font_label, float)
    : widget(widget_name, parent, nx, ny), text(localised(t)), font_name(font_label)
{
  if (font_mgr::instance)
    text_font = font_mgr::instance->acquire_font(font_name);
  scale_to(scale, scale);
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
  return static_cast<float>(text.length()) * cell_width * get_abs_scale_x();
}

float text_widget::get_height() const
{
  return text.length() == 0 ? 0.0f : cell_height * get_abs_scale_y();
}

text_block_widget::text_block_widget(const char* widget_name, widget* parent, float nx, float ny,
                                     const block_info_t& info, const stringx& t)
    : text_widget(widget_name, parent, nx, ny, 1.0f, t, info.font_name, 0.0f), block(info)
{
  horizontal_alignment = info.horizontal_alignment;
  vertical_alignment = info.vertical_alignment;
}

std::vector<stringx> split_text_lines(const char* text, std::size_t size)
{
  std::vector<stringx> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i < size && text[i] != '\n' && text[i] != '\r')
      continue;
    if (i > start)
      out.emplace_back(std::string(text + start, i - start).c_str());
    start = i + 1;
  }
  return out;
}

bool read_whole_file(const stringx& file_name, std::string& out)
{
  file_manager* files = file_manager::instance;
  if (!files || file_name.length() == 0)
    return false;
  const int handle = files->acquire_file(filespec(file_name));
  // A missing file is traced as the mesh and texture loaders trace theirs; a short read is a fault.
  if (handle < 0) {
    vrxPrintf("Screen text '%s' is missing; its screen shows no lines\n", file_name.c_str());
    return false;
  }
  const int size = files->get_file_size(handle);
  // Disc transfers want their buffer on a 32-byte boundary.
  constexpr std::size_t alignment = 32;
  std::vector<char> buffer(static_cast<std::size_t>(std::max(size, 0)) + alignment);
  void* start = buffer.data();
  std::size_t room = buffer.size();
  std::align(alignment, static_cast<std::size_t>(std::max(size, 0)), start, room);
  const int got = size > 0 ? files->read_file(handle, start, size) : 0;
  files->release_file(handle);
  if (size < 0 || got != size) {
    warning("Screen text '%s' read %d of its %d bytes; its screen shows no lines", file_name.c_str(), got, size);
    return false;
  }
  out.assign(static_cast<const char*>(start), static_cast<std::size_t>(size));
  return true;
}

bool text_file_widget::load(const stringx& file_name)
{
  std::string text;
  loaded = read_whole_file(file_name, text);
  lines = loaded ? split_text_lines(text.data(), text.size()) : std::vector<stringx>{};
  next = 0;
  return loaded;
}

stringx text_file_widget::get_next_line()
{
  if (lines.empty())
    return stringx();
  if (next >= lines.size())
    next = 0;
  return lines[next++];
}
