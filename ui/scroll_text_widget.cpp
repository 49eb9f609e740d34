/*
 * Runs a list of strings through a window of six slots. Each string is a text block reached by
 * handle, and each slot holds a string index and an offset; slot 0 is the one furthest along.
 * Strings are added first, then prepare_to_render deals them to the slots; after that each step
 * raises the offsets, recycles a slot that has passed the area and places the blocks again. As the
 * blocks usually have another parent, showing, moving, colour and layer are passed to them by
 * hand.
 */
#include "ui/scroll_text_widget.h"

#include "core/error.h"
#include "core/script_handle.h"
#include "ui/widget_lib_support.h"

#include <algorithm>

scroll_text_widget::scroll_text_widget(const char* widget_name, widget* parent)
    : widget(widget_name, parent, 0.0f, 0.0f)
{
}

void scroll_text_widget::add_string(const char* text, const char* font_name)
{
  if (string_count >= max_strings) {
    warning("scroll_text_widget %s: holds %d strings already, dropped \"%s\"", get_name().c_str(), max_strings, text);
    return;
  }
  block_info_t info;
  info.line_spacing = 20.0f;
  info.max_lines = 5;
  // Widths are measured in screen fractions, so this limit leaves each string on one line.
  info.max_width = 620.0f;
  info.col = color{1.0f, 1.0f, 1.0f, 1.0f};
  info.text = stringx(text);
  info.font_name = stringx(font_name);
  widget* holder = script_widget_holder();
  auto* block = new text_block_widget("scrolling text_block_widget", holder ? holder : this, 0.0f, 0.0f, info);
  blocks[string_count++] = block->script_handle();
}

// Null for the -1 of an empty slot as well as for a deleted block, so callers test the result and
// not the index.
text_block_widget* scroll_text_widget::get_block(int string_index) const
{
  if (string_index < 0 || string_index >= string_count)
    return nullptr;
  return script_handles::find_as<text_block_widget>(blocks[string_index]);
}

int scroll_text_widget::filled_slots() const
{
  return std::min(slot_count, string_count);
}

text_block_widget* scroll_text_widget::slot_block(int k) const
{
  return get_block(visible[k].string_index);
}

void scroll_text_widget::prepare_to_render()
{
  for (int k = 0; k < slot_count; ++k) {
    const bool used = k < filled_slots();
    visible[k].string_index = used ? k : -1;
    visible[k].x_offset = 0.0f;
    // Slot 0 starts at 0 and the others wait behind it, slot 3 at -0.15 with the default spacing;
    // a negative offset keeps a block hidden.
    visible[k].y_offset = used ? -static_cast<float>(k) * spacing : 0.0f;
  }
  next_string = filled_slots() - 1;
  started = true;
}

void scroll_text_widget::set_display_area(float w, float h)
{
  display_w = w;
  display_h = h;
}

void scroll_text_widget::recycle_passed_string()
{
  const int filled = filled_slots();
  if (filled > 0 && visible[0].string_index >= 0 && visible[0].y_offset >= display_h) {
    // Hidden before the next string is shown, because with six strings or fewer the one coming in
    // is the same block.
    if (text_block_widget* gone = slot_block(0))
      gone->hide();
    for (int k = 0; k + 1 < filled; ++k)
      visible[k] = visible[k + 1];
    visible_strings& last = visible[filled - 1];
    // With eight strings the first six fill the slots, then 6, 7 and 0 follow. The newcomer enters
    // at offset 0; in an area 0.3 high the slot before it then stands at 0.05, which keeps the
    // default spacing.
    next_string = (next_string + 1) % string_count;
    last.string_index = next_string;
    last.x_offset = 0.0f;
    last.y_offset = 0.0f;
    if (text_block_widget* coming = slot_block(filled - 1)) {
      coming->set_color(last.col);
      coming->show();
    }
  }
}

void scroll_text_widget::show_blocks_in_area()
{
  const int filled = filled_slots();
  // A block shows while its offset lies inside the area and the list is shown.
  for (int k = 0; k < filled; ++k) {
    text_block_widget* block = slot_block(k);
    if (!block)
      continue;
    if (visible[k].y_offset > display_h || visible[k].y_offset < 0.0f)
      block->hide();
    else if (is_shown())
      block->show();
  }
}

void scroll_text_widget::place_blocks()
{
  move_to(get_x(), get_y());
}

void scroll_text_widget::advance_scroll_up()
{
  // direction is -1, so this adds scroll_speed to the offset.
  for (visible_strings& slot : visible)
    slot.y_offset -= scroll_speed * direction;
  recycle_passed_string();
  show_blocks_in_area();
  place_blocks();
}

void scroll_text_widget::advance_scroll_down()
{
  for (visible_strings& slot : visible)
    slot.y_offset += scroll_speed;
  recycle_passed_string();
  place_blocks();
}

void scroll_text_widget::show()
{
  for (int k = 0; k < slot_count; ++k)
    if (text_block_widget* block = slot_block(k))
      block->show();
  widget::show();
}

void scroll_text_widget::hide()
{
  for (int k = 0; k < slot_count; ++k)
    if (text_block_widget* block = slot_block(k))
      block->hide();
  widget::hide();
}

void scroll_text_widget::frame_advance(float dt)
{
  // The blocks advance with their own parent; each filled slot is one scroll step.
  widget::frame_advance(dt);
  if (!started || !is_shown() || !auto_scroll)
    return;
  // The speed is per step, not per second: six filled slots at 0.0005 move 0.003 a frame.
  const int steps = filled_slots();
  for (int j = 0; j < steps; ++j)
    advance_scroll_up();
}

void scroll_text_widget::move_to(float nx, float ny)
{
  widget::move_to(nx, ny);
  for (int k = 0; k < slot_count; ++k) {
    text_block_widget* block = slot_block(k);
    if (!block)
      continue;
    // Blocks of this widget's own already stand relative to it.
    const bool own = block->get_parent() == this;
    // With the widget at 0.2 and an offset of 0.1, a block under the holder goes to 0.3 and one of
    // this widget's own to 0.1.
    block->move_to((own ? 0.0f : get_x()) + visible[k].x_offset, (own ? 0.0f : get_y()) + visible[k].y_offset);
  }
}

void scroll_text_widget::set_color(const color& c)
{
  // Slots keep the colour so that recycle_passed_string can give it to a string coming in.
  for (visible_strings& slot : visible)
    slot.col = c;
  for (int i = 0; i < string_count; ++i)
    if (text_block_widget* block = get_block(i))
      block->set_color(c);
}

void scroll_text_widget::set_color(float r, float g, float b)
{
  // set_color gives all slots one colour, so slot 0's alpha stands for them all.
  set_color(color{r, g, b, visible[0].col.a});
}

void scroll_text_widget::set_layer(int new_layer)
{
  for (int i = 0; i < string_count; ++i)
    if (text_block_widget* block = get_block(i))
      block->set_layer(new_layer);
  widget::set_layer(new_layer);
}
