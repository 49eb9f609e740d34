#pragma once

#include "core/stringx.h"
#include "ui/widget.h"

#include <string>
#include <vector>

struct font;

// The text widgets of the dialogs and screens. Until glyphs are drawn, a text is measured at
// a fixed character cell of its font and draws nothing of its own.

// One line of text in one font. A text beginning with "$" is a localisation key.
class text_widget : public widget
{
public:
  // A character cell of a font at scale 1, as screen fractions.
  static constexpr float cell_width = 0.016f;
  static constexpr float cell_height = 0.04f;

  text_widget(const char* name, widget* parent, float x, float y, float scale, const stringx& text,
              const stringx& font_name, float shear);
  ~text_widget() override;

  void set_string(const stringx& text);
  const stringx& get_string() const { return text; }
  const stringx* get_widget_text() const override { return &text; }
  const stringx& get_font_name() const { return font_name; }
  // 0 left edge at x, 1 right edge, 2 centre.
  int horizontal_alignment = 0;
  // 0 drawn at y + height, 1 at y, 2 at y + height/2, 3 at y + height/3.
  int vertical_alignment = 0;
  // Nothing for an empty text.
  float get_width() const override;
  float get_height() const override;

private:
  stringx text;
  stringx font_name;
  font* text_font = nullptr;
};

// The layout of a text block: its box size and alignments and its font.
struct block_info_t
{
  float width = 0.0f;
  float height = 0.0f;
  int horizontal_alignment = 0;
  int vertical_alignment = 0;
  stringx font_name;
};

// Text laid out in a box.
class text_block_widget : public text_widget
{
public:
  text_block_widget(const char* name, widget* parent, float x, float y, const block_info_t& block, const stringx& text);
  const block_info_t& get_block() const { return block; }

private:
  block_info_t block;
};

// A text file read whole and handed out a line at a time.
class text_file_widget : public widget
{
public:
  text_file_widget(const char* name, widget* parent) : widget(name, parent, 0.0f, 0.0f) {}
  // Reads the file through read_whole_file; false when it cannot be read.
  bool load(const stringx& file_name);
  bool is_file_loaded() const { return loaded; }
  int get_line_num() const { return static_cast<int>(lines.size()); }
  // The next line, wrapping to the first after the last; empty without lines.
  stringx get_next_line();

private:
  std::vector<stringx> lines;
  std::size_t next = 0;
  bool loaded = false;
};

// The lines of a text: each ends at a line feed, a carriage return or the end; empty
// lines are dropped.
std::vector<stringx> split_text_lines(const char* text, std::size_t size);
// A whole file through the file manager; false when it is missing (traced by name) or not
// read whole (a warning naming it). Without a file manager or a name, false and nothing said.
bool read_whole_file(const stringx& file_name, std::string& out);
