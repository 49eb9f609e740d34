/*
 * Lays out a line of text with button icons in it as a row of alternating text and icon widgets.
 * assemble_text_with_buttons takes the text word by word, gathers plain words in pending and, at
 * each button word, fills the next text and icon pair and places it after the previous one. The
 * widgets are created once by make_segments and refilled for every new text. The summed widths
 * then centre the row, a placing that set_text undoes to keep the widget where it was.
 */
#include "ui/text_with_buttons_widget.h"

#include "core/error.h"
#include "ui/screen_widgets.h"

#include <algorithm>
#include <string>

namespace {

// The glyphs in button_tokens are characters of this font, so the icon widgets use it whatever
// font the text has.
const char button_icon_font[] = "interface\\font\\E_button_icons_gc_36px";

struct button_token
{
  const char* word;
  const char* glyph;
};

// The words are those the game's texts and level scripts write, so they stay as the data
// spells them. "$$" is the glyph "$" once the text widget resolves its variables.
constexpr button_token button_tokens[] = {
    {"~cross", "#"},  {"~circle", "&"}, {"~square", "$$"}, {"~triangle", "%"}, {"~gc_z", ")"},
    {"~r1", ")"},     {"~r2", "\""},    {"~l1", "\""},     {"~l2", "'"},       {"~hold", "!"},
    {"~right", "*"},  {"~back", "+"},   {"~forward", ","}, {"~left", "-"},
};

// Only an exact match counts: "~cross," with its comma gives null and is shown as plain text.
const char* button_glyph(const std::string& word)
{
  for (const button_token& t : button_tokens)
    if (word == t.word)
      return t.glyph;
  return nullptr;
}

// The next word up to a single space, taken off the front of the text.
std::string take_word(std::string& rest)
{
  const std::size_t start = std::min(rest.find_first_not_of(' '), rest.size());
  const std::size_t end = std::min(rest.find(' ', start), rest.size());
  std::string word = rest.substr(start, end - start);
  rest.erase(0, end);
  // The trimmed view points into rest, so it is copied to a new string before the assignment. "
  // ~r1  jump" gives "~r1" and leaves "jump".
  rest = std::string(trim_text_blanks(rest));
  return word;
}

} // namespace

text_with_buttons_widget::text_with_buttons_widget(const char* widget_name, widget* parent, float nx, float ny)
    : widget(widget_name, parent, nx, ny)
{
  make_segments(text_font_name(), 1.0f, 0.6f);
}

text_with_buttons_widget::text_with_buttons_widget(const char* widget_name, widget* parent, float nx, float ny,
                                                   const stringx& text, const stringx& font_name, float s)
    : widget(widget_name, parent, nx, ny)
{
  // Keeps the 1 to 0.6 ratio of text to icon scale that the other constructor has: an s of 0.3
  // gives text at 0.5.
  make_segments(font_name, s / 0.6f, s);
  assemble_text_with_buttons(text);
}

void text_with_buttons_widget::make_segments(const stringx& font_name, float piece_scale, float button_scale)
{
  for (int i = 0; i < segment_count; ++i) {
    pieces[i] = new text_widget("strbuttonstext", this, 0.0f, 0.001f, piece_scale, stringx(), font_name, 0.0f);
    buttons[i] = new text_widget("strbuttonsbutton", this, 0.0f, 0.0f, button_scale, stringx(),
                                 stringx(button_icon_font), 0.0f);
  }
  for (int i = 0; i < segment_count; ++i) {
    pieces[i]->set_layer(8);
    buttons[i]->set_layer(8);
  }
}

// Words are joined without spaces, and a lone "~" stands for one. "Press ~ ~cross ~ to ~ jump"
// puts "Press " in the first piece, "#" in the first button and " to jump" in the second piece.
void text_with_buttons_widget::assemble_text_with_buttons(const stringx& text)
{
  width = 0.0f;
  height = 0.0f;
  for (int i = 0; i < segment_count; ++i) {
    for (text_widget* w : {pieces[i], buttons[i]}) {
      w->set_string(stringx());
      w->move_to(0.0f, 0.0f);
    }
  }
  move_to(0.0f, 0.385f);
  std::string rest = text.c_str();
  std::string pending;
  float total = 0.0f;
  int n = 0;
  while (!rest.empty()) {
    const std::string word = take_word(rest);
    if (word.empty())
      break;
    if (n == segment_count) {
      // No seventh segment: the rest is dropped, the six placed stay whole.
      warning("text_with_buttons_widget %s: no room after six buttons, dropped \"%s\"", get_name().c_str(),
              (word + (rest.empty() ? "" : " " + rest)).c_str());
      break;
    }
    if (const char* glyph = button_glyph(word)) {
      text_widget* piece = pieces[n];
      text_widget* button = buttons[n];
      button->set_string(stringx(glyph));
      piece->set_string(stringx(pending.c_str()));
      button->move_to(piece->get_x() + piece->get_width(), 0.005f);
      total += piece->get_width() + button->get_width();
      ++n;
      // After the last button there is no further piece to place.
      if (n < segment_count)
        pieces[n]->move_to(button->get_x() + button->get_width(), 0.001f);
      pending.clear();
    } else if (word == "~") {
      pending += ' ';
    } else {
      pending += word;
    }
  }
  // pending is empty once n reaches segment_count, as the last button cleared it and later words
  // end the loop, so pieces[n] stays in range.
  if (!pending.empty()) {
    pieces[n]->set_string(stringx(pending.c_str()));
    total += pieces[n]->get_width();
  }
  // The total is known only now: a row 0.3 wide starts at 0.35.
  move_to(0.5f - total / 2.0f, 0.385f);
  width = total;
  height = std::max(pieces[0]->get_height(), buttons[0]->get_height());
}

void text_with_buttons_widget::set_text(const stringx& text)
{
  // Assembling moves the widget to the centred place, so its position is saved first. The old x is
  // kept even when the new text has another width.
  const float keep_x = get_x();
  const float keep_y = get_y();
  assemble_text_with_buttons(text);
  move_to(keep_x, keep_y);
}
