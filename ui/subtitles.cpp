#include "ui/subtitles.h"

#include "core/error.h"
#include "ui/screen_widgets.h"
#include "ui/ui_hooks.h"

#include <memory>
#include <string>

namespace {

constexpr float characters_a_second = 12.0f;

bool enabled = false;
// Set by the first set-up, so that later levels keep the switch as it was left.
bool subtitles_set = false;
std::unique_ptr<text_block_widget> line;
float duration = 0.0f;
float begin = 0.0f;

float level_time()
{
  return g_ui_hooks.level_time ? g_ui_hooks.level_time() : 0.0f;
}

} // namespace

void subtitles_init()
{
  if (!subtitles_set) {
    enabled = true;
    subtitles_set = true;
  }
  block_info_t info;
  info.scale = 1.0f;
  info.x_align = 2;
  info.y_align = 0;
  line = std::make_unique<text_block_widget>("subtitle", nullptr, 0.5f, 0.85f, info);
  line->hide();
}

void subtitles_kill()
{
  line.reset();
}

void subtitles_poll()
{
  if (enabled && line && line->is_shown() && level_time() - begin > duration)
    line->hide();
}

void subtitle(const char* text, color c)
{
  if (!enabled || !line)
    return;
  std::string shown = text ? text : "";
  // The widget's strings hold one character fewer than the 1,023 a line may have.
  if (shown.size() > static_cast<std::size_t>(stringx::max_length)) {
    // A report is a string too: the text's start names it.
    error("Subtitle too long: %.200s", shown.c_str());
    shown.resize(stringx::max_length);
  }
  block_info_t info;
  info.scale = 1.0f;
  info.max_lines = 10;
  info.line_spacing = 16.0f;
  info.max_width = 0.7f;
  info.line_break = stringx(" ");
  info.col = c;
  info.x_align = 2;
  info.y_align = 1;
  line->set_block_info(info);
  line->set_text(stringx(shown.c_str()));
  line->set_layer(11);
  line->show();
  duration = static_cast<float>(shown.size()) / characters_a_second;
  begin = level_time();
}

text_block_widget* get_subtitle_widget()
{
  return line.get();
}

void enable_subtitles() { enabled = true; }
void disable_subtitles() { enabled = false; }
bool subtitles_enabled() { return enabled; }
