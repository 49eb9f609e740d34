/*
 * Draws text and moves text about the screen. A text_widget holds one font and one line, measured
 * in screen fractions. A text_block_widget breaks its text into child text_widgets: fill_lines
 * deletes and rebuilds them when the text or the settings change, while colour, scale, spacing and
 * shear are passed on to the children that exist. The last two classes act in frame_advance: one
 * makes a whole block jump about a point, the other makes widgets follow one another through
 * handles.
 */
#include "ui/screen_widgets.h"

#include "core/error.h"
#include "core/localize_manager.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "platform/gfx/vrx_display.h"
#include "visual/font_mgr.h"

#include <algorithm>
#include <string>


namespace {

float screen_w()
{
  return static_cast<float>(vrxGetScreenWidth());
}

float screen_h()
{
  return static_cast<float>(vrxGetScreenHeight());
}

font* acquire_named_font(const stringx& name)
{
  return font_mgr::instance ? font_mgr::instance->acquire_font(name) : nullptr;
}

// Leaves the pointer null even when there is no font manager, so a second call does nothing.
void release_held_font(font*& f)
{
  if (f && font_mgr::instance)
    font_mgr::instance->release_font(f);
  f = nullptr;
}

} // namespace

// --- text_widget

text_widget::text_widget(const char* widget_name, widget* parent, float nx, float ny, float scale, const stringx& t,
                         const stringx& font_name, float shear)
    : widget(widget_name, parent, nx, ny), shear_angle(shear)
{
  init(font_name);
  set_string(t);
  scale_to(scale, scale);
}

text_widget::~text_widget()
{
  release_held_font(text_font);
}

void text_widget::init(const stringx& font_name)
{
  release_held_font(text_font);
  text_font = acquire_named_font(font_name);
}

void text_widget::set_string(const stringx& s)
{
  raw_text = s;
  text = localised(s);
}

float text_widget::get_width() const
{
  if (!text_font)
    return 0.0f;
  return text_font->text_width(text.c_str(), text.length()) / screen_w() * get_abs_scale_x();
}

float text_widget::get_height() const
{
  if (!text_font)
    return 0.0f;
  return text_font->text_height(text.c_str(), text.length()) / screen_h() * get_abs_scale_y();
}

void text_widget::render()
{
  if (!is_shown())
    return;
  update_pos();
  float ax = 0.0f;
  if (x_align == 0)
    ax = get_x();
  else if (x_align == 1)
    ax = get_x() - get_width();
  else if (x_align == 2)
    ax = get_x() - 0.5f * get_width();
  // The font draws from the baseline, so y is moved down to it. With y 0.5 and a height of 0.06,
  // alignment 0 gives 0.56, 1 gives 0.5, 2 gives 0.53 and 3 gives 0.52.
  float ay = 0.0f;
  if (y_align == 0)
    ay = get_y() + get_height();
  else if (y_align == 1)
    ay = get_y();
  else if (y_align == 2)
    ay = get_y() + 0.5f * get_height();
  else if (y_align == 3)
    ay = get_y() + get_height() / 3.0f;
  if (const widget* p = get_parent()) {
    ax += p->get_abs_x();
    ay += p->get_abs_y();
  }
  if (text_font)
    text_font->render(text, get_abs_color(0).to_color32(), ax * screen_w(), ay * screen_h(), get_z(),
                      get_abs_scale_x(), get_abs_scale_y(), shear_angle);
  render_children();
}

// --- text_block_widget

stringx text_font_name()
{
  // The longest name, "frontendfont_jpn", takes 17 characters with its terminator.
  char name[20];
  const localize_manager* words = localize_manager::instance;
  const bool japanese = words && words->append_japanese_prefix("frontendfont", name, sizeof name);
  return stringx(japanese ? name : "frontendfont");
}

// The result points into the caller's characters and lasts only as long as they do. Text of
// nothing but blanks returns early, since substr throws when it starts at npos.
std::string_view trim_text_blanks(std::string_view s)
{
  constexpr const char* blanks = " \n\t\r";
  const std::size_t first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos)
    return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

block_info_t::block_info_t() : font_name(text_font_name()) {}

text_block_widget::text_block_widget(const char* widget_name, widget* parent, float nx, float ny,
                                     const block_info_t& settings)
    : widget(widget_name, parent, nx, ny), info(settings)
{
  info.text = localised(settings.text);
  block_font = acquire_named_font(info.font_name);
  fill_lines();
}

text_block_widget::~text_block_widget()
{
  release_held_font(block_font);
  destroy();
}

void text_block_widget::set_block_info(const block_info_t& settings)
{
  // Compared before the assignment below overwrites the old name.
  const bool new_font = !(settings.font_name == info.font_name);
  info = settings;
  if (new_font) {
    font* old = block_font;
    block_font = acquire_named_font(info.font_name);
    release_held_font(old);
  }
  fill_lines();
}

void text_block_widget::set_text(const stringx& s)
{
  info.text = localised(s);
  fill_lines();
}

void text_block_widget::set_color(const color& c)
{
  info.col = c;
  for (widget* line : get_children())
    line->set_color(c);
}

// Keeps the present line breaks; the text is measured at the new scale only when fill_lines next
// runs.
void text_block_widget::set_scale(float s)
{
  info.scale = s;
  for (widget* line : get_children())
    line->scale_to(s, s);
}

void text_block_widget::set_line_spacing(short n)
{
  info.line_spacing = n;
  int i = 0;
  for (widget* line : get_children())
    line->move_to(0.0f, static_cast<float>(n) * static_cast<float>(i++));
}

