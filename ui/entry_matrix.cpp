/*
 * Builds a grid of text items and moves a highlight over it. Items and rows are added first, then
 * done makes the labels and sets the highlight. From then on row and column name the highlighted
 * item, and each operation reaches it through highlighted, which checks both against the grid.
 * Changes of the highlight follow one order: unfocus, change row and column, focus.
 */
#include "ui/entry_matrix.h"

#include "ui/screen_widgets.h"

entry_matrix::entry_matrix(const char* name, widget* parent, float x, float y, const stringx& font_in,
                           float normal_scale_in, float selected_scale_in, const color& normal_color_in,
                           const color& selected_color_in)
    : widget(name, parent, x, y), font(font_in), selected_scale(selected_scale_in), normal_scale(normal_scale_in),
      selected_color(selected_color_in), normal_color(normal_color_in)
{
  // There is a row from the start, so add_item can rely on rows.back().
  start_new_row();
}

entry_matrix::~entry_matrix()
{
  // The text widgets are children: each leaves the list as it goes.
  for (auto& r : rows)
    for (auto& it : r)
      delete it->label;
}

void entry_matrix::add_item(const stringx& text, item_type_e kind)
{
  auto it = std::make_unique<item>();
  it->kind = kind;
  it->text = text;
  rows.back().push_back(std::move(it));
}

void entry_matrix::start_new_row()
{
  rows.emplace_back();
  // During building this is the last row; done then makes it the highlighted one.
  row = static_cast<int>(rows.size()) - 1;
}

void entry_matrix::resize(float w, float h)
{
  cell_w = screen_fraction_x(w);
  cell_h = screen_fraction_y(h);
}

void entry_matrix::done()
{
  const auto row_count = static_cast<float>(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto items = static_cast<float>(rows[r].size());
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      item& it = *rows[r][i];
      // Existing labels are kept, so a further call makes labels only for items added since and
      // lays out the whole grid again.
      if (!it.label) {
        it.label = new text_widget("entry matrix widg", this, 0.0f, 0.0f, get_abs_scale_x(), it.text, font, 0.0f);
        it.label->x_align = 2;
        it.label->y_align = 3;
        it.label->hide();
        it.label->set_color(normal_color);
        it.label->scale_to(normal_scale);
      }
      // With cell_w 0.5, three items stand at x 0.125, 0.25 and 0.375. Rows start at 0: with
      // cell_h 0.5 and four rows they stand at y 0, 0.1, 0.2 and 0.3.
      it.label->move_to(static_cast<float>(i + 1) * cell_w / (items + 1.0f),
                         static_cast<float>(r) * cell_h / (row_count + 1.0f));
    }
  }
  // Must be set before focus, since highlighted gives null until then.
  built = true;
  row = stepped_row(0, 0);
  column = 0;
  focus();
}

const entry_matrix::item* entry_matrix::highlighted() const
{
  if (!built || row < 0 || row >= static_cast<int>(rows.size()))
    return nullptr;
  const auto& r = rows[static_cast<std::size_t>(row)];
  return column >= 0 && column < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(column)].get() : nullptr;
}

void entry_matrix::set_look(bool selected)
{
  const item* it = highlighted();
  if (!it || !it->label)
    return;
  it->label->set_color(selected ? selected_color : normal_color);
  it->label->scale_to(selected ? selected_scale : normal_scale);
}

void entry_matrix::focus() { set_look(true); }

void entry_matrix::unfocus() { set_look(false); }

// A step past either end lands on the opposite edge row. With row 1 of three empty, stepping 1
// from row 0 gives row 2. A step of 0 searches forwards, and the count of tries ends the search
// when every row is empty.
int entry_matrix::stepped_row(int from, int step) const
{
  const int count = static_cast<int>(rows.size());
  const auto wrapped = [count](int r) { return r < 0 ? count - 1 : r >= count ? 0 : r; };
  int r = wrapped(from + step);
  for (int tried = 0; tried < count && rows[static_cast<std::size_t>(r)].empty(); ++tried)
    r = wrapped(r + (step < 0 ? -1 : 1));
  return r;
}

void entry_matrix::move_selection(int dx, int dy)
{
  if (!highlighted())
    return;
  unfocus();
  // Takes the middle of the item: column 2 of 4 gives 0.625, which in a row of 10 becomes column
  // 6. In the same row it gives column 2 again, so dx then moves by whole items. The check above
  // rules out an empty row and a division by zero.
  const float along = (static_cast<float>(column) + 0.5f) / static_cast<float>(rows[static_cast<std::size_t>(row)].size());
  row = stepped_row(row, dy);
  const int items = static_cast<int>(rows[static_cast<std::size_t>(row)].size());
  column = static_cast<int>(along * static_cast<float>(items)) + dx;
  if (column < 0)
    column = items - 1;
  else if (column >= items)
    column = 0;
  focus();
}

void entry_matrix::select(stringx& s)
{
  const item* it = highlighted();
  if (!it)
    return;
  switch (it->kind) {
  case TEXT_ITEM:
    s += it->text;
    break;
  case DELETE_ITEM:
    if (s.length() > 0)
      s.truncate(s.length() - 1);
    break;
  case DONE_ITEM:
    finished = true;
    break;
  }
}

// Unlike select it ignores the kind, so the text of a delete or done item is appended too.
void entry_matrix::get_selected_text(stringx& s) const
{
  if (const item* it = highlighted(); it && it->text.length() > 0)
    s += it->text;
}

bool entry_matrix::back() const
{
  const item* it = highlighted();
  return it && it->kind == DELETE_ITEM;
}

// While nothing is highlighted, s keeps its text as well.
void entry_matrix::reset(stringx& s)
{
  if (!highlighted())
    return;
  unfocus();
  row = stepped_row(0, 0);
  column = 0;
  s.truncate(0);
  focus();
}

bool entry_matrix::take_finished()
{
  const bool was = finished;
  finished = false;
  return was;
}
