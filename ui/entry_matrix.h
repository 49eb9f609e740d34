#pragma once

#include "core/stringx.h"
#include "core/vector.h"
#include "ui/widget.h"

#include <memory>
#include <vector>

class text_widget;

// A grid of text items with one highlighted item: a keyboard for typing a name or a grid
// menu. The highlight moves in two dimensions, keeping its relative place along rows of
// different lengths, and wraps at every edge; empty rows are passed over. Until `done` has
// built the grid, and in a grid without items, nothing is highlighted and the operations on
// the highlighted item change nothing.
class entry_matrix : public widget
{
public:
  enum item_type_e : int
  {
    TEXT_ITEM = 0,
    DELETE_ITEM = 1,
    DONE_ITEM = 2
  };

  struct item
  {
    item_type_e kind = TEXT_ITEM;
    // Its text widget, a child of the matrix made by done.
    text_widget* label = nullptr;
    stringx text;
  };

  entry_matrix(const char* name, widget* parent, float x, float y, const stringx& font, float normal_scale,
               float selected_scale, const color& normal_color, const color& selected_color);
  ~entry_matrix() override;

  // To the current (last) row.
  void add_item(const stringx& text, item_type_e kind);
  void start_new_row();
  // The area the grid is spread over (pixels or screen fractions).
  void resize(float w, float h);
  // Makes the items' text widgets, lays them out and highlights the first item.
  void done();
  // The highlighted item in its selected look, or in its normal look.
  void focus() override;
  void unfocus() override;
  void move_selection(int dx, int dy);
  // A text item appends its text to s, a delete item takes s's last character off, a done
  // item marks the matrix finished.
  void select(stringx& s);
  // Appends the highlighted item's text unless it is empty.
  void get_selected_text(stringx& s) const;
  // Whether the highlighted item is a delete item.
  bool back() const;
  // The first item highlighted again and s emptied.
  void reset(stringx& s);
  // The finished mark, cleared as it is read.
  bool take_finished();

  bool is_built() const { return built; }
  int get_row() const { return row; }
  int get_column() const { return column; }
  const std::vector<std::vector<std::unique_ptr<item>>>& get_rows() const { return rows; }
  // Null while nothing is highlighted.
  const item* highlighted() const;
  float get_cell_w() const { return cell_w; }
  float get_cell_h() const { return cell_h; }

private:
  void set_look(bool selected);
  // The row after stepping from `from` by step, wrapped at both ends; empty rows are passed
  // over in the step's direction.
  int stepped_row(int from, int step) const;

  bool built = false;
  bool finished = false;
  int row = -1;
  int column = 0;
  std::vector<std::vector<std::unique_ptr<item>>> rows;
  stringx font;
  float selected_scale;
  float normal_scale;
  color selected_color;
  color normal_color;
  float cell_w = 0.5f;
  float cell_h = 0.5f;
};