// The angle is not kept in info, so lines that fill_lines builds later start at 0.
void text_block_widget::set_shear_angle(float a)
{
  for (widget* line : get_children())
    line->set_shear_angle(a);
}

float text_block_widget::get_width() const
{
  float widest = 0.0f;
  for (const widget* line : get_children())
    widest = std::max(widest, line->get_width());
  return widest;
}

float text_block_widget::get_height() const
{
  float sum = 0.0f;
  for (const widget* line : get_children())
    sum += line->get_height();
  return sum;
}

void text_block_widget::add_line(const stringx& s)
{
  auto* line = new text_widget("block text", this, 0.0f, static_cast<float>(lines_used) * info.line_spacing, info.scale,
                               s, info.font_name, 0.0f);
  line->set_color(info.col);
  line->x_align = info.x_align;
  // Centring belongs to the block: fill_lines places the lines about its y, so each line is
  // anchored by its top.
  line->y_align = info.y_align == 2 ? 0 : info.y_align;
  line->set_flag(flag_hidden_during_pause, get_flags() & flag_hidden_during_pause);
  if (is_shown())
    line->show();
  ++lines_used;
}

// Greedy wrapping. Each pass takes the blanks before a word and the word itself, and keeps them on
// the current line if the result still fits. For "aa  bb" the second segment is "  bb" and the
// word "bb": if it fits, the line becomes "aa  bb" with both blanks; if not, "aa" is added and
// "bb" starts the next line.
void text_block_widget::fill_lines()
{
  flush();
  remove_children();
  lines_used = 0;
  const std::string text = info.text.c_str();
  if (text.empty())
    return;
  text_widget measure("Delete Me", nullptr, 0.0f, 0.0f, info.scale, stringx(), info.font_name, 0.0f);
  std::string cur;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t word_start = std::min(text.find_first_not_of(' ', at), text.size());
    const std::size_t word_end = std::min(text.find(' ', word_start), text.size());
    const std::string segment = text.substr(at, word_end - at);
    const std::string word = text.substr(word_start, word_end - word_start);
    const std::string candidate = cur + segment;
    measure.set_string(stringx(candidate.c_str()));
    if (measure.get_width() <= info.max_width) {
      cur = candidate;
    } else if (cur.empty()) {
      add_line(stringx((lines_used == 0 ? segment : word).c_str()));
    } else {
      add_line(stringx(cur.c_str()));
      cur = word;
    }
    at = word_end;
  }
  if (!cur.empty())
    add_line(stringx(cur.c_str()));
  if (info.y_align != 2)
    return;
  // The lines spread about the block's own y.
  const float h = get_height();
  const float step = h / (static_cast<float>(lines_used) - 0.5f);
  int k = 0;
  for (widget* line : get_children())
    line->move_to(0.0f, -0.5f * h + static_cast<float>(k++) * step);
}

// --- vibe_text_block_widget

void vibe_text_block_widget::set_jiggle_rate(float ax, float ay, float every)
{
  amplitude_x = ax;
  amplitude_y = ay;
  interval = every;
}

void vibe_text_block_widget::set_jiggle_origin(float ox, float oy)
{
  origin_x = ox;
  origin_y = oy;
}

void vibe_text_block_widget::enable_jiggle(float wait)
{
  jiggle_enabled = true;
  wait_left = wait;
}

void vibe_text_block_widget::frame_advance(float dt)
{
  if (jiggle_enabled) {
    wait_left -= dt;
    since_jiggle += dt;
    if (wait_left < 0.0f && since_jiggle > interval) {
      // Drawn in two statements because the order in which function arguments are evaluated is not
      // fixed.
      const float r1 = static_cast<float>(tarnok::rand());
      const float r2 = static_cast<float>(tarnok::rand());
      // Counted from the origin, not from the present place, so jumps do not add up to a drift. A
      // draw of 32767 gives the full amplitude.
      move_to(origin_x + amplitude_x * r1 / 32767.0f, origin_y + amplitude_y * r2 / 32767.0f);
      since_jiggle = 0.0f;
    }
  }
  text_block_widget::frame_advance(dt);
}

// --- blur_text_widget

void blur_text_widget::set_slot(int i, widget* w)
{
  if (i < 0 || i >= slot_count) {
    error("blur_text_widget %s: slot %d is not one of 0 to 5", get_name().c_str(), i);
    return;
  }
  slots[i] = w ? w->script_handle() : 0;
}

void blur_text_widget::set_offsets(float ox, float oy)
{
  offset_x = ox;
  offset_y = oy;
}

void blur_text_widget::clear_trails()
{
  std::fill(std::begin(slots), std::end(slots), 0u);
}

widget* blur_text_widget::get_slot(int i) const
{
  return i >= 0 && i < slot_count && slots[i] ? script_handles::find_as<widget>(slots[i]) : nullptr;
}

void blur_text_widget::frame_advance(float)
{
  // Runs from the last slot down so that each follower takes the place its leader had before this
  // frame. With no offset and slots at 0.3, 0.2 and 0.1, slot 2 goes to 0.2 and slot 1 to 0.3;
  // counting upward would put both at 0.3.
  for (int k = slot_count - 1; k >= 1; --k) {
    widget* follower = get_slot(k);
    const widget* leader = get_slot(k - 1);
    if (follower && leader)
      follower->move_to(leader->get_x() + offset_x, leader->get_y() + offset_y);
  }
}
